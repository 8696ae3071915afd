// Field processing in the window: the settings reach the arrangements, refused values get the
// converter's messages, ESTIMATE finds a known lag in a survey folder (or says there is none),
// and the REPORT view shows what the converter's --report writes.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GuiTestSupport.h"
#include "LogText.h"
#include "SyntheticSurvey.h"
#include "shell/window/BesidePlacement.h"
#include "shell/window/ProcessingDialog.h"
#include "shell/window/ReportWindow.h"
#include "shell/window/map/MapWindow.h"

using namespace zelvane;
using namespace zelvane::test;

namespace {

// Drives the main form, its dialogs and tool windows as a user would, on small logs written into
// temporary folders. Logs are built so that the right answer is known beforehand: one spike, lost
// readings, a known lag, or a slope per pass. Answers for the file dialogs are queued in a fake
// before the click that asks for them, and the fake collects the messages shown. Results are read
// from the point tables, the saved files, the status line and the report, and several tests run
// the converter program with the matching options and compare its output with the window's.
constexpr auto k3C = ConverterVariant::ThreeComponent;

QString WriteText(const QDir& folder, const QString& name, const std::string& text) {
  const QString path = folder.filePath(name);
  QFile file(path);
  // Opened without the Text flag, so the CR LF ends built into the logs reach the disk unchanged
  // on every platform.
  if (file.open(QIODevice::WriteOnly)) file.write(text.data(), static_cast<qint64>(text.size()));
  return path;
}

// A log of `samples` lines whose sensor-1 readings (Hx, Hy and Hz) are `sensor1(i)`; every other
// reading is 48000 and the counts step by 60. The last line is never placed.
std::string LogWithSensor1(int samples, const std::function<std::string(int)>& sensor1) {
  using namespace zelvane::testing;
  std::vector<std::string> lines;
  for (int i = 0; i < samples; ++i) {
    // 36 readings are three components for each of 12 sensors, sensor by sensor, so the first
    // three belong to sensor 1.
    std::vector<std::string> readings(36, "48000");
    readings[0] = readings[1] = readings[2] = sensor1(i);
    // Integer division holds the coordinates for four samples at a time: samples 0 to 3 have
    // 5530.1000 and samples 4 to 7 have 5530.1001. The count rises with every sample and is 600 at
    // sample 10.
    lines.push_back(DataLineCells("5530." + std::to_string(1000 + i / 4),
                                  "3712." + std::to_string(2000 + i / 4), std::to_string(60 * i),
                                  readings));
  }
  // The first value is the profile number and the last is "1" only for a survey driven both ways.
  // With 2.5 per count, the count of 600 at sample 10 comes out as 1.5 in the point files.
  return LogText(k3C, RunValuesLine("3", "2.5", "0"), lines, "\r\n");
}

// A quiet background (47999, 48000, 48001 in turn) with one spike of 60000 at sample 10.
std::string SpikedLog() {
  // Without the spike, sample 10 would read 47999 + 10 % 3 = 48000, the same value the median puts
  // back.
  return LogWithSensor1(30, [](int i) { return std::to_string(i == 10 ? 60000 : 47999 + i % 3); });
}

// One pass of a survey driven up (even profiles, counts rising) and back (odd profiles) when
// `reversive`, else always up; the reading at each sample is the field where the cart was `lag`
// samples before, in every sensor's Hz (the vertical field reads alike both ways).
std::string SurveyPass(int profile, bool reversive, double lag) {
  using namespace zelvane::testing;
  // 400 samples of 10 counts run from 0 to 3990, so the three bumps at 1500, 2600 and 3300 lie
  // well inside the pass.
  constexpr int kSamples = 400;
  constexpr double kCountsPerSample = 10;
  // The bumps differ in width, height and sign, so a pass can match its neighbour at one shift
  // only.
  const auto bump = [](double x, double at, double width, double height) {
    return height * std::exp(-((x - at) / width) * ((x - at) / width));
  };
  const auto field = [&](double count) {
    return bump(count, 1500, 60, 400) + bump(count, 2600, 120, -250) + bump(count, 3300, 40, 150);
  };
  const bool up = !reversive || profile % 2 == 0;
  std::vector<std::string> lines;
  for (int i = 0; i < kSamples; ++i) {
    // A pass driven back begins at the far end: its sample 0 has the count 3990 and its last
    // sample the count 0.
    const double at = up ? i * kCountsPerSample : (kSamples - 1 - i) * kCountsPerSample;
    const double step = up ? kCountsPerSample : -kCountsPerSample;
    // The lag moves the picture with the direction of travel. With a lag of 3 the bump at 1500
    // appears at 1530 on the way up and at 1470 on the way back, 60 counts apart, which is twice
    // the lag. That difference between opposite passes is what an estimate can find.
    const long reading = std::lround(48000 + field(at - lag * step));
    std::vector<std::string> readings(36, "2000");
    // Index 3k + 2 is the Hz of sensor k + 1; Hx and Hy stay at a flat 2000 and hold no trace of
    // the lag.
    for (int k = 0; k < 12; ++k) readings[3 * k + 2] = std::to_string(reading);
    // The coordinates never change, so only the counts tell where a reading was taken.
    lines.push_back(
        DataLineCells("5530.0000", "3712.0000", std::to_string(std::lround(at)), readings));
  }
  return LogText(k3C, RunValuesLine(std::to_string(profile), "1", reversive ? "1" : "0"), lines,
                 "\r\n");
}

// Writes profiles 0 to 5 into line_0.csv to line_5.csv; with `reversive` three run up and three
// back, so each neighbouring pair runs opposite ways.
void WriteSurvey(const QDir& folder, bool reversive, double lag) {
  for (int p = 0; p < 6; ++p)
    WriteText(folder, QStringLiteral("line_%1.csv").arg(p), SurveyPass(p, reversive, lag));
}

// The estimate runs on after the click returns, so this keeps the event loop turning until it
// ends. On a timeout the failure is recorded but only this helper is left, and the caller goes on
// to its own checks.
void WaitForEstimate(TForm1& form) { QTRY_VERIFY_WITH_TIMEOUT(!form.EstimateRunning(), 60000); }

// Lines of a file, CR LF ends dropped.
QList<QByteArray> Lines(const QString& path) {
  // Text that ends in a line break leaves an empty last element. Callers index with value(), which
  // gives an empty array past the end, so a short file fails the comparison instead of stopping
  // the program.
  QList<QByteArray> lines = ReadBytes(path).split('\n');
  for (QByteArray& line : lines) line.replace("\r", "");
  return lines;
}

nlohmann::json ReadJson(const QString& path) {
  // With exceptions turned off, text that is not JSON gives a discarded value, which the callers
  // look for with is_discarded().
  return nlohmann::json::parse(ReadBytes(path).toStdString(), nullptr, false);
}

}  // namespace

class ProcessingTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test and catches a busy cursor that the test before it left set.
  void init() { QVERIFY(QApplication::overrideCursor() == nullptr); }
  void settingsReachTheArrangements();
  void refusedValuesNameTheWindowsFields();
  void changedSettingsArrangeTheTablesAgain();
  void statusTellsWhatTheProcessingDid();
  void estimateFillsTheLagAndTheMapRedraws();
  void noEstimateLeavesTheLag();
  void estimateShowsEachPairAsTheConverter();
  void reportViewShowsTheRepairs();
  void savedReportIsTheConvertersReport();
  void folderRunReportIsTheConvertersReport();
  void headingCorrectionReachesTheProcessing();
  void aLinePerPassWithoutLevels();
  void controlsBesideTheStandardOnes();
  void toolWindowsOpenWithinTheScreen();
  void besidePositionsOnTheScreen();
  void settingsNeverCoverTheStandardControls();
};

void ProcessingTest::settingsReachTheArrangements() {
  const struct Case {
    const char* name;
    bool despike;
    bool levels;
    const char* lag;
    bool keepReport;
    QByteArray spikeLine;  // line of sensor 1 at sample 10 in ENC_HX_spiked.txt
  } cases[] = {
      {"all off", false, false, "", false, "0;1.5;60000;"},
      {"despiked", true, false, "", false, "0;1.5;48000;"},
      // Levels: the spike pulls the mean up to 48413.8 (48413 as the encoder level truncates
      // it); replaced by the median 48000, it is gone from the level too (47999.97: 47999).
      {"levelled", false, true, "", false, "0;1.5;11587;"},
      {"despiked and levelled", true, true, "", false, "0;1.5;1;"},
      // A report alone changes no byte.
      {"report kept", false, true, "", true, "0;1.5;11587;"},
      // A reading belongs to the position one sample earlier: sample 10 at the count of 9.
      {"lag of one sample", false, false, "1", false, "0;1.35;60000;"},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString log = WriteText(folder, QStringLiteral("spiked.csv"), SpikedLog());
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(k3C, &fake);
    // The window takes its settings from three places: this box for levels, the settings for
    // despiking and the report, and the LAG field for the lag.
    form->ArrSignalsCheckBox->setChecked(c.levels);
    ProcessingOptions options;
    if (c.despike) options.despike = DespikeSettings{};
    form->SetProcessingSettings(options, c.keepReport);
    // setText() does not send editingFinished, so the lag must be picked up from the field by the
    // actions that follow.
    form->LagEdit->setText(QString::fromLatin1(c.lag));
    OpenThroughDialog(*form, *fake, log);
    // Both arrangements are made before the point files are saved, since the files hold what the
    // tables contain at that moment.
    form->Button2Click();
    form->Button3Click();
    form->Button4Click();
    form->Button5Click();
    QVERIFY2(fake->messages.isEmpty(), c.name);
    // Sample 10 of sensor 1 is at index 1 + 10 * 12 = 121. With a lag of one, sample 0 has no
    // earlier position and its 12 lines are missing, so the same reading moves up to index 109.
    // Its position is then that of sample 9: 540 counts times 2.5 gives 1.35 instead of 1.5.
    const QList<QByteArray> lines = Lines(folder.filePath("ENC_HX_spiked.txt"));
    // Caption line, then 12 readings per sample; sensor 1 first.
    QCOMPARE(lines.value(1 + 10 * 12 - (c.lag[0] ? 12 : 0)), c.spikeLine);
    // The case that only keeps a report passes this condition too, which is how it is shown to
    // leave the files alone.
    if (!c.despike && !c.lag[0]) {
      // Every processing step off: the standard bytes of both arrangements.
      ArrangeOptions standard;
      standard.levelSignals = c.levels;
      for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
        const std::vector<QByteArray> expected = ExpectedPointFiles(k3C, log, mode, standard);
        // The comparison used as the index below gives 0 for GPS and 1 for the encoder, so the
        // rows must stay in this order.
        const char* prefixes[2][3] = {{"GPS_HX_", "GPS_HY_", "GPS_HZ_"},
                                      {"ENC_HX_", "ENC_HY_", "ENC_HZ_"}};
        for (int t = 0; t < 3; ++t)
          QCOMPARE(ReadBytes(folder.filePath(
                       QString::fromLatin1(prefixes[mode == ArrangeMode::Enc][t]) + "spiked.txt")),
                   expected[t]);
      }
    }
    // Levelling alone makes no report; despiking, a lag or an explicit wish to keep one does.
    QCOMPARE(form->LastReport() != nullptr, c.despike || c.lag[0] || c.keepReport);
  }
}

void ProcessingTest::refusedValuesNameTheWindowsFields() {
  const struct Case {
    const char* name;
    const char* window;
    const char* threshold;
    int method;  // 0 mean, 1 median, 2 trimmed
    const char* percent;
    QString message;
  } cases[] = {
      {"even window", "8", "4", 0, "10",
       "Replace spikes: the window must be an odd number of samples, 3 or more (got '8')"},
      {"window of one", "1", "4", 0, "10",
       "Replace spikes: the window must be an odd number of samples, 3 or more (got '1')"},
      {"negative threshold", "7", "-1", 0, "10",
       "Replace spikes: the threshold must be a positive number of MADs (got '-1')"},
      {"trimmed beyond half", "7", "4", 2, "60", "Cut from each end (%): from 0 to 50 (got '60')"},
      {"trimmed not a number", "7", "4", 2, "ten",
       "Cut from each end (%): from 0 to 50 (got 'ten')"},
  };
  for (const Case& c : cases) {
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(k3C, &fake);
    ProcessingDialog* dialog = form->ProcessingSettingsDialog();
    dialog->DespikeBox->setChecked(true);
    dialog->DespikeWindowEdit->setText(QString::fromLatin1(c.window));
    dialog->DespikeThresholdEdit->setText(QString::fromLatin1(c.threshold));
    dialog->LevelMethodBox->setCurrentIndex(c.method);
    dialog->TrimmedPercentEdit->setText(QString::fromLatin1(c.percent));
    QVERIFY2(!dialog->Apply(), c.name);
    QCOMPARE(fake->messages, QStringList{c.message});
    // In the two trimmed cases the despike fields were good and the box was ticked, yet nothing
    // may be stored: Apply() takes over all the settings or none.
    QVERIFY2(!form->ProcessingSettings().despike, c.name);  // nothing applied
  }

  // The LAG field: its own name in the message, and the lag in force back in the field.
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(k3C, &fake);
  form->LagEdit->setText(QStringLiteral("2.5"));
  QVERIFY(form->ApplyLagField());
  QCOMPARE(form->ProcessingSettings().lag, std::optional<double>(2.5));
  // A word, a decimal comma and an infinite value are each refused. "inf" is the subtle one, since
  // number parsers commonly accept it.
  for (const char* text : {"soon", "1,5", "inf"}) {
    form->LagEdit->setText(QString::fromLatin1(text));
    QVERIFY(!form->ApplyLagField());
    // takeLast() also removes the message, so each text is checked against its own.
    QCOMPARE(fake->messages.takeLast(),
             QStringLiteral("LAG takes a number of samples or 'auto' (got '%1')").arg(text));
    // The field is put back to the lag in force, so what it shows and what is applied never differ
    // after a refusal.
    QCOMPARE(form->LagEdit->text(), QStringLiteral("2.5"));
    QCOMPARE(form->ProcessingSettings().lag, std::optional<double>(2.5));
  }
}

void ProcessingTest::changedSettingsArrangeTheTablesAgain() {
  QTemporaryDir dir;
  const QDir folder(dir.path());
  const QString log = WriteText(folder, QStringLiteral("spiked.csv"), SpikedLog());
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(k3C, &fake);
  OpenThroughDialog(*form, *fake, log);
  form->Button2Click();
  form->Button3Click();
  // Sensor 1 at sample 10 in both arrangements: row 121 of the Hx tables.
  const auto spikeValues = [&form] {
    return std::pair(form->Session().gps.Value(0, 121), form->Session().enc.Value(0, 121));
  };
  QCOMPARE(spikeValues(), std::pair(60000, 60000));

  ProcessingDialog* dialog = form->ProcessingSettingsDialog();
  dialog->DespikeBox->setChecked(true);
  // No arrange button is clicked after this: applying the settings must by itself redo both
  // arrangements.
  QVERIFY(dialog->Apply());
  // Samples 7 to 13 read 48000, 48001, 47999, 60000, 48001, 47999 and 48000. Their median is 48000
  // and the median deviation from it is 1, so the spike, 12000 away, is far beyond 4 MADs.
  QCOMPARE(spikeValues(), std::pair(48000, 48000));
  QCOMPARE(form->StatusText(), QStringLiteral("Processing settings applied; field processing: "
                                              "despiked (7 samples, 4 MADs)"));
  dialog->AllOff();
  QVERIFY(dialog->Apply());
  // The spike comes back, so despiking must not have overwritten the loaded reading.
  QCOMPARE(spikeValues(), std::pair(60000, 60000));

  // A lag typed into the LAG field: taken when the field is left, and the tables follow.
  form->LagEdit->setText(QStringLiteral("2"));
  // Setting the text from code does not count as editing, so the signal for leaving the field is
  // sent by hand.
  emit form->LagEdit->editingFinished();
  // Of the 30 samples the last is never placed, which leaves 29. A lag of 2 also drops the first
  // two, which have no earlier position: 27 * 12 = 324 readings.
  QCOMPARE(form->Session().enc.PlacedCount(), std::size_t{(29 - 2) * 12});
  QCOMPARE(form->Session().gps.PlacedCount(), std::size_t{(29 - 2) * 12});
  form->LagEdit->setText(QStringLiteral("0"));
  emit form->LagEdit->editingFinished();
  QCOMPARE(form->LagEdit->text(), QString());  // no shift
  QCOMPARE(form->Session().enc.PlacedCount(), std::size_t{29 * 12});
  QVERIFY(fake->messages.isEmpty());
}

void ProcessingTest::statusTellsWhatTheProcessingDid() {
  const struct Case {
    const char* name;
    const char* lag;
    int despikeWindow;  // 0: off
    bool folderRun;     // of the reversive survey, else an arrangement of the spiked log
    // Lags from 2.5 up to 3.49 are accepted for the true 3. The single-log cases expect 29 * 12 =
    // 348 readings, which means that nothing was shifted. A window of 501 samples exceeds the 400
    // lines of each of the six logs, and six warnings are expected.
    QString status;     // a regular expression over the whole status line
  } cases[] = {
      {"lag longer than the log", "50", 0, false,
       "spiked\\.csv: encoder arrangement placed 348 readings; field processing: lag 50 "
       "samples; the lag of 50 samples is longer than the log \\(29 samples\\): placed "
       "unshifted"},
      {"no estimate from one log", "auto", 0, false,
       "spiked\\.csv: encoder arrangement placed 348 readings; field processing: no lag "
       "estimate \\(a single pass: no opposite passes to compare\\)"},
      {"estimated over a folder run", "auto", 0, true,
       ".*; field processing: lag (2\\.[5-9][0-9]?|3|3\\.[0-4][0-9]?) samples, estimated"
       "; coverage: GPS [0-9.]+ % \\([^)]+\\), encoder [0-9.]+ % \\([^)]+\\)"
       "(; EXPORT offers the whole run \\(6 logs\\) as a GeoPackage and grids)?"},
      {"warnings of a folder run", "", 501, true,
       ".*; field processing: despiked \\(501 samples, 4 MADs\\); 6 warnings in the REPORT"
       "; coverage: GPS [0-9.]+ % \\([^)]+\\), encoder [0-9.]+ % \\([^)]+\\)"
       "(; EXPORT offers the whole run \\(6 logs\\) as a GeoPackage and grids)?"},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    WriteSurvey(folder, /*reversive=*/true, /*lag=*/3);
    // The single log lies apart from the survey's folder.
    QVERIFY(QDir().mkpath(folder.filePath("single")));
    const QString log =
        WriteText(QDir(folder.filePath("single")), QStringLiteral("spiked.csv"), SpikedLog());
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(k3C, &fake);
    ProcessingOptions options;
    // The lag is not part of these options; it goes in through the LAG field below, as a user
    // would type it.
    if (c.despikeWindow) options.despike = DespikeSettings{c.despikeWindow, 4};
    form->SetProcessingSettings(options, false);
    form->LagEdit->setText(QString::fromLatin1(c.lag));
    if (c.folderRun) {
      OpenThroughDialog(*form, *fake, folder.filePath("line_0.csv"));
      QVERIFY(QDir().mkpath(folder.filePath("out")));
      // The answer is queued before the click, because the run asks for its output name at once.
      // The output folder is apart from the logs.
      fake->saveAnswers << folder.filePath("out/all");
      form->Button6Click();
    } else {
      OpenThroughDialog(*form, *fake, log);
      form->Button3Click();
    }
    // Anchoring makes the pattern cover the whole line, so an unexpected addition to the status
    // fails as well.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(c.status))
                 .match(form->StatusText())
                 .hasMatch(),
             qPrintable(QString::fromLatin1(c.name) + ": " + form->StatusText()));
  }
}

void ProcessingTest::estimateFillsTheLagAndTheMapRedraws() {
  QTemporaryDir dir;
  const QDir folder(dir.path());
  WriteSurvey(folder, /*reversive=*/true, /*lag=*/3);
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(k3C, &fake);
  OpenThroughDialog(*form, *fake, folder.filePath("line_1.csv"));
  form->Button3Click();
  // 400 lines less the last one, with no lag yet: 4788 readings to compare with after the
  // estimate.
  QCOMPARE(form->Session().enc.PlacedCount(), std::size_t{399 * 12});
  form->MapClick();
  MapWindow* map = form->Map();
  QVERIFY(map != nullptr);
  // The map must finish its first drawing before the spy is attached, or that drawing could be
  // taken for the redraw expected later.
  QTRY_VERIFY_WITH_TIMEOUT(!map->Building(), 30000);
  QSignalSpy redrawn(map, &MapWindow::dataShown);

  fake->folderAnswers << dir.path();
  form->EstimateClick();
  // The click only starts the work; the result is there once the wait below is over.
  QVERIFY(form->EstimateRunning());
  QCOMPARE(fake->folderStarts, QStringList{dir.path()});  // the open log's folder first
  WaitForEstimate(*form);
  QVERIFY2(fake->messages.isEmpty(), qPrintable(fake->messages.join('\n')));
  bool number = false;
  const double lag = form->LagEdit->text().toDouble(&number);
  QVERIFY2(number, qPrintable(form->LagEdit->text()));
  // Half a sample is the tolerance. The checks after this use the lag found, not the 3 built into
  // the logs.
  QVERIFY2(std::fabs(lag - 3) <= 0.5, qPrintable(form->LagEdit->text()));
  QVERIFY2(form->StatusText().startsWith(QStringLiteral("ESTIMATE: lag ")) &&
               form->StatusText().contains(QStringLiteral(" pairs of opposite passes in 6 logs")),
           qPrintable(form->StatusText()));
  QVERIFY2(form->StatusText().contains(QRegularExpression(
               QStringLiteral("correlation (0\\.9[0-9]|1\\.00) \\(sharpness 0\\.[0-9][0-9]\\)"))),
           qPrintable(form->StatusText()));

  // The encoder tables were arranged again with the lag: the first samples have no earlier
  // position and are left out, and the open map was drawn anew.
  const std::size_t leftOut = static_cast<std::size_t>(std::ceil(lag)) * 12;
  QCOMPARE(form->Session().enc.PlacedCount(), std::size_t{399 * 12} - leftOut);
  QTRY_VERIFY_WITH_TIMEOUT(redrawn.count() >= 1, 30000);
  // The report holds the same number as the field, so the estimate was stored as it is shown.
  QCOMPARE(form->LastReport()->lagEstimated, std::optional<double>(lag));
  // Every pair of the six logs' neighbours was judged, and the REPORT lists each.
  QVERIFY2(form->StatusText().contains(
               QStringLiteral("in 6 logs (5 judged; each in the tooltip of this line)")),
           qPrintable(form->StatusText()));
  // Six profiles in a row have five neighbouring pairs, starting with profiles 0 and 1.
  QCOMPARE(form->LastReport()->lagPairList.size(), std::size_t{5});
  QCOMPARE(form->LastReport()->lagPairList.front().earlierProfile, 0);

  // A second ESTIMATE starts where the first one read.
  form->EstimateClick();
  QCOMPARE(fake->folderStarts.last(), dir.path());
}

void ProcessingTest::estimateShowsEachPairAsTheConverter() {
  // A survey of ten profiles driven up and back with a lag of 3 samples: the window finds it
  // within a quarter sample, and shows each pair of opposite passes behind it as the
  // converter's --lag auto tells them, the correlation in the same figures.
  QTemporaryDir dir;
  const QDir folder(dir.path());
  QVERIFY(folder.mkpath(QStringLiteral("logs")));
  const QDir logs(folder.filePath(QStringLiteral("logs")));
  zelvane::testing::SurveyLayout layout;
  layout.lag = 3;
  // The number is padded to two digits, so sorting the names gives the order of the profiles
  // however many digits a number has.
  for (int p = 0; p < layout.profiles; ++p)
    WriteText(logs, QStringLiteral("line_%1.csv").arg(p, 2, 10, QLatin1Char('0')),
              zelvane::testing::SurveyLog(layout, p));

  FakeDialogs* fake = nullptr;
  auto form = MakeForm(k3C, &fake);
  fake->folderAnswers << logs.path();
  form->EstimateClick();
  WaitForEstimate(*form);
  bool number = false;
  const double lag = form->LagEdit->text().toDouble(&number);
  QVERIFY2(number && std::fabs(lag - 3) <= 0.25, qPrintable(form->LagEdit->text()));

  // The status line's tooltip: the line itself, then one line per pair of neighbours.
  const QStringList tip = form->Bars().StatusLabel()->toolTip().split(QLatin1Char('\n'));
  // Ten profiles make nine pairs, so the tooltip has ten lines with the status line on top.
  QCOMPARE(tip.size(), 1 + layout.profiles - 1);
  QCOMPARE(tip[0], form->StatusText());
  for (int p = 0; p + 1 < layout.profiles; ++p)
    QVERIFY2(tip[p + 1].startsWith(QStringLiteral("profiles %1/%2: lag ").arg(p).arg(p + 1)),
             qPrintable(tip[p + 1]));

  // The real converter runs on the same folder, so its texts are the reference and none of the
  // figures are written into this test.
  QProcess converter;
  converter.start(QStringLiteral(ZELVANE_CONVERTER),
                  {"--variant", "3c", "--lag", "auto", "--folder", logs.path(), "--combined", "run",
                   "--output-dir", folder.filePath("out")});
  QVERIFY(converter.waitForFinished(60000));
  QCOMPARE(converter.exitCode(), 0);
  // The converter tells about the estimate on its error output, so that is the stream to read.
  const QStringList told =
      QString::fromUtf8(converter.readAllStandardError()).split(QLatin1Char('\n'));
  QStringList pairs;
  QString correlation;
  // Captures the correlation as text up to the comma, since the window must show the same digits
  // and not just a nearly equal number.
  const QRegularExpression estimated(QStringLiteral("^lag estimated: .*\\(correlation ([^,]+),"));
  for (const QString& line : told) {
    // The pair lines are indented by two blanks; mid(2) removes them so that the rest equals the
    // tooltip line.
    if (line.startsWith(QStringLiteral("  profiles "))) pairs << line.mid(2);
    const QRegularExpressionMatch match = estimated.match(line);
    if (match.hasMatch()) correlation = match.captured(1);
  }
  // Compares text, number and order of the pairs in one step.
  QCOMPARE(pairs, tip.mid(1));
  QVERIFY2(!correlation.isEmpty(), qPrintable(told.join('|')));
  QVERIFY2(form->StatusText().contains(QStringLiteral("correlation ") + correlation +
                                       QStringLiteral(" (sharpness ")),
           qPrintable(correlation + " | " + form->StatusText()));
}

void ProcessingTest::noEstimateLeavesTheLag() {
  const struct Case {
    const char* name;
    int logs;  // written one way only
    QString says;
  } cases[] = {
      {"one direction", 6, "every pass runs the same way"},
      {"a single pass", 1, "a single pass"},
      {"no logs", 0, "no survey logs (*.csv) in "},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // All passes run up, so the lag of 3 shifts every one the same way and the logs match without
    // any shift between them. In the last case nothing is written and the folder stays empty.
    for (int p = 0; p < c.logs; ++p)
      WriteText(folder, QStringLiteral("line_%1.csv").arg(p), SurveyPass(p, false, 3));
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(k3C, &fake);
    // A lag is put in force first, so the test can tell "left alone" from "cleared".
    form->LagEdit->setText(QStringLiteral("1.5"));
    QVERIFY(form->ApplyLagField());
    fake->folderAnswers << dir.path();
    form->EstimateClick();
    WaitForEstimate(*form);
    QCOMPARE(form->LagEdit->text(), QStringLiteral("1.5"));
    QCOMPARE(form->ProcessingSettings().lag, std::optional<double>(1.5));
    QVERIFY2(form->StatusText().startsWith(QStringLiteral("ESTIMATE: no estimate: ")) &&
                 form->StatusText().contains(c.says) &&
                 form->StatusText().endsWith(QStringLiteral("The LAG field is left as it was.")),
             qPrintable(form->StatusText()));
    // The reason is given in one message with exactly the words of the status line.
    QCOMPARE(fake->messages, QStringList{form->StatusText()});
  }
}

void ProcessingTest::reportViewShowsTheRepairs() {
  QTemporaryDir dir;
  const QDir folder(dir.path());
  // Sensor 1 loses samples 3 and 4: the repair copies the next reading into sample 4 and
  // leaves sample 3 at 0 nT (a copy of a 0 mends nothing); sample 8 alone is mended.
  const QString log =
      WriteText(folder, QStringLiteral("gaps.csv"), LogWithSensor1(12, [](int i) {
                  return i == 3 || i == 4 || i == 8 ? std::string("0") : std::to_string(48100 + i);
                }));
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(k3C, &fake);

  // Before any processing: the empty state, nothing to save.
  form->ReportClick();
  // The window is opened once and the pointer kept. The arrangements below must refresh the open
  // view without another ReportClick().
  ReportWindow* view = form->ReportView();
  QVERIFY(view != nullptr && view->isVisible());
  QVERIFY(view->EmptyLabel()->isVisible());
  QVERIFY(view->EmptyLabel()->text().startsWith(QStringLiteral("No report yet.")));
  QVERIFY(!view->SaveButton()->isEnabled());

  form->SetProcessingSettings(ProcessingOptions{}, /*keepReport=*/true);
  OpenThroughDialog(*form, *fake, log);
  form->Button2Click();
  form->Button3Click();
  QVERIFY(!view->EmptyLabel()->isVisible());
  QVERIFY(view->Tree()->isVisible());
  QVERIFY(view->SaveButton()->isEnabled());
  QCOMPARE(view->AboutLabel()->text(), QStringLiteral("Report of gaps.csv"));
  // Each path leads through the tree from a top item down. Twelve samples less the last make 11 *
  // 12 = 132 placed readings. The counts under the log are totals over the sensors, so they equal
  // those of sensor 1, the only one with lost readings.
  const struct Row {
    QStringList path;
    QString value;
  } rows[] = {
      {{"gaps.csv"}, "profile 3, count rising"},
      {{"gaps.csv", "Readings repaired (copied from the next sample)"}, "2"},
      {{"gaps.csv", "Readings left unrepaired (0 nT)"}, "1"},
      {{"gaps.csv", "Spikes replaced"}, "0"},
      {{"gaps.csv", "Lag"}, "none"},
      {{"gaps.csv", "GPS arrangement"}, "132 placed"},
      {{"gaps.csv", "Encoder arrangement"}, "132 placed"},
      {{"gaps.csv", "Coordinate cells densified"}, "8"},
      // Of sensor 1's three copies, two mended a reading; the third copied a 0.
      {{"gaps.csv", "Sensors", "Sensor 1", "Readings repaired"}, "2"},
      {{"gaps.csv", "Sensors", "Sensor 1", "Readings left unrepaired (0 nT)"}, "1"},
      {{"gaps.csv", "Sensors", "Sensor 1", "Gaps"}, "1"},
      {{"gaps.csv", "Sensors", "Sensor 2", "Readings repaired"}, "0"},
      {{"Run", "Options"}, "--variant 3c"},
      {{"Run", "Lag estimate"}, "not asked for"},
  };
  for (const Row& row : rows) {
    const QTreeWidgetItem* item = view->Item(row.path);
    // A missing item is caught here with its path in the message, before its text is read.
    QVERIFY2(item != nullptr, qPrintable(row.path.join(" > ")));
    QCOMPARE(item->text(1), row.value);
  }
  // The sensor table of the log: sensor 1 repaired 2 and left 1 unrepaired.
  QCOMPARE(view->Sensors()->rowCount(), 12);
  // In this table row 0 is sensor 1, column 2 holds the repaired readings and column 3 those left
  // unrepaired. Row 1 shows that a sensor without gaps is not charged with them.
  QCOMPARE(view->Sensors()->item(0, 2)->text(), QStringLiteral("2"));
  QCOMPARE(view->Sensors()->item(0, 3)->text(), QStringLiteral("1"));
  QCOMPARE(view->Sensors()->item(1, 2)->text(), QStringLiteral("0"));
}

void ProcessingTest::savedReportIsTheConvertersReport() {
  QTemporaryDir dir;
  const QDir folder(dir.path());
  const QString log = WriteText(folder, QStringLiteral("spiked.csv"), SpikedLog());
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(k3C, &fake);
  form->ArrSignalsCheckBox->setChecked(true);
  ProcessingDialog* dialog = form->ProcessingSettingsDialog();
  dialog->DespikeBox->setChecked(true);
  dialog->LevelMethodBox->setCurrentIndex(1);  // median
  dialog->SkipUnrepairedBox->setChecked(true);
  QVERIFY(dialog->Apply());
  // Typed but not confirmed: the arrangement must read it from the field, and the 1.5 must then
  // show up among the saved options.
  form->LagEdit->setText(QStringLiteral("1.5"));
  OpenThroughDialog(*form, *fake, log);
  form->Button2Click();
  form->Button3Click();
  form->ReportClick();
  fake->reportAnswers << folder.filePath("window.json");
  // Sends what the report window sends when a save is asked for, so the link from that window to
  // the form is tested too.
  emit form->ReportView()->saveRequested();
  // The proposed name is the log's name with _report.json in place of its extension, in the log's
  // own folder.
  QCOMPARE(fake->proposedReports, QStringList{folder.filePath("spiked_report.json")});
  QCOMPARE(form->StatusText(),
           QStringLiteral("wrote the report into ") + folder.filePath("window.json"));

  QProcess converter;
  // Repeats by options what was set in the window. --despike without values stands for 7 samples
  // and 4 MADs, which the window writes out in full.
  converter.start(QStringLiteral(ZELVANE_CONVERTER),
                  {"--variant", "3c", "--level-signals", "--level", "median", "--despike",
                   "--skip-unrepaired", "--lag", "1.5", "--output-dir", folder.filePath("out"),
                   "--report", folder.filePath("converter.json"), log});
  QVERIFY(converter.waitForFinished(60000));
  QCOMPARE(converter.exitCode(), 0);

  nlohmann::json window = ReadJson(folder.filePath("window.json"));
  nlohmann::json expected = ReadJson(folder.filePath("converter.json"));
  QVERIFY(!window.is_discarded() && !expected.is_discarded());
  // The window records the converter options that repeat its run; the converter its own
  // command line.
  QCOMPARE(QString::fromStdString(window["options"]["arguments"].dump()),
           QStringLiteral("[\"--variant\",\"3c\",\"--level-signals\",\"--level\",\"median\","
                          "\"--despike=7,4\",\"--lag\",\"1.5\",\"--skip-unrepaired\"]"));
  // Only the argument lists may differ, in order and in spelling, so they are removed and the rest
  // must match exactly.
  window["options"].erase("arguments");
  expected["options"].erase("arguments");
  // Objects keep their keys sorted, so equal content gives equal text; the indent puts each value
  // on a line of its own, which makes a mismatch easier to find.
  QCOMPARE(QString::fromStdString(window.dump(1)), QString::fromStdString(expected.dump(1)));
  // Shows that despiking really took place, since two reports without any spike would agree just
  // as well.
  QCOMPARE(window["logs"][0]["sensors"][0]["spikes_replaced"].get<int>(), 1);
}

void ProcessingTest::headingCorrectionReachesTheProcessing() {
  QTemporaryDir dir;
  const QDir folder(dir.path());
  const QString log = WriteText(folder, QStringLiteral("spiked.csv"), SpikedLog());
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(k3C, &fake);
  ProcessingDialog* dialog = form->ProcessingSettingsDialog();
  // The correction must be off unless asked for, as it changes readings.
  QVERIFY(!dialog->HeadingCorrectionBox->isChecked());
  QCOMPARE(dialog->HeadingCorrectionBox->text(),
           QStringLiteral("Remove each sensor's heading-dependent offset,\nfitted over the run"));
  dialog->HeadingCorrectionBox->setChecked(true);
  QVERIFY(dialog->Apply());
  OpenThroughDialog(*form, *fake, log);
  form->Button3Click();
  form->ReportClick();
  fake->reportAnswers << folder.filePath("window.json");
  emit form->ReportView()->saveRequested();
  const nlohmann::json window = ReadJson(folder.filePath("window.json"));
  QVERIFY(!window.is_discarded());
  // The setting is checked twice: as a flag in the report and as the option that would repeat the
  // run.
  QCOMPARE(window["options"]["heading_correction"].get<bool>(), true);
  QCOMPARE(QString::fromStdString(window["options"]["arguments"].dump()),
           QStringLiteral("[\"--variant\",\"3c\",\"--heading-correction\"]"));
  // One log standing on its count: no place passed both ways, nothing taken off.
  QCOMPARE(window["heading_correction"].size(), 1u);
  // The entry is present although nothing could be fitted, so a reader of the report can tell
  // "tried without result" from "not asked for".
  QCOMPARE(window["heading_correction"][0]["fitted"].get<bool>(), false);
}

void ProcessingTest::folderRunReportIsTheConvertersReport() {
  QTemporaryDir dir;
  const QDir folder(dir.path());
  const QDir logs(folder.filePath("logs"));
  QVERIFY(QDir().mkpath(logs.path()) && QDir().mkpath(folder.filePath("out")));
  WriteText(logs, QStringLiteral("a.csv"), SpikedLog());
  // The second log has a dip instead of a peak, at another sample, and a base about 10 nT higher.
  // Levels taken per log would therefore differ, and equal ones point to a level shared by both.
  WriteText(logs, QStringLiteral("b.csv"), LogWithSensor1(30, [](int i) {
              return std::to_string(i == 20 ? 30000 : 48010 + i % 2);
            }));
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(k3C, &fake);
  form->ArrSignalsCheckBox->setChecked(true);
  ProcessingOptions options;
  // Values other than the usual 7 and 4, so that settings lost on the way would show up in the
  // argument list.
  options.despike = DespikeSettings{5, 3};
  options.levelScope = LevelScope::Survey;
  form->SetProcessingSettings(options, false);
  OpenThroughDialog(*form, *fake, logs.filePath("a.csv"));
  // The name given here returns in the report's title as run5.txt and in the proposed file name,
  // which lies beside the run's output and not beside the logs.
  fake->saveAnswers << folder.filePath("out/run5");
  form->Button6Click();
  QVERIFY2(fake->messages.isEmpty(), qPrintable(fake->messages.join('\n')));
  const RunReport* report = form->LastReport();
  QVERIFY(report != nullptr);
  QCOMPARE(report->logs.size(), std::size_t{2});
  QCOMPARE(report->logs[1].log, std::string("b.csv"));
  // The dip is counted like a peak, so despiking looks at the size of a deviation and not at its
  // sign.
  QCOMPARE(report->logs[1].spikes[0], std::size_t{1});
  // One level over both logs: the same level removed from each.
  QCOMPARE(report->logs[0].levelEnc[0][0], report->logs[1].levelEnc[0][0]);

  form->ReportClick();
  QCOMPARE(form->ReportView()->AboutLabel()->text(), QStringLiteral("Report of run5.txt"));
  fake->reportAnswers << folder.filePath("window.json");
  // Saves through the form's own handler, the other way in besides the report window's signal.
  form->SaveReportClick();
  QCOMPARE(fake->proposedReports, QStringList{folder.filePath("out/run5_report.json")});

  QProcess converter;
  // The output goes to a folder of its own, outside the one with the logs, so nothing written by
  // either run is among the logs read.
  converter.start(QStringLiteral(ZELVANE_CONVERTER),
                  {"--variant", "3c", "--level-signals", "--level-per", "survey", "--despike=5,3",
                   "--folder", logs.path(), "--combined", "run5", "--output-dir",
                   folder.filePath("converted"), "--report", folder.filePath("converter.json")});
  QVERIFY(converter.waitForFinished(60000));
  QCOMPARE(converter.exitCode(), 0);
  nlohmann::json window = ReadJson(folder.filePath("window.json"));
  nlohmann::json expected = ReadJson(folder.filePath("converter.json"));
  QVERIFY(!window.is_discarded() && !expected.is_discarded());
  QCOMPARE(QString::fromStdString(window["options"]["arguments"].dump()),
           QStringLiteral("[\"--variant\",\"3c\",\"--level-signals\",\"--level-per\",\"survey\","
                          "\"--despike=5,3\"]"));
  window["options"].erase("arguments");
  expected["options"].erase("arguments");
  QCOMPARE(QString::fromStdString(window.dump(1)), QString::fromStdString(expected.dump(1)));
}

// Detrending per pass with the signals not levelled: the log's two passes (the count rises
// 20 m, then falls) each lose a line of their own, and no level.
void ProcessingTest::aLinePerPassWithoutLevels() {
  using namespace zelvane::testing;
  std::vector<std::string> lines;
  // Samples 39 and 40 both have the count 7800, so the cart turns between them. The values run
  // from 48000 to 48039 going up and from 48040 down to 47962 coming back, two exact lines without
  // noise.
  for (int i = 0; i < 80; ++i) {
    const bool up = i < 40;
    const int count = up ? 200 * i : 200 * (79 - i);
    // +1 nT per sample up to the turn, then -2 nT per sample.
    const int value = up ? 48000 + i : 48040 - 2 * (i - 40);
    lines.push_back(
        DataLine(k3C, "5530.0000", "3712.0000", std::to_string(count), std::to_string(value)));
  }
  // The last line of a log is never placed. This extra one takes that role, so its odd value of 7
  // stays out of the second pass and all 80 real samples are fitted.
  lines.push_back(DataLine(k3C, "5530.0000", "3712.0000", "0", "7"));
  QTemporaryDir dir;
  const QString log = WriteText(QDir(dir.path()), QStringLiteral("two.csv"),
                                LogText(k3C, RunValuesLine("0", "2.5", "1"), lines, "\r\n"));
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(k3C, &fake);
  // Detrending has to work without levels, so the box is cleared explicitly whatever its starting
  // state.
  form->ArrSignalsCheckBox->setChecked(false);
  ProcessingOptions options;
  options.detrend = true;
  options.levelScope = LevelScope::Profile;
  form->SetProcessingSettings(options, false);
  OpenThroughDialog(*form, *fake, log);
  form->Button3Click();
  QVERIFY2(fake->messages.isEmpty(), qPrintable(fake->messages.join('\n')));
  const RunReport* report = form->LastReport();
  QVERIFY(report != nullptr);
  QCOMPARE(report->logs.size(), std::size_t{1});
  const LogReport& two = report->logs[0];
  QCOMPARE(two.passes.size(), std::size_t{2});
  // The slopes are per sample, not per count: +1 and -2 as built. The second sum is near zero only
  // if the slope is -2. Readings on exact lines allow the tight tolerance.
  QVERIFY(std::fabs(two.passes[0].slope[0][2] - 1.0) < 1e-9);
  QVERIFY(std::fabs(two.passes[1].slope[0][2] + 2.0) < 1e-9);
  // The reported level must be exactly 0, as no level was taken off.
  QCOMPARE(two.passes[0].levelEnc[0][2], 0.0);
}

void ProcessingTest::toolWindowsOpenWithinTheScreen() {
  // The report and the map open whole on the screen, wherever the window stands.
  const struct Case {
    const char* name;
    bool nearBottom;  // the window near the screen's bottom edge, else at its top left
  } cases[] = {{"window at the top left", false}, {"window near the bottom", true}};
  for (const Case& c : cases) {
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(k3C, &fake);
    OpenThroughDialog(*form, *fake, RunFixture(k3C));
    form->Button2Click();
    form->show();
    // Frame sizes and screen positions mean something only once the window system has shown the
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QRect area = form->screen()->availableGeometry();
    // With the top of the window 200 pixels above the bottom edge there is little room below it,
    // so a tool window simply put under or level with it would run off the screen.
    form->move(area.left(), c.nearBottom ? area.bottom() - 200 : area.top());
    form->ReportClick();
    form->MapClick();
    // The report whole; the map between the screen's top and bottom edges (its tool bar sets
    // a least width wider than some screens).
    QVERIFY2(area.contains(form->ReportView()->frameGeometry()), c.name);
    const QRect map = form->Map()->frameGeometry();
    QVERIFY2(map.top() >= area.top() && map.bottom() <= area.bottom(), c.name);
    // The map builds in the background; waiting here keeps the form from being destroyed while
    // that goes on.
    QTRY_VERIFY_WITH_TIMEOUT(!form->Map()->Building(), 30000);
  }
}

void ProcessingTest::controlsBesideTheStandardOnes() {
  for (const ConverterVariant variant : {k3C, ConverterVariant::Gradiometer}) {
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(variant, &fake);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The strip at the right of the menu bar keeps the bar's height: the client area, and
    // every standard control in it, stays where it was.
    QMenuBar plain;
    plain.setFont(form->font());
    plain.addMenu(QStringLiteral("&File"));
    QCOMPARE(form->Bars().TopHeight(), plain.sizeHint().height());
    QCOMPARE(form->Button1->geometry(), QRect(8, 8, 73, 25));
    QCOMPARE(form->MapButton->geometry(), QRect(673, 8, 73, 25));
    for (QWidget* w :
         std::initializer_list<QWidget*>{form->LagEdit, form->EstimateButton, form->ReportButton}) {
      QVERIFY(w->isVisible());
      // The controls may sit inside other widgets, so their position is first converted to the
      // form's coordinates.
      const QRect inForm(w->mapTo(form.get(), QPoint(0, 0)), w->size());
      QVERIFY2(form->rect().contains(inForm), qPrintable(w->objectName()));
      // Each control must end above the client area, which keeps it clear of the standard controls
      // there.
      QVERIFY2(inForm.bottom() < form->ClientRect().top(), qPrintable(w->objectName()));
    }
    QVERIFY(form->EstimateButton->isEnabled());
    QVERIFY(form->ReportAction != nullptr && form->ProcessingSettingsAction != nullptr);
  }
}

// The macro only defines main(), so test methods may still follow it; the moc output at the end
// supplies the rest.
QTEST_MAIN(ProcessingTest)
void ProcessingTest::besidePositionsOnTheScreen() {
  const QRect screen(0, 0, 1920, 1080);
  const QSize tool(400, 500);
  // The tool is 400 by 500. Right of a window from 100 to 1100 there is room at x = 1100. A window
  // ending at 1800 leaves too little, so the tool goes left, to 700 - 400 = 300. Failing both
  // sides it goes below at 500, or above at 560 - 500 = 60. Beside a window at y = 900 it is
  // raised to 1080 - 500 = 580. Over a full screen it takes the corner: 1920 - 400 = 1520 and 1080
  // - 24 - 500 = 556.
  const struct {
    const char* name;
    QRect window;
    int bottomClear;
    QPoint expected;
  } cases[] = {
      {"room on the right", QRect(100, 50, 1000, 700), 0, QPoint(1100, 50)},
      {"room on the left only", QRect(700, 50, 1100, 700), 0, QPoint(300, 50)},
      {"room below only", QRect(0, 0, 1900, 500), 0, QPoint(0, 500)},
      {"room above only", QRect(0, 560, 1900, 520), 0, QPoint(0, 60)},
      {"beside, kept on the screen", QRect(100, 900, 1000, 300), 0, QPoint(1100, 580)},
      {"maximised: the bottom-right corner above the status line", screen, 24, QPoint(1520, 556)},
  };
  for (const auto& c : cases)
    QVERIFY2(BesidePosition(c.window, tool, screen, c.bottomClear) == c.expected, c.name);
}

// At the start size and maximised, Processing > Settings opens clear of the standard controls.
void ProcessingTest::settingsNeverCoverTheStandardControls() {
  for (const bool maximised : {false, true}) {
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
    if (maximised)
      form->showMaximized();
    else
      form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->ProcessingSettingsClick();
    ProcessingDialog* dialog = form->ProcessingSettingsDialog();
    QVERIFY(dialog->isVisible());
    // The frame counts, not just the contents, since a title bar could cover a control as well.
    const QRect tool = dialog->frameGeometry();
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             form->Button1, form->Button2, form->Button3, form->Button4, form->Button5,
             form->Button6, form->AvgHeadingCheckBox, form->ArrSignalsCheckBox}) {
      // The dialog's frame is in screen coordinates, so the control is mapped to the screen before
      // the two are compared.
      const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
      QVERIFY2(!tool.intersects(at), qPrintable(QStringLiteral("%1 %2 covers %3")
                                                    .arg(maximised ? "maximised" : "start size")
                                                    .arg(control->objectName())
                                                    .arg(QStringLiteral("%1,%2 %3x%4")
                                                             .arg(tool.x())
                                                             .arg(tool.y())
                                                             .arg(tool.width())
                                                             .arg(tool.height()))));
    }
    dialog->close();
  }
}

#include "gui_processing_test.moc"
