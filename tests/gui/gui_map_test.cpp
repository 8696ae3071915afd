// The map window: colours at known pixels, the hover, zoom about the cursor, the profiles,
// point files from disk, and the MAP command beside the standard controls.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <array>
#include <cmath>
#include <vector>

#include "GuiTestSupport.h"
#include "mapping/Palettes.h"
#include "positioning/LevelledReading.h"
#include "positioning/TrueGeolocation.h"
#include "shell/window/ProcessingDialog.h"
#include "shell/window/StringGridView.h"
#include "shell/window/Zelvane_3C_Unit.h"
#include "shell/window/map/MapView.h"
#include "shell/window/map/MapWindow.h"
#include "shell/window/map/PointFileReadings.h"
#include "shell/window/map/ProfileSeries.h"
#include "shell/window/map/ProfileView.h"
#include "survey/NumberParsing.h"

using namespace zelvane;
using namespace zelvane::test;

namespace {

struct Reading {
  double x, y;
  std::int32_t value;
  int sensor, row;
};

// Encoder-frame readings on a 1 m cell, no tracks.
std::shared_ptr<const MapData> SmallMap(const std::vector<Reading>& list) {
  MapReadings readings;
  readings.title = QStringLiteral("small");
  readings.quantity = QStringLiteral("Hz");
  readings.units = QStringLiteral("nT");
  readings.frame = MapFrame::Encoder;
  readings.cellM = 1;
  for (const Reading& r : list) {
    readings.x.push_back(static_cast<float>(r.x));
    readings.y.push_back(static_cast<float>(r.y));
    readings.value.push_back(r.value);
    readings.sensor.push_back(static_cast<std::uint8_t>(r.sensor));
    readings.row.push_back(r.row);
  }
  return BuildMapData(std::move(readings));
}

// Ten readings in a row of cells, one per cell, values 100 * column - 450: -450 .. 450.
std::vector<Reading> RowOfTen() {
  std::vector<Reading> list;
  // Cells of a metre are centred on whole metres: one reading at the centre of each.
  for (int c = 0; c < 10; ++c) list.push_back({c + 1.0, 1.0, 100 * c - 450, c, 3 + c});
  return list;
}

QRgb PixelAtMetres(const MapView& view, QPointF metres) {
  const QImage image = const_cast<MapView&>(view).grab().toImage();
  const QPoint at = view.View().ToPixel(metres).toPoint();
  return image.pixel(at);
}

QString Hex(QRgb rgb) { return QColor(rgb).name(); }
QString Hex(Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b).name(); }

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

MapWindow* WaitForMap(TForm1& form) {
  MapWindow* map = form.Map();
  if (map == nullptr) return nullptr;
  for (int i = 0; i < 600 && (map->Building() || map->Map()->Data() == nullptr); ++i)
    QTest::qWait(50);
  return map;
}

}  // namespace

class MapTest : public QObject {
  Q_OBJECT

 private slots:
  void coloursAtKnownPixels();
  void hoverNamesTheNearestReading();
  void wheelZoomKeepsThePointUnderTheCursor();
  void dragPansByTheMouseMovement();
  void pointFileFrames();
  void mapCommandFollowsTheArrangements();
  void standardControlsKeepTheirPlaces();
  void tableMapKnowsSensorsAndRows();
  void profilesHaveTwelveSeries();
  void openPointFilesShowsThem();
  void unrepairedReadingsAreMarkedAndCanBeHidden();
  void coverageGapsAreHatchedAndCanBeHidden();
  void mapFollowsThePositionsChoice();
  void openFileClosesTheMapOfTheTables();
  void openFileStartsANewLogAtItsTop();
  void gpsProfilesShareTheCartsDistance();
  void cartDistanceAcrossSamplesWithoutACommonSensor();
};

void MapTest::coloursAtKnownPixels() {
  const auto data = SmallMap(RowOfTen());
  const auto rgba = [](Rgba c) { return QColor(c.r, c.g, c.b).name(); };
  struct Case {
    const char* name;
    MapPalette palette;
    double xM;  // centre of the cell
    QString expected;
  };
  // The 2-98 % range of -450 .. 450 in steps of 100 is -432 .. 432.
  const Case cases[] = {
      {"viridis, lowest cell", MapPalette::Sequential, 1, Hex(kViridis.front())},
      {"viridis, highest cell", MapPalette::Sequential, 10, Hex(kViridis.back())},
      {"viridis, -50", MapPalette::Sequential, 5, rgba(ViridisColour(382 / 864.0))},
      {"diverging, lowest cell", MapPalette::Diverging, 1, rgba(BlueWhiteRedColour(0))},
      {"diverging, highest cell", MapPalette::Diverging, 10, rgba(BlueWhiteRedColour(1))},
      {"diverging, 50", MapPalette::Diverging, 6, rgba(BlueWhiteRedColour(0.5 + 50 / 864.0))},
  };
  for (const Case& c : cases) {
    MapView view;
    view.resize(700, 400);
    view.SetData(data, c.palette, false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(QString(c.name) + " " + Hex(PixelAtMetres(view, {c.xM, 1.0})),
             QString(c.name) + " " + c.expected);
  }
}

void MapTest::hoverNamesTheNearestReading() {
  // Two readings share the first cell; a cell of its own for the third; the fourth cell is
  // filled by the gap fill and holds no reading, the fifth is far off.
  const auto data = SmallMap({{0.7, 1.0, 100, 0, 3},
                              {1.3, 1.0, 200, 4, 3},
                              {2.0, 1.0, 300, 7, 9},
                              {7.0, 1.0, 400, 11, 12}});
  MapView view;
  view.resize(700, 400);
  view.SetData(data, MapPalette::Sequential, false);
  struct Case {
    const char* name;
    QPointF metres;
    QString expected;
  };
  const Case cases[] = {
      {"left half of the shared cell",
       {0.8, 1.0},
       "X 0.70  Y 1.00  Hz 100 nT  sensor 1  log row 3"},
      {"right half of the shared cell",
       {1.2, 1.0},
       "X 1.30  Y 1.00  Hz 200 nT  sensor 5  log row 3"},
      {"a cell of its own", {2.0, 0.7}, "X 2.00  Y 1.00  Hz 300 nT  sensor 8  log row 9"},
      {"beside it, in reach", {2.9, 1.0}, "X 2.00  Y 1.00  Hz 300 nT  sensor 8  log row 9"},
      {"the far reading", {7.4, 1.4}, "X 7.00  Y 1.00  Hz 400 nT  sensor 12  log row 12"},
  };
  for (const Case& c : cases)
    QCOMPARE(QString(c.name) + ": " + view.HoverText(view.View().ToPixel(c.metres)),
             QString(c.name) + ": " + c.expected);
  // Off the frame of the map nothing is said.
  QCOMPARE(view.HoverText(QPointF(1, 1)), QString());
}

void MapTest::wheelZoomKeepsThePointUnderTheCursor() {
  const auto data = SmallMap(RowOfTen());
  MapView view;
  view.resize(700, 400);
  view.SetData(data, MapPalette::Sequential, false);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  struct Case {
    const char* name;
    QPointF cursor;  // pixels
    int notches;     // + in, - out
    double scale;    // expected growth of pixels per metre
  };
  const Case cases[] = {
      {"in at the centre of the frame", view.Layout().frame.center(), 1, 1.2},
      {"in twice near a corner", view.Layout().frame.topLeft() + QPointF(30, 20), 2, 1.44},
      {"out off centre", view.Layout().frame.center() + QPointF(-120, 40), -1, 1 / 1.2},
  };
  for (const Case& c : cases) {
    const ViewTransform before = view.View();
    const QPointF under = before.ToMetres(c.cursor);
    QWheelEvent wheel(c.cursor, view.mapToGlobal(c.cursor), QPoint(), QPoint(0, 120 * c.notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    const QPointF after = view.View().ToMetres(c.cursor);
    QVERIFY2(std::abs(after.x() - under.x()) < 1e-9 && std::abs(after.y() - under.y()) < 1e-9,
             c.name);
    QVERIFY2(std::abs(view.View().PixelsPerMetre() / before.PixelsPerMetre() - c.scale) < 1e-12,
             c.name);
  }
}

void MapTest::dragPansByTheMouseMovement() {
  const auto data = SmallMap(RowOfTen());
  MapView view;
  view.resize(700, 400);
  view.SetData(data, MapPalette::Sequential, false);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  const QPoint from = view.Layout().frame.center().toPoint();
  const QPoint to = from + QPoint(37, -12);
  const QPointF grabbed = view.View().ToMetres(from);
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
  QMouseEvent move(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, to);
  const QPointF now = view.View().ToMetres(to);
  QVERIFY(std::abs(now.x() - grabbed.x()) < 1e-9 && std::abs(now.y() - grabbed.y()) < 1e-9);
  // The moved view's exact cells are drawn off the window's thread and then shown.
  QTRY_VERIFY(view.CellsCurrent());
}

void MapTest::pointFileFrames() {
  struct Case {
    const char* x;
    const char* y;
    bool withinDegrees;
    PointFileFrame expected;
  };
  const Case cases[] = {
      {"Longitude,E", "Latitude,N", true, PointFileFrame::Degrees},
      {"Longitude,W", "Latitude,S", false, PointFileFrame::Degrees},
      {"X,m", "Y,m", true, PointFileFrame::Metres},
      {"", "", true, PointFileFrame::Degrees},
      {"", "", false, PointFileFrame::Metres},
  };
  for (const Case& c : cases)
    QCOMPARE(QString("%1/%2/%3 ").arg(c.x, c.y).arg(c.withinDegrees) +
                 QString::number(static_cast<int>(
                     FrameOfPointFile(QString(c.x), QString(c.y), c.withinDegrees))),
             QString("%1/%2/%3 ").arg(c.x, c.y).arg(c.withinDegrees) +
                 QString::number(static_cast<int>(c.expected)));
}

void MapTest::mapCommandFollowsTheArrangements() {
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
  const auto state = [&] {
    return QString("%1%2").arg(form->MapButton->isEnabled()).arg(form->MapAction->isEnabled());
  };
  QCOMPARE(state(), QString("00"));
  form->MapClick();
  QCOMPARE(fake->messages.size(), 1);
  QVERIFY(fake->messages.front().contains("ARRANGE TO GPS"));
  QVERIFY(form->Map() == nullptr);
  OpenThroughDialog(*form, *fake, RunFixture(ConverterVariant::ThreeComponent));
  QCOMPARE(state(), QString("00"));
  form->Button3Click();
  QCOMPARE(state(), QString("11"));
  // A new log empties the tables: nothing to map again.
  OpenThroughDialog(*form, *fake, RunFixture(ConverterVariant::ThreeComponent));
  QCOMPARE(state(), QString("00"));
  form->Button2Click();
  QCOMPARE(state(), QString("11"));
}

void MapTest::standardControlsKeepTheirPlaces() {
  for (ConverterVariant variant :
       {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer}) {
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(variant, &fake);
    form->ResizeClientArea(QSize(1200, 800));
    const std::pair<QWidget*, QRect> standard[] = {
        {form->Button1, QRect(8, 8, 73, 25)},
        {form->Button2, QRect(87, 8, 114, 25)},
        {form->Button3, QRect(207, 8, 114, 25)},
        {form->Button6, QRect(327, 8, 154, 25)},
        {form->AvgHeadingCheckBox, QRect(504, 3, 161, 17)},
        {form->ArrSignalsCheckBox, QRect(504, 22, 161, 17)},
    };
    for (const auto& [control, geometry] : standard) {
      QCOMPARE(control->objectName() + " " + QVariant(control->geometry()).toString(),
               control->objectName() + " " + QVariant(geometry).toString());
      QVERIFY(!control->geometry().intersects(form->MapButton->geometry()));
    }
    QCOMPARE(form->MapButton->parentWidget(), static_cast<QWidget*>(form->Panel1));
    QCOMPARE(form->MapButton->geometry(), QRect(673, 8, 73, 25));
    QCOMPARE(form->MapButton->text(), QString("MAP"));
  }
}

void MapTest::tableMapKnowsSensorsAndRows() {
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
  OpenThroughDialog(*form, *fake, RunFixture(ConverterVariant::ThreeComponent));
  form->Button2Click();
  form->Button3Click();
  form->MapClick();
  MapWindow* map = WaitForMap(*form);
  QVERIFY(map != nullptr);
  const MapReadings& gps = map->Map()->Data()->readings;
  const SurveySession& session = form->Session();
  QCOMPARE(gps.frame, MapFrame::GpsProjected);
  QVERIFY(gps.frameName.contains("UTM zone"));
  QCOMPARE(gps.Size(), session.gps.PlacedCount());
  // The encoder tables name each reading's sensor; the GPS tables place the same readings in
  // the same order, so the sensors found for the GPS map must agree with them.
  const auto encSensors = session.enc.EncoderSensors();
  QCOMPARE(encSensors.size(), gps.Size());
  for (std::size_t i = 0; i < gps.Size(); ++i) {
    if (gps.sensor[i] != encSensors[i]) QFAIL(qPrintable(QString("sensor of reading %1").arg(i)));
    // The value shown is the log's cell of that sensor and row (levels are off).
    const int column = ReadingColumn(session.variant, gps.sensor[i], 0);
    const std::int32_t logged = ParseInteger(session.table.Cell(column, gps.row[i]));
    if (gps.value[i] != logged) QFAIL(qPrintable(QString("row of reading %1").arg(i)));
  }
  // The hover over a reading names it.
  MapView* view = map->Map();
  view->resize(800, 600);
  const std::size_t i = gps.Size() / 2;
  const QString text = view->HoverText(view->View().ToPixel(QPointF(gps.XM(i), gps.YM(i))));
  QVERIFY2(text.contains(QString("sensor %1  log row %2").arg(gps.sensor[i] + 1).arg(gps.row[i])),
           qPrintable(text));
}

void MapTest::profilesHaveTwelveSeries() {
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
  OpenThroughDialog(*form, *fake, RunFixture(ConverterVariant::ThreeComponent));
  form->Button3Click();
  form->MapClick();
  MapWindow* map = WaitForMap(*form);
  QVERIFY(map != nullptr);
  QCOMPARE(map->SourceBox()->currentText(), QString("Encoder arranged"));
  const SensorProfiles* profiles = map->Profiles()->Profiles();
  QVERIFY(profiles != nullptr);
  QVERIFY(!profiles->alongDistance);
  // Complete readings of each sensor, counted in the log itself.
  const SurveyTable& table = form->Session().table;
  for (int k = 0; k < kSensorCount; ++k) {
    std::size_t complete = 0;
    for (int r = 3; r < table.RowCount(); ++r)
      complete += ReadingComplete(table, ConverterVariant::ThreeComponent, k, r) ? 1 : 0;
    QCOMPARE(QString("sensor %1: %2").arg(k + 1).arg(profiles->series[k].readings),
             QString("sensor %1: %2").arg(k + 1).arg(complete));
    QVERIFY(complete > 0);
    // A short series keeps a point per reading.
    QCOMPARE(profiles->series[k].points.size(), complete);
  }
  // A sensor can be hidden from the plot.
  map->Profiles()->SensorCheckBox(4)->setChecked(false);
  QVERIFY(!map->Profiles()->SensorShown(4));
  QVERIFY(map->Profiles()->SensorShown(5));
}

void MapTest::openPointFilesShowsThem() {
  QTemporaryDir dir;
  const QString gpsFile = dir.filePath("GPS_HZ_line.txt");
  const QString encFile = dir.filePath("ENC_HZ_line.txt");
  WriteFile(gpsFile,
            "Longitude,E;Latitude,N;Hz,nT;\r\n"
            "37.50000000;55.70000000;48000;\r\n"
            "37.50001000;55.70000000;48010;\r\n"
            "not;a;line;\r\n"
            "37.50002000;55.70000000;48020;\r\n");
  WriteFile(encFile,
            "X,m;Y,m;Hz,nT;\r\n"
            "1;2;5;\r\n"
            "1;3;6;\r\n");
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
  fake->pointFileAnswers = {{gpsFile, encFile}};
  // No arranged table is needed for files from disk.
  form->OpenPointFilesClick();
  MapWindow* map = WaitForMap(*form);
  QVERIFY(map != nullptr);
  QCOMPARE(map->SourceBox()->currentText(), QString("Point files"));
  const MapData* data = map->Map()->Data();
  // The first file decides the frame; the encoder file is left out with a note, the bad line
  // is counted.
  QCOMPARE(data->readings.frame, MapFrame::GpsProjected);
  QVERIFY(data->readings.frameName.contains("UTM zone 37N"));
  QCOMPARE(data->readings.Size(), std::size_t{3});
  QCOMPARE(data->readings.quantity, QString("Hz"));
  QVERIFY2(map->NotesLabel()->text().contains("ENC_HZ_line.txt: left out"),
           qPrintable(map->NotesLabel()->text()));
  QVERIFY(map->NotesLabel()->text().contains("GPS_HZ_line.txt: 1 line not read"));
  // The hover names the file and its line (the fourth line follows the bad third one).
  MapView* view = map->Map();
  view->resize(800, 600);
  const QString text =
      view->HoverText(view->View().ToPixel(QPointF(data->readings.XM(2), data->readings.YM(2))));
  QVERIFY2(text.contains("Hz 48020 nT  GPS_HZ_line.txt line 5"), qPrintable(text));
}

void MapTest::unrepairedReadingsAreMarkedAndCanBeHidden() {
  // The run fixture with sensor 1 reading "0;0;0" at samples 6 and 7: the repair copies sample
  // 8 into sample 7 and leaves sample 6 (log row 9) at 0.
  QFile fixture(RunFixture(ConverterVariant::ThreeComponent));
  QVERIFY(fixture.open(QIODevice::ReadOnly));
  QList<QByteArray> lines = fixture.readAll().split('\n');
  for (const int line : {4 + 6, 4 + 7}) {
    QList<QByteArray> cells = lines[line].split(';');
    cells[3] = cells[4] = cells[5] = "0";
    lines[line] = cells.join(';');
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("gap3c.csv"));
  WriteFile(path, lines.join('\n'));

  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
  OpenThroughDialog(*form, *fake, path);
  form->Button2Click();
  const std::shared_ptr<const MapData> data =
      BuildMapData(ReadingsOfSnapshot(SnapshotOfTable(form->Session(), ArrangeMode::Gps, 2)));
  QCOMPARE(data->readings.unrepaired.size(), std::size_t{1});
  const std::size_t i = data->readings.unrepaired[0];
  QCOMPARE(int{data->readings.sensor[i]}, 0);
  QCOMPARE(data->readings.row[i], 9);
  QCOMPARE(data->unrepaired.size(), std::size_t{1});
  QCOMPARE(data->unrepaired[0], QPointF(data->readings.XM(i), data->readings.YM(i)));

  MapView view;
  view.resize(700, 500);
  view.SetData(data, MapPalette::Sequential, false);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  const QPointF at = view.View().ToPixel(data->unrepaired[0]);
  const QPoint pixel(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
  QCOMPARE(Hex(view.grab().toImage().pixel(pixel)), QStringLiteral("#000000"));
  view.SetUnrepairedShown(false);
  QVERIFY(Hex(view.grab().toImage().pixel(pixel)) != QStringLiteral("#000000"));

  // The map window's check box hides them.
  form->MapClick();
  MapWindow* map = WaitForMap(*form);
  QVERIFY(map != nullptr);
  QVERIFY(map->UnrepairedBox()->isChecked());
  QVERIFY(map->Map()->UnrepairedShown());
  map->UnrepairedBox()->setChecked(false);
  QVERIFY(!map->Map()->UnrepairedShown());
}

// The map's coverage check: seven passes of the example cart (twelve sensors 0.3 m apart,
// passes 3.6 m apart, 20 m long) with the fourth deleted leave one gap, the strip 3.9 m between
// the neighbours' nearest tracks less 0.3 m either side; the status bar names it, the map
// hatches it, and the map window's check box hides it.
void MapTest::coverageGapsAreHatchedAndCanBeHidden() {
  MapReadings readings;
  readings.title = QStringLiteral("passes");
  readings.quantity = QStringLiteral("Hz");
  readings.units = QStringLiteral("nT");
  readings.frame = MapFrame::Encoder;
  readings.cellM = 0.075;
  readings.coverageTolM = 0.3;
  readings.swathM = 3.6;
  for (int p = 0; p < 7; ++p) {
    if (p == 3) continue;
    for (int step = 0; step <= 200; ++step)
      for (int k = 0; k < 12; ++k) {
        readings.x.push_back(static_cast<float>(p * 3.6 + (k + 1) * 0.3));
        readings.y.push_back(static_cast<float>(step * 0.1));
        readings.value.push_back(48600 + k);
        readings.sensor.push_back(static_cast<std::uint8_t>(k));
        readings.row.push_back(3 + step);
      }
  }
  const std::shared_ptr<const MapData> data = BuildMapData(readings);
  QCOMPARE(data->coverageGaps.size(), std::size_t{1});
  // Covered: the outline 25.5 x 20.6 m less the gap 3.3 x 20.6 m, 87 %; the width within the
  // raster's rounding (the map's places are floats: 14.7 m falls in the cell below).
  const QString notes = data->notes.join(QLatin1Char(' '));
  QVERIFY2(notes.contains(QRegularExpression(
               QStringLiteral("coverage: encoder 8[78]\\.[0-9] % \\(1 gap 3\\.[1-4] m wide\\)"))),
           qPrintable(notes));
  // The same readings without a tolerance (point files): no check.
  readings.coverageTolM.reset();
  QVERIFY(BuildMapData(readings)->coverageGaps.empty());

  MapView view;
  view.resize(700, 500);
  view.SetData(data, MapPalette::Sequential, false);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  // Black hatch lines cross the gap's middle (12.75 m across) from 5 to 15 m along.
  const auto blackAlongTheGap = [&] {
    const QImage image = view.grab().toImage();
    int black = 0;
    for (double y = 5; y <= 15; y += 0.01) {
      const QPointF at = view.View().ToPixel(QPointF(12.75, y));
      black += image.pixel(static_cast<int>(std::floor(at.x())),
                           static_cast<int>(std::floor(at.y()))) == qRgb(0, 0, 0);
    }
    return black;
  };
  QVERIFY(view.GapsShown());
  QVERIFY(blackAlongTheGap() > 0);
  view.SetGapsShown(false);
  QCOMPARE(blackAlongTheGap(), 0);

  // The map window's check box.
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
  OpenThroughDialog(*form, *fake, RunFixture(ConverterVariant::ThreeComponent));
  form->Button2Click();
  form->MapClick();
  MapWindow* map = WaitForMap(*form);
  QVERIFY(map != nullptr);
  QVERIFY(map->GapsBox()->isChecked());
  QVERIFY(map->Map()->GapsShown());
  map->GapsBox()->setChecked(false);
  QVERIFY(!map->Map()->GapsShown());
}

QTEST_MAIN(MapTest)
// The map of an arranged GPS table draws its readings where the positions choice puts them:
// metre-true by default and with "metre-true everywhere" (the same places), the specified
// placement when chosen everywhere; its subtitle says which.
void MapTest::mapFollowsThePositionsChoice() {
  struct Seen {
    std::vector<double> x, y;
    QString placement;
  };
  const auto mapWith = [](GeolocationChoice choice) {
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
    OpenThroughDialog(*form, *fake, RunFixture(ConverterVariant::ThreeComponent));
    ProcessingDialog* settings = form->ProcessingSettingsDialog();
    settings->SetPositions(choice);
    settings->Apply();
    form->Button2Click();
    form->MapClick();
    MapWindow* map = WaitForMap(*form);
    Seen seen;
    if (map == nullptr || map->Map()->Data() == nullptr) return seen;
    const MapReadings& readings = map->Map()->Data()->readings;
    for (std::size_t i = 0; i < readings.Size(); ++i) {
      seen.x.push_back(readings.XM(i));
      seen.y.push_back(readings.YM(i));
    }
    seen.placement = readings.placement;
    return seen;
  };
  const Seen byDefault = mapWith(GeolocationChoice::Default);
  const Seen metreTrue = mapWith(GeolocationChoice::True);
  const Seen specified = mapWith(GeolocationChoice::Legacy);
  QVERIFY(!byDefault.x.empty());
  QCOMPARE(byDefault.placement, QString("true positions"));
  QCOMPARE(metreTrue.placement, QString("true positions"));
  QCOMPARE(specified.placement, QString("specified positions"));
  QCOMPARE(metreTrue.x, byDefault.x);
  QCOMPARE(metreTrue.y, byDefault.y);
  QCOMPARE(specified.x.size(), byDefault.x.size());
  double farthest = 0;
  for (std::size_t i = 0; i < byDefault.x.size(); ++i)
    farthest = std::max(
        farthest, std::hypot(specified.x[i] - byDefault.x[i], specified.y[i] - byDefault.y[i]));
  // The fixture's cart: the specified placement errs by about a metre.
  QVERIFY2(farthest > 0.3, qPrintable(QString::number(farthest)));
}

// OPEN FILE of another log closes the map of the last log's tables, and the window lets go of
// it (and so of its readings); a map of point files read from disk stays open.
void MapTest::openFileClosesTheMapOfTheTables() {
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
  OpenThroughDialog(*form, *fake, RunFixture(ConverterVariant::ThreeComponent));
  form->Button2Click();
  form->MapClick();
  QPointer<MapWindow> tablesMap = WaitForMap(*form);
  QVERIFY(!tablesMap.isNull());
  QVERIFY(tablesMap->isVisible());
  OpenThroughDialog(*form, *fake, SecondFixture(ConverterVariant::ThreeComponent));
  QVERIFY(tablesMap.isNull());
  QCOMPARE(form->Map(), nullptr);
  // MAP opens a new map of the new log once it is arranged.
  form->Button2Click();
  form->MapClick();
  MapWindow* newMap = WaitForMap(*form);
  QVERIFY(newMap != nullptr);
  QCOMPARE(newMap->windowTitle().isEmpty(), false);

  QTemporaryDir dir;
  const QString gpsFile = dir.filePath("GPS_HZ_line.txt");
  WriteFile(gpsFile,
            "Longitude,E;Latitude,N;Hz,nT;\r\n"
            "37.50000000;55.70000000;48000;\r\n"
            "37.50001000;55.70000000;48010;\r\n");
  fake->pointFileAnswers = {{gpsFile}};
  form->OpenPointFilesClick();
  QPointer<MapWindow> filesMap = WaitForMap(*form);
  QVERIFY(!filesMap.isNull());
  QVERIFY(filesMap->ShowsPointFiles());
  OpenThroughDialog(*form, *fake, RunFixture(ConverterVariant::ThreeComponent));
  QVERIFY(!filesMap.isNull());
  QCOMPARE(form->Map(), filesMap.data());
}

// A log scrolled down, then another opened: the new one is shown from its first row.
void MapTest::openFileStartsANewLogAtItsTop() {
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  OpenThroughDialog(*form, *fake, RunFixture(ConverterVariant::ThreeComponent));
  StringGridView* log = form->DataStringGrid;
  QVERIFY2(log->VerticalScrollBar()->maximum() > 0, "the fixture must be longer than the view");
  log->VerticalScrollBar()->setValue(log->VerticalScrollBar()->maximum());
  QVERIFY(log->VerticalScrollBar()->value() > 0);
  OpenThroughDialog(*form, *fake, SecondFixture(ConverterVariant::ThreeComponent));
  QCOMPARE(log->VerticalScrollBar()->value(), 0);
  QCOMPARE(log->TopRow(), log->FixedRowCount());
}

// GPS profiles of arranged tables have one abscissa, the distance the cart travelled: every
// sensor ends where the antenna's track ends, not where its own (placement-wiggled) path does.
void MapTest::gpsProfilesShareTheCartsDistance() {
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
  OpenThroughDialog(*form, *fake, RunFixture(ConverterVariant::ThreeComponent));
  form->Button2Click();
  form->MapClick();
  MapWindow* map = WaitForMap(*form);
  QVERIFY(map != nullptr);
  const SensorProfiles* profiles = map->Profiles()->Profiles();
  QVERIFY(profiles != nullptr);
  QVERIFY(profiles->alongDistance);
  QVERIFY2(profiles->valueLabel.endsWith(QStringLiteral(", nT")), qPrintable(profiles->valueLabel));
  // The antenna's track in metres, from the densified coordinates the arrangement used.
  const SurveyTable& table = form->Session().table;
  double track = 0;
  for (int r = 4; r < table.RowCount(); ++r)
    track +=
        TrackDistance(*TryParseNumber(table.Cell(0, r - 1)), *TryParseNumber(table.Cell(1, r - 1)),
                      *TryParseNumber(table.Cell(0, r)), *TryParseNumber(table.Cell(1, r)));
  QVERIFY(track > 1);
  // One axis: the sensors read at the last sample end at the same distance.
  double firstEnd = -1;
  for (int k = 0; k < kSensorCount; ++k) {
    const std::vector<ProfilePoint>& points = profiles->series[k].points;
    if (points.empty()) continue;
    if (firstEnd < 0) firstEnd = points.back().along;
    QCOMPARE(points.back().along, firstEnd);
  }
  for (int k = 0; k < kSensorCount; ++k) {
    const std::vector<ProfilePoint>& points = profiles->series[k].points;
    QVERIFY(!points.empty());
    QVERIFY2(std::fabs(points.back().along - track) < 0.05 * track,
             qPrintable(QString("sensor %1 ends at %2 m, the track is %3 m")
                            .arg(k + 1)
                            .arg(points.back().along)
                            .arg(track)));
  }
}

// Samples that share no sensor still step the cart on: by the move of their mean positions.
void MapTest::cartDistanceAcrossSamplesWithoutACommonSensor() {
  MapReadings readings;
  readings.frame = MapFrame::GpsProjected;
  // Rows 3, 4, 5 with the cart 1 m further east each time; row 3 reads sensors 1 and 2 (0.5 m
  // apart), row 4 sensor 1 alone, row 5 sensor 2 alone.
  const struct {
    int row, sensor;
    float x;
  } placed[] = {{3, 0, 0.0f}, {3, 1, 0.5f}, {4, 0, 1.0f}, {5, 1, 2.5f}};
  for (const auto& p : placed) {
    readings.x.push_back(p.x);
    readings.y.push_back(0);
    readings.value.push_back(48000);
    readings.sensor.push_back(static_cast<std::uint8_t>(p.sensor));
    readings.row.push_back(p.row);
  }
  const SensorProfiles profiles = BuildSensorProfiles(readings);
  QVERIFY(profiles.alongDistance);
  QCOMPARE(profiles.series[0].points.back().along, 1.0);
  // Row 4's mean lies at 1 m, row 5's at 2.5 m: 1.5 m on.
  QCOMPARE(profiles.series[1].points.back().along, 2.5);
}

#include "gui_map_test.moc"
