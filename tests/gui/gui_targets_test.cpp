// The Targets dock of the map window over a folder run of a field whose buried dipoles are
// known: Find targets lists them where they lie in the mode the map shows and numbers them on
// the map, a row shows the ground around its target, Export... writes the converter's dig
// list, Cancel drops the search and a new arrangement drops the list.

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "geo/Projection.h"
#include "shell/window/TargetDock.h"
#include "shell/window/map/MapView.h"
#include "shell/window/map/MapWindow.h"

using namespace zelvane;
using namespace zelvane::test;

// Checks the search for buried targets against dipoles whose places are known, and its exported
// list against the one the command-line converter writes. initTestCase generates the logs, does a
// folder run, opens the map and makes the first search; the form, map, dock and found list are
// then shared by the tests. Qt Test runs the slots in the order they are declared, and that order
// matters: the tests that read the shared list come before newArrangementDropsTheList, which
// empties it. The cancel test and the single-log test build a dock or form of their own.
Q_DECLARE_METATYPE(zelvane::ArrangeMode)

namespace {

// The EPSG code the GPS targets are reported in, as the summary in the last test shows; the truth
// has to be projected into the same zone to be comparable.
constexpr int kUtm37N = 32637;
// A pick this close to a buried dipole has found it.
constexpr double kNearM = 0.3;

struct TruePlace {
  double x, y;
};

// The dipoles of the truth file in both frames: the logs' encoder frame is the field's own,
// the GPS targets lie in the UTM zone of the track.
struct Truth {
  std::vector<TruePlace> gps, enc;
};

// Fills both lists from the same line, so index i is one dipole in either frame. The loop starts
// at 1 to pass over the heading.
Truth ReadTruth(const QString& path) {
  Truth truth;
  Projection utm(kUtm37N);
  const QList<QByteArray> lines = ReadBytes(path).split('\n');
  for (int i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> cells = lines[i].split(',');
    // Also drops the empty piece that split leaves after the last line break.
    if (cells.size() < 5) continue;
    truth.enc.push_back({cells[1].toDouble(), cells[2].toDouble()});
    // The file has latitude in cell 3 and longitude in cell 4, while LonLat takes longitude first,
    // hence the swapped order.
    const EastNorth at = utm.Forward(LonLat{cells[4].toDouble(), cells[3].toDouble()});
    truth.gps.push_back({at.east, at.north});
  }
  return truth;
}

// With no dipoles at all the result stays infinite, so a comparison with kNearM fails instead of
// passing by accident.
double DistanceToNearest(const std::vector<TruePlace>& truth, double x, double y) {
  double nearest = INFINITY;
  for (const TruePlace& t : truth) nearest = std::min(nearest, std::hypot(t.x - x, t.y - y));
  return nearest;
}

}  // namespace

class TargetsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void findListsTheDipolesOfTheModeShown_data();
  void findListsTheDipolesOfTheModeShown();
  void rowShowsTheGroundAroundItsTarget();
  void exportWritesTheConvertersDigList();
  void cancelDropsTheSearch();
  void newArrangementDropsTheList();
  void loadedLogGivesTheConvertersList();

 private:
  void ShowMode(ArrangeMode mode);
  void Find();

  // Declared before the form, so it is destroyed after it and the files outlast the window that
  // uses them.
  QTemporaryDir dir_;
  FakeDialogs* fake_ = nullptr;
  std::unique_ptr<TForm1> form_;
  // Like the dock, a plain pointer obtained through form_; not to be used once cleanupTestCase has
  // reset the form.
  MapWindow* map_ = nullptr;
  TargetDock* dock_ = nullptr;
  Truth truth_;
};

void TargetsTest::initTestCase() {
  QVERIFY(dir_.isValid());
  const QDir dir(dir_.path());
  // The gradiometer's fit: a small field of eight profiles, ten dipoles of 2 to 160 nT.
  const QString command =
      QStringLiteral(
          "\"%1\" --survey \"%2\" --variant gradiometer --seed 21 --profiles 8 "
          "--samples-per-profile 1000000 --field-length 30 --dipoles \"%3\" >/dev/null")
          .arg(QStringLiteral(ZELVANE_GENERATE_LOGS), dir.filePath("logs"),
               dir.filePath("truth.csv"));
  // Runs through the shell, which the quoting and the redirection in the command need; anything
  // but 0 means the logs were not made, and no test could go on.
  QCOMPARE(std::system(command.toLocal8Bit().constData()), 0);
  truth_ = ReadTruth(dir.filePath("truth.csv"));
  QCOMPARE(truth_.enc.size(), std::size_t{10});

  form_ = MakeForm(ConverterVariant::Gradiometer, &fake_);
  OpenThroughDialog(*form_, *fake_, dir.filePath("logs/line_00.csv"));
  // Queues the name for the combined files before Button6Click asks for it. The proposed name of
  // the target list, field_targets.csv, comes from this one.
  fake_->saveAnswers << dir.filePath("out/field.txt");
  QVERIFY(dir.mkpath("out"));
  form_->Button6Click();
  QCOMPARE(fake_->errors, QStringList());
  form_->MapClick();
  map_ = form_->Map();
  QVERIFY(map_ != nullptr);
  // The map is built in the background of the event loop: qWait lets events through, up to 600 x
  // 50 ms = 30 s, until building is over and there is data to show.
  for (int i = 0; i < 600 && (map_->Building() || map_->Map()->Data() == nullptr); ++i)
    QTest::qWait(50);
  dock_ = map_->findChild<TargetDock*>();
  QVERIFY(dock_ != nullptr);
  QVERIFY(dock_->isVisible());
  QVERIFY(dock_->FindButton()->isEnabled());
  // There is nothing to export before a search, so the button has to be off here; the cancel test
  // checks that it is on with a list.
  QVERIFY(!dock_->ExportButton()->isEnabled());
  QCOMPARE(dock_->Table()->rowCount(), 0);
  // Kept to show that filling the list leaves the view alone.
  const ViewTransform before = map_->Map()->View();
  Find();
  QVERIFY(dock_->Found().has_value());
  // The list fills without moving the map: only a row the user chooses does.
  QVERIFY(dock_->Table()->rowCount() > 0);
  QVERIFY(map_->Map()->View() == before);
}

void TargetsTest::cleanupTestCase() { form_.reset(); }

void TargetsTest::ShowMode(ArrangeMode mode) {
  QComboBox* source = map_->SourceBox();
  const int index = mode == ArrangeMode::Gps ? 0 : 1;
  // Choosing the index already set emits no change, so the wait below would run into its limit of
  // 30 s.
  if (source->currentIndex() == index) return;
  // The spy is connected before the change so the signal cannot be missed. A failed check in this
  // helper returns only from the helper; the test is marked as failed but its caller goes on.
  QSignalSpy shown(map_, &MapWindow::dataShown);
  source->setCurrentIndex(index);
  QVERIFY(shown.wait(30000));
}

void TargetsTest::Find() {
  QSignalSpy ended(dock_, &TargetDock::searchEnded);
  QTest::mouseClick(dock_->FindButton(), Qt::LeftButton);
  // The search may have ended inside the click already. wait() looks only for a further signal, so
  // calling it then would fail after two minutes.
  if (ended.isEmpty()) QVERIFY(ended.wait(120000));
}

void TargetsTest::findListsTheDipolesOfTheModeShown_data() {
  // Runs the test once per row below. The column can hold an ArrangeMode because the type is
  // declared to Qt's meta-type system at the top.
  QTest::addColumn<ArrangeMode>("mode");
  QTest::newRow("GPS") << ArrangeMode::Gps;
  QTest::newRow("encoder") << ArrangeMode::Enc;
}

void TargetsTest::findListsTheDipolesOfTheModeShown() {
  QFETCH(ArrangeMode, mode);
  ShowMode(mode);
  const std::vector<TruePlace>& truth = mode == ArrangeMode::Gps ? truth_.gps : truth_.enc;
  const QTableWidget* table = dock_->Table();
  // The six dipoles of 10 nT and more stand out of the noise; weaker ones may be listed too.
  QVERIFY2(table->rowCount() >= 6, qPrintable(dock_->SummaryLabel()->text()));
  const std::vector<MapStyle::Target>& markers = map_->Map()->Targets();
  QCOMPARE(static_cast<int>(markers.size()), table->rowCount());
  // Every row listed must lie near a true dipole, so a weak one may be missing or present but a
  // false pick fails. Table and map must also agree in order: row r carries number r + 1 in both.
  for (int r = 0; r < table->rowCount(); ++r) {
    const double x = table->item(r, 1)->text().toDouble();
    const double y = table->item(r, 2)->text().toDouble();
    QCOMPARE(table->item(r, 0)->text(), QString::number(r + 1));
    QVERIFY2(DistanceToNearest(truth, x, y) <= kNearM,
             qPrintable(QStringLiteral("target %1 at %2, %3").arg(r + 1).arg(x).arg(y)));
    const double depth = table->item(r, 3)->text().toDouble();
    QVERIFY2(depth > 0.2 && depth < 1.5, qPrintable(table->item(r, 3)->text()));
    QCOMPARE(markers[static_cast<std::size_t>(r)].number, r + 1);
    // The coordinates were read back from the text of the cells, so the comparison leaves room for
    // rounding.
    QVERIFY(std::abs(markers[static_cast<std::size_t>(r)].place.x() - x) < 0.01);
    QVERIFY(std::abs(markers[static_cast<std::size_t>(r)].place.y() - y) < 0.01);
  }
}

void TargetsTest::rowShowsTheGroundAroundItsTarget() {
  ShowMode(ArrangeMode::Enc);
  map_->show();
  QVERIFY(QTest::qWaitForWindowExposed(map_));
  QTableWidget* table = dock_->Table();
  QVERIFY(table->rowCount() >= 2);
  // Taken before the first click, as the measure for how far each click zooms in.
  const MetresRect whole = map_->Map()->View().VisibleMetres();
  for (int r = table->rowCount() - 1; r >= 0; --r) {
    // visualItemRect gives viewport coordinates, so the click has to go to the viewport and not to
    // the table itself.
    const QRect cell = table->visualItemRect(table->item(r, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    const double x = table->item(r, 1)->text().toDouble();
    const double y = table->item(r, 2)->text().toDouble();
    const MetresRect seen = map_->Map()->View().VisibleMetres();
    const QString where = QStringLiteral("row %1: %2..%3, %4..%5")
                              .arg(r + 1)
                              .arg(seen.westM)
                              .arg(seen.eastM)
                              .arg(seen.southM)
                              .arg(seen.northM);
    QVERIFY2(seen.westM < x && x < seen.eastM && seen.southM < y && y < seen.northM,
             qPrintable(where));
    // Being in view is not enough: the target must be in the middle of the map, to within 5 cm.
    QVERIFY2(std::abs(seen.CentreXM() - x) < 0.05 && std::abs(seen.CentreYM() - y) < 0.05,
             qPrintable(where));
    // A few metres of ground, not the whole field.
    QVERIFY2(std::min(seen.WidthM(), seen.HeightM()) <= kTargetViewSpanM + 0.01 &&
                 seen.WidthM() < whole.WidthM() / 2,
             qPrintable(where));
  }
}

void TargetsTest::exportWritesTheConvertersDigList() {
  const QDir dir(dir_.path());
  fake_->targetAnswers << dir.filePath("window_targets.csv");
  QTest::mouseClick(dock_->ExportButton(), Qt::LeftButton);
  QCOMPARE(fake_->proposedTargets.size(), 1);
  QVERIFY2(fake_->proposedTargets[0].endsWith(QStringLiteral("field_targets.csv")),
           qPrintable(fake_->proposedTargets[0]));

  const QByteArray written = ReadBytes(dir.filePath("window_targets.csv"));
  // trimmed() takes off the final line break, so split gives no empty last line and the count
  // below is the heading plus one line per target.
  const QList<QByteArray> lines = written.trimmed().split('\n');
  QCOMPARE(lines[0], QByteArray("id,mode,x,y,lon,lat,depth,moment,fit,amplitude,sigma_x,sigma_y,"
                                "sigma_depth"));
  // The file holds the targets of both modes, whichever the map shows, so the rows of all lists
  // are added up.
  std::size_t targets = 0;
  for (const ModeTargets& list : dock_->Found()->lists) targets += list.rows.size();
  QCOMPARE(static_cast<std::size_t>(lines.size() - 1), targets);
  QCOMPARE(dock_->SummaryLabel()->text(), QStringLiteral("%1 targets written to %2")
                                              .arg(targets)
                                              .arg(dir.filePath("window_targets.csv")));

  // The converter's dig list of the same folder, byte for byte.
  QProcess converter;
  // The same folder, variant and combined name as in the window, so that any difference in the
  // bytes comes from the search or the writing.
  converter.start(QStringLiteral(ZELVANE_CONVERTER),
                  {"--variant", "gradiometer", "--folder", dir.filePath("logs"), "--combined",
                   "field", "--output-dir", dir.filePath("converted"), "--targets",
                   dir.filePath("converter_targets.csv")});
  QVERIFY(converter.waitForFinished(120000));
  QCOMPARE(converter.exitCode(), 0);
  QCOMPARE(written, ReadBytes(dir.filePath("converter_targets.csv")));

  // Cancelled: nothing asked is written.
  QTest::mouseClick(dock_->ExportButton(), Qt::LeftButton);
  // No answer was queued for this second click, so the dialog counts as cancelled; the second
  // proposal shows that it was asked all the same.
  QCOMPARE(fake_->proposedTargets.size(), 2);
}

void TargetsTest::cancelDropsTheSearch() {
  // A search that goes on until it is cancelled, after a list was found.
  MapWindow map(form_->Session());
  // Read by the job through a reference, so one dock can run a search that ends at once and later
  // one that does not.
  bool endless = false;
  const FoundTargets earlier{
      {{ArrangeMode::Enc, {TargetRow{.id = 1, .x = 2.5, .y = 4.0, .lon = {}, .lat = {}}}}},
      "encoder 1 target"};
  // The dock gets a factory that makes a job for each search. The job refers to locals of this
  // test, which are declared before the dock and so outlive it.
  TargetDock dock(
      map,
      [&]() -> TargetDock::Job {
        return [&](const TargetProgress& progress) {
          if (!endless) return earlier;
          // Ten seconds at most, should the Cancel never come.
          for (int i = 0; i < 2000; ++i) {
            // The loop never asks whether it was cancelled; reporting progress is its one contact
            // with the dock while it runs.
            progress("log " + std::to_string(i));
            QThread::msleep(5);
          }
          return FoundTargets{};
        };
      },
      [] { return QString(); });
  QSignalSpy ended(&dock, &TargetDock::searchEnded);
  dock.FindTargets();
  QCOMPARE(dock.SummaryLabel()->text(), QStringLiteral("encoder 1 target"));

  int cancels = 0;
  // FindTargets blocks, so the click on Cancel must come from a timer that fires while the
  // progress dialog is up.
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = map.findChild<QProgressDialog*>(QStringLiteral("JobProgressDialog"));
    // The dialog may exist before it is shown, so the poll waits until it is visible; the counter
    // keeps later ticks from clicking again.
    if (dialog != nullptr && dialog->isVisible() && cancels == 0) {
      ++cancels;
      QPushButton* cancel = dialog->findChild<QPushButton*>();
      QVERIFY(cancel != nullptr);
      QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
      cancel->click();
    }
  });
  poll.start();
  // Set only now: the first search had to finish and leave a list for the cancelled one to
  // preserve.
  endless = true;
  dock.FindTargets();
  poll.stop();
  QCOMPARE(cancels, 1);
  // A cancelled search emits searchEnded too, so whoever waits for the signal is not left hanging.
  QCOMPARE(ended.size(), 2);
  QCOMPARE(dock.SummaryLabel()->text(), QStringLiteral("Find targets was cancelled."));
  // The list found before stays, and can still be exported.
  QVERIFY(dock.Found().has_value());
  QCOMPARE(dock.Found()->summary, earlier.summary);
  QVERIFY(dock.ExportButton()->isEnabled());
}

void TargetsTest::newArrangementDropsTheList() {
  ShowMode(ArrangeMode::Enc);
  // The list left by the search in initTestCase; without it the checks below would pass on a dock
  // that never had one.
  QVERIFY(dock_->Table()->rowCount() > 0);
  form_->Button3Click();  // ARRANGE TO ENC of the loaded log
  QVERIFY(!dock_->Found().has_value());
  QCOMPARE(dock_->Table()->rowCount(), 0);
  QVERIFY(map_->Map()->Targets().empty());
  QVERIFY(!dock_->ExportButton()->isEnabled());
  QCOMPARE(dock_->SummaryLabel()->text(),
           QStringLiteral("The tables were arranged again: find the targets anew."));
}

void TargetsTest::loadedLogGivesTheConvertersList() {
  // Without a folder run the list is that of the loaded log's tables, replayed as placed.
  const QDir dir(dir_.path());
  const QString log = dir.filePath("logs/line_06.csv");
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::Gradiometer, &fake);
  OpenThroughDialog(*form, *fake, log);
  form->Button2Click();
  form->Button3Click();
  form->MapClick();
  MapWindow* map = form->Map();
  QVERIFY(map != nullptr);
  auto* dock = map->findChild<TargetDock*>();
  QVERIFY(dock != nullptr);
  QSignalSpy ended(dock, &TargetDock::searchEnded);
  QTest::mouseClick(dock->FindButton(), Qt::LeftButton);
  // No wait here: for a single log the search has ended by the time the click returns.
  QCOMPARE(ended.size(), 1);
  QVERIFY(dock->Found().has_value());
  QCOMPARE(dock->Found()->lists.size(), std::size_t{2});
  QCOMPARE(QString::fromStdString(dock->Found()->summary),
           QStringLiteral("GPS 3 targets (EPSG:32637), encoder 3 targets (encoder frame)"));
  fake->targetAnswers << dir.filePath("log_targets.csv");
  QTest::mouseClick(dock->ExportButton(), Qt::LeftButton);
  QVERIFY2(fake->proposedTargets.value(0).endsWith(QStringLiteral("line_06_targets.csv")),
           qPrintable(fake->proposedTargets.value(0)));

  QProcess converter;
  // The log is given by itself, without --folder, to match a window that made no folder run.
  converter.start(QStringLiteral(ZELVANE_CONVERTER),
                  {"--variant", "gradiometer", "--output-dir", dir.filePath("converted_log"),
                   "--targets", dir.filePath("converter_log_targets.csv"), log});
  QVERIFY(converter.waitForFinished(120000));
  QCOMPARE(converter.exitCode(), 0);
  const QByteArray written = ReadBytes(dir.filePath("log_targets.csv"));
  // Heading, three GPS targets and three encoder targets, each line ended by a line break: 1 + 3 +
  // 3 = 7.
  QCOMPARE(written.count('\n'), 7);
  QCOMPARE(written, ReadBytes(dir.filePath("converter_log_targets.csv")));
}

QTEST_MAIN(TargetsTest)
#include "gui_targets_test.moc"
