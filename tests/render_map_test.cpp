// The survey map picture: cells in their colours at the right pixels, the hover agreeing with
// the drawing, averaging where cells are smaller than pixels, the scale bar, the north arrow,
// and the pictures of grids without readings or without data.

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "mapping/ColourScale.h"
#include "mapping/FinishGrid.h"
#include "mapping/Palettes.h"
#include "mapping/PointFileReader.h"
#include "mapping/SurveyGrid.h"
#include "render/CellRaster.h"
#include "render/MapRenderer.h"
#include "render/RenderError.h"
#include "render/UnrepairedMarkers.h"

namespace zelvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const QSize kPicture(800, 600);
constexpr QRgb kWhite = 0xFFFFFFFF;

Grid MakeGrid(std::size_t columns, std::size_t rows, double cellM, std::vector<float> means,
              double westM = 100, double southM = 200) {
  Grid grid;
  grid.westM = westM;
  grid.southM = southM;
  grid.cellM = cellM;
  grid.columns = columns;
  grid.rows = rows;
  grid.mean = std::move(means);
  grid.count.assign(columns * rows, 1);
  grid.readings = columns * rows;
  return grid;
}

// 5 x 4 cells of 2 m holding 0 .. 19 row by row from the north-west, cell (2, 1) without data.
Grid CountingGrid() {
  std::vector<float> means(20);
  for (std::size_t i = 0; i < means.size(); ++i) means[i] = static_cast<float>(i);
  means[7] = kNaN;
  return MakeGrid(5, 4, 2, means);
}

MapStyle Style(MapFrame frame, MapPalette palette = MapPalette::Sequential) {
  MapStyle style;
  style.title = "line_03.csv";
  style.quantity = "Hz";
  style.units = "nT";
  style.frame = frame;
  style.palette = palette;
  return style;
}

QRgb Opaque(const Rgba& colour) { return qRgb(colour.r, colour.g, colour.b); }

std::string Hex(QRgb colour) {
  return QColor::fromRgba(colour).name(QColor::HexArgb).toStdString();
}

// The pixel at the centre of cell (column, row), found from the frame alone: the cells divide
// the frame evenly, row 0 at the top.
QPoint CellCentrePixel(const MapLayout& layout, const Grid& grid, double column, double row) {
  const QRectF& frame = layout.frame;
  return QPoint(static_cast<int>(frame.left() + (column + 0.5) * frame.width() /
                                                    static_cast<double>(grid.columns)),
                static_cast<int>(frame.top() +
                                 (row + 0.5) * frame.height() / static_cast<double>(grid.rows)));
}

int DarkPixels(const QImage& image, const QRectF& region) {
  int dark = 0;
  const QRect pixels = region.toAlignedRect() & image.rect();
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return dark;
}

int NonWhitePixels(const QImage& image, const QRectF& region) {
  int count = 0;
  const QRect pixels = region.toAlignedRect() & image.rect();
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x) count += image.pixel(x, y) != kWhite;
  return count;
}

TEST(SurveyMap, CellsTakeTheirColoursAtTheirPixels) {
  const Grid grid = CountingGrid();
  const MapRenderer renderer(grid, Style(MapFrame::Encoder));
  const QImage image = renderer.Render(kPicture);
  ASSERT_EQ(image.size(), kPicture);
  const MapLayout layout = renderer.PictureLayout(kPicture);
  // Square cells: 10 m by 8 m.
  EXPECT_NEAR(layout.frame.width() / layout.frame.height(), 10.0 / 8.0, 1e-9);

  const ColourScale scale = SequentialScale(grid.mean);  // 0.36 .. 18.64
  const struct {
    const char* label;
    int column, row;
    QRgb colour;
  } cases[] = {
      {"north-west, 0: below the range, viridis' first colour", 0, 0, qRgb(68, 1, 84)},
      {"south-east, 19: above the range, viridis' last colour", 4, 3, qRgb(253, 231, 37)},
      {"no data", 2, 1, qRgb(0xDA, 0xDA, 0xDA)},
      {"north-east, 4", 4, 0, Opaque(scale(4))},
      {"south-west, 15", 0, 3, Opaque(scale(15))},
      {"middle, 12", 2, 2, Opaque(scale(12))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const QPoint pixel = CellCentrePixel(layout, grid, c.column, c.row);
    EXPECT_EQ(Hex(image.pixel(pixel)), Hex(c.colour));
  }
}

TEST(SurveyMap, EveryPixelShowsTheCellTheHoverReports) {
  // A real survey: the combined encoder file of three logs, binned at 0.1 m, with gaps.
  SurveyGrid accumulator(GridSettings{0.1, true, std::nullopt});
  const PointFileSummary read =
      ReadPointFile(ZELVANE_TEST_DATA "/golden/folder-3c/expected/ENC_HZ_day1.txt",
                    [&](double x, double y, double value) {
                      accumulator.Add(x, y, static_cast<std::int32_t>(value));
                    });
  ASSERT_EQ(read.badLines, 0u);
  const Grid grid = FinishGrid(accumulator);
  ASSERT_FALSE(grid.Empty());

  for (MapPalette palette : {MapPalette::Sequential, MapPalette::Diverging}) {
    const MapRenderer renderer(grid, Style(MapFrame::Encoder, palette));
    const MapLayout fitted = renderer.PictureLayout(kPicture);
    const ViewTransform fit = renderer.FittedView(fitted);
    const MapLayout window = renderer.ViewLayout(QSize(700, 500));
    const ViewTransform fitWindow = renderer.FittedView(window);
    const struct {
      const char* label;
      MapLayout layout;
      ViewTransform view;
    } views[] = {
        {"picture", fitted, fit},
        {"window, zoomed in and panned", window,
         fitWindow.Zoomed(6, window.frame.center() + QPointF(40, -25)).Panned({17, -9})},
        {"window, zoomed out", window, fitWindow.Zoomed(0.3, window.frame.center())},
    };
    for (const auto& v : views) {
      SCOPED_TRACE(::testing::Message()
                   << v.label << (palette == MapPalette::Diverging ? ", diverging" : ""));
      QImage image(v.layout.sizePx, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      renderer.Paint(painter, v.layout, v.view);
      painter.end();
      const bool cellsLargerThanPixels = v.view.PixelsPerMetre() * grid.cellM >= 1;
      const QRect frame = v.layout.frame.toAlignedRect();
      int mismatches = 0, cellsSeen = 0;
      for (int y = frame.top(); y <= frame.bottom(); ++y) {
        for (int x = frame.left(); x <= frame.right(); ++x) {
          const std::optional<CellIndex> cell = renderer.CellAtPixel({x, y}, v.view);
          if (cell) ++cellsSeen;
          QRgb want = kWhite;
          if (cell) {
            const float mean = grid.MeanAt(cell->column, cell->row);
            want = std::isnan(mean) ? qRgb(0xDA, 0xDA, 0xDA) : Opaque(renderer.Scale()(mean));
          }
          if (!cellsLargerThanPixels) {
            // Averaged pixels: only the ones off the grid are known exactly.
            if (cell) continue;
          }
          if (image.pixel(x, y) != want && ++mismatches <= 3)
            ADD_FAILURE() << "pixel " << x << "," << y << " is " << Hex(image.pixel(x, y))
                          << ", the hover's cell is " << Hex(want);
        }
      }
      EXPECT_EQ(mismatches, 0);
      EXPECT_GT(cellsSeen, 1000);
    }
  }
}

TEST(CellRaster, PixelsAverageTheCellsTheyCover) {
  // 40 x 40 cells of 1 m; a view of 4 cells per pixel whose pixel edges fall on cell edges
  // (pixel 95 covers metres 0 .. 4 both ways).
  const ViewTransform view(QRectF(0, 0, 200, 200), {20, 20}, 0.25);
  const QRect target(95, 95, 10, 10);
  const auto raster = [&](const std::vector<float>& means) {
    const Grid grid = MakeGrid(40, 40, 1, means, 0, 0);
    return RasterizeCells(grid, ColourScale{Palette::Viridis, {0, 100, true}}, view, target,
                          qRgb(1, 2, 3));
  };
  const ColourScale scale{Palette::Viridis, {0, 100, true}};
  const struct {
    const char* label;
    float (*value)(int column, int row);
    QRgb colour;  // of every pixel
  } cases[] = {
      {"stripes of 0 and 100: the mean, 50", [](int c, int) { return c % 2 ? 100.f : 0.f; },
       Opaque(scale(50))},
      {"one cell in 16 at 100", [](int c, int r) { return c % 4 == 1 && r % 4 == 2 ? 100.f : 0.f; },
       Opaque(scale(6.25))},
      {"half the cells without data: the mean of the others",
       [](int, int r) { return r % 2 ? kNaN : 80.f; }, Opaque(scale(80))},
      {"no data at all", [](int, int) { return kNaN; }, qRgb(1, 2, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<float> means(1600);
    for (int r = 0; r < 40; ++r)
      for (int col = 0; col < 40; ++col)
        means[static_cast<std::size_t>(r * 40 + col)] = c.value(col, r);
    const QImage image = raster(means);
    ASSERT_EQ(image.size(), target.size());
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        ASSERT_EQ(Hex(image.pixel(x, y)), Hex(c.colour)) << "pixel " << x << "," << y;
  }
  // Off the grid: transparent.
  const QImage wide = RasterizeCells(MakeGrid(40, 40, 1, std::vector<float>(1600, 0), 0, 0), scale,
                                     view, QRect(90, 100, 20, 1), qRgb(1, 2, 3));
  for (int x = 0; x < 20; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(qAlpha(wide.pixel(x, 0)), (x >= 5 && x < 15) ? 255 : 0);
  }
}

TEST(SurveyMap, ScaleBarIsARoundQuarterOfTheWidth) {
  const struct {
    std::size_t columns;
    double cellM;
    QString label;
    double metres;
  } cases[] = {
      {1, 0.1, "0.02 m", 0.02}, {10, 10, "20 m", 20}, {4, 2, "2 m", 2},
      {40, 100, "1 km", 1000},  {3, 10, "5 m", 5},    {200, 0.25, "10 m", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    const Grid grid = MakeGrid(c.columns, 2, c.cellM, std::vector<float>(c.columns * 2, 1));
    const MapRenderer renderer(grid, Style(MapFrame::Encoder));
    const MapLayout layout = renderer.PictureLayout(kPicture);
    const ScaleBar bar = renderer.ScaleBarOf(layout, renderer.FittedView(layout));
    EXPECT_EQ(bar.label, c.label);
    EXPECT_DOUBLE_EQ(bar.metres, c.metres);
    EXPECT_NEAR(bar.lengthPx,
                layout.frame.width() * c.metres / (static_cast<double>(c.columns) * c.cellM), 1e-6);
  }
}

TEST(SurveyMap, ScaleBarOverANarrowFrameKeepsItsLabelsApart) {
  // Two columns and 400 rows of 1 m cells: a frame far narrower than it is tall, whose quarter
  // would be a bar of a few pixels with "0" written over its length.
  const Grid grid = MakeGrid(2, 400, 1, std::vector<float>(800, 1));
  const MapRenderer renderer(grid, Style(MapFrame::Encoder));
  const MapLayout layout = renderer.PictureLayout(kPicture);
  const ScaleBar bar = renderer.ScaleBarOf(layout, renderer.FittedView(layout));
  ASSERT_LT(layout.frame.width(), 4 * 8.0 * layout.fonts.basePx);
  // A round length within eight base units: at least 2/5 of them (the next step down from a
  // 5 is a 2), never more.
  EXPECT_LE(bar.lengthPx, 8.0 * layout.fonts.basePx + 1e-9);
  EXPECT_GE(bar.lengthPx, 0.4 * 8.0 * layout.fonts.basePx);
  const QFontMetricsF metrics(layout.fonts.tick);
  EXPECT_GT(bar.lengthPx,
            (metrics.horizontalAdvance("0") + metrics.horizontalAdvance(bar.label)) / 2);
}

// The colour bar under a low, wide map is short: a round step of one label per 3.2 label
// heights can leave a single label, which tells no gradient. A finer round step is taken where
// its labels still stand apart; a bar too short for that keeps its one label.
TEST(SurveyMap, ColourBarCarriesTwoLabelsWhereItHasRoomForThem) {
  const Grid grid = CountingGrid();  // the renderer keeps a reference to it
  const MapRenderer renderer(grid, Style(MapFrame::Encoder));
  const QFont font = renderer.PictureLayout(kPicture).fonts.tick;
  const double labelH = QFontMetricsF(font).height();
  const struct Case {
    const char* label;
    double low, high, barLabels;  // the bar's height in label heights
    std::vector<double> ticks;
  } cases[] = {
      {"one tick of 100 becomes three of 50", 48420, 48560, 8, {48450, 48500, 48550}},
      {"too short for labels 50 apart", 48420, 48560, 2, {48500}},
      {"three ticks already", 0, 1000, 8, {0, 500, 1000}},
      {"a tall bar, as before", 48420, 48560, 20, {48450, 48500, 48550}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ColourTicks ticks =
        ColourBarTicks(ValueRange{c.low, c.high, true}, c.barLabels * labelH, font);
    EXPECT_EQ(ticks.values, c.ticks);
    EXPECT_EQ(ticks.decimals, 0);
  }
}

TEST(SurveyMap, NorthArrowOnlyForProjectedGpsPositions) {
  const Grid grid = CountingGrid();
  const struct {
    const char* label;
    MapFrame frame;
    bool arrow;
  } cases[] = {{"GPS, projected", MapFrame::GpsProjected, true},
               {"encoder", MapFrame::Encoder, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const MapRenderer renderer(grid, Style(c.frame));
    const MapLayout layout = renderer.PictureLayout(kPicture);
    const QImage image = renderer.Render(kPicture);
    if (c.arrow) {
      EXPECT_GT(DarkPixels(image, layout.northArrow), 60);
    } else {
      EXPECT_EQ(NonWhitePixels(image, layout.northArrow), 0);
    }
  }
}

TEST(SurveyMap, TickLabelsStayClearOfTheTitleAndTheCorner) {
  // UTM coordinates make long labels; the ones at the frame's ends would stand out past it.
  const std::size_t columns = 240, rows = 160;
  std::vector<float> means(columns * rows);
  for (std::size_t i = 0; i < means.size(); ++i) means[i] = static_cast<float>(i % 97);
  const Grid grid = MakeGrid(columns, rows, 0.25, means, 412300, 6123400);
  const QSize size(1000, 700);
  const MapRenderer renderer(grid, Style(MapFrame::GpsProjected));
  const MapLayout layout = renderer.PictureLayout(size);
  const QImage image = renderer.Render(size);
  const QRectF& frame = layout.frame;
  const double b = layout.fonts.basePx;
  const struct {
    const char* label;
    QRectF region;
  } cases[] = {
      {"between the subtitle and the frame",
       QRectF(0, layout.subtitle.bottom() + 1, frame.right() - 1,
              frame.top() - layout.subtitle.bottom() - 3)},
      {"below and left of the frame's corner",
       QRectF(0, frame.bottom() + 0.5 * b, frame.left() - 0.5 * b, 3 * b)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_GT(c.region.height(), 5);
    EXPECT_EQ(NonWhitePixels(image, c.region), 0);
  }
}

TEST(SurveyMap, DivergingScaleIsWhiteAtZero) {
  std::vector<float> means{-10, -5, 0, 5, 10, kNaN};
  const Grid grid = MakeGrid(3, 2, 1, means);
  const MapRenderer renderer(grid, Style(MapFrame::Encoder, MapPalette::Diverging));
  const MapLayout layout = renderer.PictureLayout(kPicture);
  const QImage image = renderer.Render(kPicture);
  EXPECT_EQ(Hex(image.pixel(CellCentrePixel(layout, grid, 2, 0))), Hex(kWhite));
  EXPECT_EQ(Hex(image.pixel(CellCentrePixel(layout, grid, 2, 1))), Hex(qRgb(0xDA, 0xDA, 0xDA)));
  EXPECT_EQ(Hex(image.pixel(CellCentrePixel(layout, grid, 0, 0))), Hex(qRgb(5, 48, 97)));
  EXPECT_EQ(Hex(image.pixel(CellCentrePixel(layout, grid, 1, 1))), Hex(qRgb(103, 0, 31)));
}

TEST(SurveyMap, UnrepairedReadingsAreMarkedWithABlackX) {
  const Grid grid = CountingGrid();  // 100 .. 110 m east, 200 .. 208 m north
  const QRgb black = qRgb(0, 0, 0);
  const struct Case {
    const char* label;
    std::vector<QPointF> unrepaired;  // metres
    QRgb atCell12, atCell30;          // colours at the centres of cells (1, 2) and (3, 0)
    bool key;
  } cases[] = {
      {"none: the cells as they are", {}, 0, 0, false},
      // The centre of cell (1, 2) lies at 103 m east, 203 m north.
      {"one at the centre of cell (1, 2)", {QPointF(103, 203)}, black, 0, true},
      {"two, the second at the centre of cell (3, 0)",
       {QPointF(103, 203), QPointF(107, 207)},
       black,
       black,
       true},
      {"one off the grid is not drawn", {QPointF(300, 300)}, 0, 0, true},
  };
  MapStyle plain = Style(MapFrame::Encoder);
  const MapRenderer bare(grid, plain);
  const QImage unmarked = bare.Render(kPicture);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MapStyle style = plain;
    style.unrepaired = c.unrepaired;
    const MapRenderer renderer(grid, style);
    const MapLayout layout = renderer.PictureLayout(kPicture);
    const QImage image = renderer.Render(kPicture);
    const QPoint cell12 = CellCentrePixel(layout, grid, 1, 2);
    const QPoint cell30 = CellCentrePixel(layout, grid, 3, 0);
    // 0: the colour of the picture without markers.
    EXPECT_EQ(Hex(image.pixel(cell12)), Hex(c.atCell12 ? c.atCell12 : unmarked.pixel(cell12)));
    EXPECT_EQ(Hex(image.pixel(cell30)), Hex(c.atCell30 ? c.atCell30 : unmarked.pixel(cell30)));
    // The key: a black x in its row under the "no data" key, from the cross rightwards.
    const UnrepairedKeyPlace key = PlaceUnrepairedKey(
        layout, c.unrepaired.size(),
        ScaleBarRightPx(layout, renderer.ScaleBarOf(layout, renderer.FittedView(layout))));
    const double keyLeft = key.cross.x() - layout.fonts.basePx;
    const QRectF keyRow(keyLeft, key.textRect.top(), kPicture.width() - keyLeft,
                        key.textRect.height());
    int blackInKey = 0;
    const QRect keyPixels = keyRow.toAlignedRect() & image.rect();
    for (int y = keyPixels.top(); y <= keyPixels.bottom(); ++y)
      for (int x = keyPixels.left(); x <= keyPixels.right(); ++x)
        blackInKey += image.pixel(x, y) == black;
    EXPECT_EQ(blackInKey > 0, c.key) << blackInKey;
  }
}

// A gap of the coverage check is hatched in black over its cells and nowhere else; a hole in it
// (ground covered inside the gap) stays as it was.
TEST(SurveyMap, CoverageGapsAreHatchedOverTheirCells) {
  // A uniform field, 10 x 8 cells of 2 m: 100 .. 120 m east, 200 .. 216 m north.
  const Grid grid = MakeGrid(10, 8, 2, std::vector<float>(80, 5));
  MapStyle plain = Style(MapFrame::Encoder);
  const QImage bare = MapRenderer(grid, plain).Render(kPicture);
  MapStyle style = plain;
  // The gap: 104 .. 116 m east, 202 .. 214 m north, a hole 108 .. 112 x 206 .. 210.
  style.coverageGaps = {
      {QPolygonF({QPointF(104, 202), QPointF(116, 202), QPointF(116, 214), QPointF(104, 214)}),
       QPolygonF({QPointF(108, 206), QPointF(108, 210), QPointF(112, 210), QPointF(112, 206)})}};
  const MapRenderer renderer(grid, style);
  const MapLayout layout = renderer.PictureLayout(kPicture);
  const ViewTransform view = renderer.FittedView(layout);
  const QImage image = renderer.Render(kPicture);
  const QRectF gap(view.ToPixel(QPointF(104, 214)), view.ToPixel(QPointF(116, 202)));
  const QRectF hole(view.ToPixel(QPointF(108, 210)), view.ToPixel(QPointF(112, 206)));
  const QRectF band(view.ToPixel(QPointF(105, 213)), view.ToPixel(QPointF(107, 203)));
  // Hatched: a good share of the band between the outline and the hole is black, not all.
  const QRect bandPixels = band.toAlignedRect();
  int black = 0;
  for (int y = bandPixels.top(); y <= bandPixels.bottom(); ++y)
    for (int x = bandPixels.left(); x <= bandPixels.right(); ++x)
      black += image.pixel(x, y) == qRgb(0, 0, 0);
  const int all = bandPixels.width() * bandPixels.height();
  EXPECT_GT(black, all / 10);
  EXPECT_LT(black, all / 2);
  // The hole inside its outline and every pixel of the frame off the gap as without it.
  int changed = 0;
  const QRect frame = layout.frame.toAlignedRect();
  const QRect outside = gap.adjusted(-3, -3, 3, 3).toAlignedRect();
  const QRect inside = hole.adjusted(3, 3, -3, -3).toAlignedRect();
  for (int y = frame.top() + 3; y <= frame.bottom() - 3; ++y)
    for (int x = frame.left() + 3; x <= frame.right() - 3; ++x)
      if (!outside.contains(x, y) || inside.contains(x, y))
        changed += image.pixel(x, y) != bare.pixel(x, y);
  EXPECT_EQ(changed, 0);
}

// The key of the unrepaired readings is read whole on maps of any shape: a wide map's panel
// sits at the picture's edge and a low map's panel reaches below the scale bar's row, where
// the key once lost its text or lay over the "no data" key.
TEST(SurveyMap, UnrepairedKeyIsShownWholeClearOfItsNeighbours) {
  const struct Case {
    const char* label;
    std::size_t columns, rows;
    QSize picture;
    std::size_t count;
  } cases[] = {
      {"square map", 5, 4, kPicture, 1970},
      {"tall map", 4, 40, QSize(1200, 1600), 1970},
      {"wide map at the edge", 200, 25, QSize(1200, 700), 1970},
      {"wide, low map under a taller panel", 400, 10, QSize(1200, 700), 604},
      {"wide map, a count of nine digits", 200, 25, QSize(1200, 700), 123456789},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Grid grid = MakeGrid(c.columns, c.rows, 1, std::vector<float>(c.columns * c.rows, 1));
    const MapRenderer renderer(grid, Style(MapFrame::GpsProjected));
    const MapLayout layout = renderer.PictureLayout(c.picture);
    const double scaleBarRight =
        ScaleBarRightPx(layout, renderer.ScaleBarOf(layout, renderer.FittedView(layout)));
    const UnrepairedKeyPlace key = PlaceUnrepairedKey(layout, c.count, scaleBarRight);
    EXPECT_EQ(key.shown, key.text);
    const double textRight =
        key.textRect.left() + QFontMetricsF(layout.fonts.label).horizontalAdvance(key.text);
    EXPECT_LE(textRight, c.picture.width());
    EXPECT_GT(key.cross.x(), scaleBarRight);
    EXPECT_LT(key.cross.x(), key.textRect.left());
    EXPECT_GT(key.cross.y(), layout.noDataKey.bottom());
    EXPECT_LT(key.textRect.bottom(), c.picture.height());
  }
}

TEST(SurveyMap, SmallAndBadGridsStillSaySomething) {
  const QRgb middleOfViridis = Opaque(ViridisColour(0.5));
  const struct {
    const char* label;
    Grid grid;
    QString message;
    bool colourBar;
    QRgb centre;  // colour at the frame's centre (0: not checked)
  } cases[] = {
      {"one cell", MakeGrid(1, 1, 0.25, {7}), "", true, middleOfViridis},
      {"constant", MakeGrid(6, 3, 0.5, std::vector<float>(18, 48000)), "", true, middleOfViridis},
      {"no finite cell", MakeGrid(4, 4, 1, std::vector<float>(16, kNaN)), "no data", false, 0},
      {"empty", Grid{}, "no placed readings", false, 0},
      {"one row of many cells", MakeGrid(5000, 1, 0.1, std::vector<float>(5000, 1)), "", true,
       middleOfViridis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const MapRenderer renderer(c.grid, Style(MapFrame::GpsProjected));
    EXPECT_EQ(renderer.Message(), c.message);
    const MapLayout layout = renderer.PictureLayout(kPicture);
    const QImage image = renderer.Render(kPicture);
    // Never a silent empty picture: the title, and the map or the message in the frame.
    EXPECT_GT(DarkPixels(image, layout.title), 50);
    EXPECT_GT(NonWhitePixels(image, layout.frame), 30);
    EXPECT_EQ(NonWhitePixels(image, layout.colourBar) > 0, c.colourBar);
    if (c.centre != 0) {
      const QPointF middle = layout.frame.center();
      EXPECT_EQ(Hex(image.pixel(static_cast<int>(middle.x()), static_cast<int>(middle.y()))),
                Hex(c.centre));
    }
  }
}

TEST(SurveyMap, PictureSizesOutOfRangeAreRefused) {
  const Grid grid = CountingGrid();
  const MapRenderer renderer(grid, Style(MapFrame::Encoder));
  const struct {
    QSize size;
    bool drawn;
  } cases[] = {{{200, 150}, true},    {{199, 150}, false},   {{200, 149}, false},
               {{16385, 200}, false}, {{200, 16385}, false}, {{0, 0}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size.width() << " x " << c.size.height());
    if (c.drawn) {
      EXPECT_EQ(renderer.Render(c.size).size(), c.size);
    } else {
      EXPECT_THROW(renderer.Render(c.size), RenderError);
    }
  }
}

TEST(SurveyMap, SubtitleNamesQuantityFrameCellAndReadings) {
  Grid grid = CountingGrid();
  grid.readings = 12345;
  MapStyle style = Style(MapFrame::Encoder);
  EXPECT_EQ(MapRenderer(grid, style).Subtitle(),
            QString::fromUtf8(
                "Hz, nT  ·  encoder frame  ·  cell 2 m  ·  mean gridder  ·  12\u2009345 readings"));
  style.frame = MapFrame::GpsProjected;
  style.frameName = "WGS 84 / UTM zone 37N";
  style.quantity.clear();
  grid.readings = 1;
  grid.gridder = Gridder::Surface;
  EXPECT_EQ(MapRenderer(grid, style).Subtitle(),
            QString::fromUtf8(
                "nT  ·  WGS 84 / UTM zone 37N  ·  cell 2 m  ·  surface gridder  ·  1 reading"));
  EXPECT_EQ(MapRenderer(Grid{}, Style(MapFrame::GpsProjected)).Subtitle(),
            QString::fromUtf8("Hz, nT  ·  projected GPS positions"));
}

}  // namespace
}  // namespace zelvane
