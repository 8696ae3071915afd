// Metres <-> pixels of a map view and the cell under a point: fitting, round trips, zoom about
// the mouse, panning, and the edges of the grid.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "render/MapGeometry.h"
#include "render/ViewTransform.h"

namespace zelvane {
namespace {

// Checks ViewTransform and the grid lookup with numbers worked out by hand. A view is made of a
// viewport in pixels, a centre in metres and a scale; the tests build one by Fit or directly,
// derive others by zooming, panning or resizing, and compare points mapped between pixels and
// metres. Y has to flip on the way, since north is up in metres while pixel rows count down. The
// CellAt test uses a small grid whose edges are exact in binary, so edge cases do not hang on
// rounding.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares each axis by itself, so a failure tells which one is off.
void ExpectNear(QPointF got, QPointF want, double tolerance) {
  EXPECT_NEAR(got.x(), want.x(), tolerance);
  EXPECT_NEAR(got.y(), want.y(), tolerance);
}

TEST(ViewTransform, FitsTheExtentCentredWithSquareMetres) {
  // The scale is the smaller of the two side ratios and the spare room is split evenly. First row:
  // 400 / 100 = 4 and 400 / 50 = 8, so 4 is taken; the extent is then 200 px high, and the top
  // lies at 20 + (400 - 200) / 2 = 120. In the last row the zero width counts as 1 m, so the
  // height decides with 100 / 2 = 50, and both corners fall on the middle x = 50.
  const struct {
    const char* label;
    MetresRect extent;
    QRectF viewport;
    double pixelsPerMetre;
    QPointF northWestPx, southEastPx;
  } cases[] = {
      {"wide extent in a square viewport",
       {0, 0, 100, 50},
       {10, 20, 400, 400},
       4,
       {10, 120},
       {410, 320}},
      {"tall extent in a wide viewport",
       {0, 0, 10, 40},
       {0, 0, 200, 100},
       2.5,
       {87.5, 0},
       {112.5, 100}},
      {"UTM coordinates",
       {412300, 6123400, 412500, 6123500},
       {0, 0, 800, 400},
       4,
       {0, 0},
       {800, 400}},
      {"negative encoder X", {-12.5, -3, -2.5, 7}, {0, 0, 50, 50}, 5, {0, 0}, {50, 50}},
      {"no width: a metre is taken", {5, 5, 5, 7}, {0, 0, 100, 100}, 50, {50, 0}, {50, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ViewTransform view = ViewTransform::Fit(c.extent, c.viewport);
    EXPECT_DOUBLE_EQ(view.PixelsPerMetre(), c.pixelsPerMetre);
    ExpectNear(view.ToPixel({c.extent.westM, c.extent.northM}), c.northWestPx, 1e-6);
    ExpectNear(view.ToPixel({c.extent.eastM, c.extent.southM}), c.southEastPx, 1e-6);
  }
}

// The fitted view has the scale min(640 / 200, 480 / 100) = 3.2; the others go far above and below
// it and move the centre, so the round trips do not depend on one convenient view.
std::vector<ViewTransform> SomeViews() {
  const ViewTransform fitted =
      ViewTransform::Fit({412300, 6123400, 412500, 6123500}, QRectF(30, 40, 640, 480));
  return {fitted, fitted.Zoomed(7.5, {100, 333}), fitted.Panned({-55.5, 12.25}),
          fitted.Zoomed(0.01, {0, 0}).Panned({3, 4}),
          ViewTransform(QRectF(0, 0, 300, 200), {-4.5, 97.25}, 123.0)};
}

TEST(ViewTransform, PixelToMetresAndBackRoundTrips) {
  // Includes points outside every viewport: the mapping is not clipped to it.
  const std::vector<QPointF> pixels{
      {0, 0}, {30.5, 40.5}, {669.5, 519.5}, {-100, 2000}, {333.25, 17.75}};
  for (const ViewTransform& view : SomeViews()) {
    SCOPED_TRACE(::testing::Message() << "scale " << view.PixelsPerMetre());
    for (const QPointF& pixel : pixels) {
      ExpectNear(view.ToPixel(view.ToMetres(pixel)), pixel, 1e-6);
      const QPointF metres = view.ToMetres(pixel);
      // Near a northing of 6 million, neighbouring doubles are about 1e-9 apart, so a tolerance of
      // 1e-6 m leaves room for a few rounding steps.
      ExpectNear(view.ToMetres(view.ToPixel(metres)), metres, 1e-6);
    }
    // Y grows north in metres and down in pixels.
    EXPECT_GT(view.ToMetres({10, 10}).y(), view.ToMetres({10, 11}).y());
    EXPECT_LT(view.ToMetres({10, 10}).x(), view.ToMetres({11, 10}).x());
  }
}

TEST(ViewTransform, ZoomKeepsTheAnchorAndPanMovesEverything) {
  const ViewTransform view(QRectF(0, 0, 400, 300), {1000, 2000}, 2);
  const QPointF anchor(75, 260);
  // The viewport centre is pixel (200, 150), so the anchor lies 125 px west and 110 px south of
  // it: at 2 px per metre that is (937.5, 1945).
  const QPointF anchorM = view.ToMetres(anchor);

  const ViewTransform in = view.Zoomed(4, anchor);
  EXPECT_DOUBLE_EQ(in.PixelsPerMetre(), 8);
  ExpectNear(in.ToMetres(anchor), anchorM, 1e-9);
  // Zooming by the inverse factor about the same anchor has to bring the old centre back.
  ExpectNear(in.Zoomed(0.25, anchor).CentreM(), view.CentreM(), 1e-9);

  // A factor that is not positive and finite leaves the view unchanged.
  for (double factor : {0.0, -2.0, kNaN, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(factor);
    EXPECT_EQ(view.Zoomed(factor, anchor), view);
  }
  // Finite but extreme factors are clamped to the scale limits instead of being refused.
  EXPECT_DOUBLE_EQ(view.Zoomed(1e30, anchor).PixelsPerMetre(), ViewTransform::kMaxPixelsPerMetre);
  EXPECT_DOUBLE_EQ(view.Zoomed(1e-30, anchor).PixelsPerMetre(), ViewTransform::kMinPixelsPerMetre);

  const ViewTransform moved = view.Panned({30, -12});
  // A pan moves the drawn content by the given pixels: every point shows 30 px further right and
  // 12 px further up.
  for (const QPointF metres : {QPointF(1000, 2000), QPointF(950.5, 2101)})
    ExpectNear(moved.ToPixel(metres), view.ToPixel(metres) + QPointF(30, -12), 1e-9);

  // Resizing keeps centre and scale and shows more or less ground, so the old centre moves to the
  // middle of the new viewport.
  const ViewTransform resized = view.WithViewport(QRectF(0, 0, 800, 100));
  EXPECT_EQ(resized.CentreM(), view.CentreM());
  EXPECT_EQ(resized.PixelsPerMetre(), view.PixelsPerMetre());
  ExpectNear(resized.ToPixel(view.CentreM()), {400, 50}, 1e-9);
}

TEST(ViewTransform, VisibleMetresOfTheViewport) {
  // 200 px at 4 px per metre are 50 m, 25 to each side of x = 50; 100 px are 25 m, 12.5 to each
  // side of y = 60.
  const ViewTransform view(QRectF(10, 20, 200, 100), {50, 60}, 4);
  const MetresRect shown = view.VisibleMetres();
  EXPECT_DOUBLE_EQ(shown.westM, 25);
  EXPECT_DOUBLE_EQ(shown.eastM, 75);
  EXPECT_DOUBLE_EQ(shown.southM, 47.5);
  EXPECT_DOUBLE_EQ(shown.northM, 72.5);
  const QRectF pixels = view.ToPixelRect(shown);
  ExpectNear(pixels.topLeft(), {10, 20}, 1e-9);
  ExpectNear(pixels.bottomRight(), {210, 120}, 1e-9);
}

Grid SmallGrid() {  // 4 x 3 cells of 0.5 m, west 10, south 20, north 21.5
  Grid grid;
  grid.westM = 10;
  grid.southM = 20;
  grid.cellM = 0.5;
  grid.columns = 4;
  grid.rows = 3;
  grid.mean.assign(12, 0);
  grid.count.assign(12, 1);
  return grid;
}

TEST(CellAt, WestAndNorthEdgesBelongToTheCell) {
  const Grid grid = SmallGrid();
  // CellIndex is column, then row counted from the north. For (11.2, 20.6): (11.2 - 10) / 0.5 =
  // 2.4 gives column 2 and (21.5 - 20.6) / 0.5 = 1.8 gives row 1. The east and south edges lie
  // outside, so adjoining cells never share a point.
  const struct {
    const char* label;
    double x, y;
    std::optional<CellIndex> cell;
  } cases[] = {
      {"north-west corner", 10, 21.5, CellIndex{0, 0}},
      {"inside the south-east cell", 11.99, 20.01, CellIndex{3, 2}},
      {"second column, first row", 10.6, 21.4, CellIndex{1, 0}},
      {"third column, second row", 11.2, 20.6, CellIndex{2, 1}},
      {"on an inner edge: the cell east and south of it", 10.5, 21, CellIndex{1, 1}},
      {"east edge", 12, 21, std::nullopt},
      {"south edge", 10.25, 20, std::nullopt},
      {"west of the grid", 9.99, 21, std::nullopt},
      {"north of the grid", 11, 21.51, std::nullopt},
      {"NaN X", kNaN, 21, std::nullopt},
      {"NaN Y", 11, kNaN, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(CellAt(grid, c.x, c.y), c.cell);
  }
  // A default grid has no cell to find.
  EXPECT_EQ(CellAt(Grid{}, 0, 0), std::nullopt);

  const MetresRect extent = GridExtent(grid);
  EXPECT_DOUBLE_EQ(extent.westM, 10);
  EXPECT_DOUBLE_EQ(extent.southM, 20);
  EXPECT_DOUBLE_EQ(extent.eastM, 12);
  EXPECT_DOUBLE_EQ(extent.northM, 21.5);
}

}  // namespace
}  // namespace zelvane
