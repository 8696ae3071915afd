// ARRANGE ALL IN FOLDER from the window: the save dialog, the combined files, the window
// after a finished or stopped run, and what the window does at each log's yield.

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "GuiTestSupport.h"
#include "output/PointFileFormat.h"
#include "output/PointFiles.h"
#include "shell/FolderRun.h"
#include "shell/window/CellText.h"

using namespace zelvane;
using namespace zelvane::test;

Q_DECLARE_METATYPE(zelvane::ConverterVariant)

namespace {

const QString kEmptyMessage = QStringLiteral("Пустой файл!");
const QString kFormatMessage = QStringLiteral("Неправильный формат файла!");

QString VariantTag(ConverterVariant v) {
  return v == ConverterVariant::ThreeComponent ? QStringLiteral("3c") : QStringLiteral("grad");
}

struct LogCase {
  QString fixture;
  ArrangeOptions options;
};

// The combined point file of table `t` of `mode`: the single files of each log, one after the
// other.
QByteArray Concatenated(ConverterVariant variant, const std::vector<LogCase>& logs,
                        ArrangeMode mode, int t) {
  QByteArray all;
  for (const LogCase& log : logs)
    all += ExpectedPointFiles(variant, log.fixture, mode, log.options)[t];
  return all;
}

// Lines of the "ALL_" file a log brings: its caption row and data rows.
int AllFileLines(ConverterVariant variant, const QString& fixture) {
  SurveySession session(variant);
  OpenLog(session, NativePath(fixture));
  return session.table.RowCount() - 2;
}

void CompareCombinedFiles(ConverterVariant variant, const QDir& out, const QString& base,
                          const std::vector<LogCase>& logs) {
  const std::vector<std::string> names = CombinedFileNames(variant, NativePath(base).c_str());
  QCOMPARE(static_cast<int>(names.size()), variant == ConverterVariant::ThreeComponent ? 7 : 5);
  int allLines = 0;
  for (const LogCase& log : logs) allLines += AllFileLines(variant, log.fixture);
  QCOMPARE(ReadBytes(out.filePath(PathFromNative(names[0]))).count("\r\n"), allLines);
  std::size_t f = 1;
  for (const ArrangeMode mode : {ArrangeMode::Enc, ArrangeMode::Gps}) {
    for (int t = 0; t < ComponentCount(variant); ++t) {
      const QString name = PathFromNative(names[f++]);
      QCOMPARE(ReadBytes(out.filePath(name)), Concatenated(variant, logs, mode, t));
    }
  }
}

}  // namespace

class FolderRunTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(QApplication::overrideCursor() == nullptr); }

  void finishedRun_data();
  void finishedRun();
  void stoppedRun_data();
  void stoppedRun();
  void cancelledDialogChangesNothing();
  void folderWithoutLogs();
  void yieldRefusesFileCommandsAndReadsOptions_data();
  void yieldRefusesFileCommandsAndReadsOptions();
  void closingTheWindowEndsTheRun();
  void cancelStopsAfterTheLogInHand();
};

void FolderRunTest::finishedRun_data() {
  QTest::addColumn<ConverterVariant>("variant");
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("base");
  for (const ConverterVariant v :
       {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer}) {
    QTest::addRow("%s run5", qPrintable(VariantTag(v))) << v << "run5"
                                                        << "run5.txt";
    QTest::addRow("%s run5.TXT", qPrintable(VariantTag(v))) << v << "run5.TXT"
                                                            << "run5.txt";
    QTest::addRow("%s run5.txt", qPrintable(VariantTag(v))) << v << "run5.txt"
                                                            << "run5.txt";
    QTest::addRow("%s all.dat", qPrintable(VariantTag(v))) << v << "all.dat"
                                                           << "all.txt";
  }
}

void FolderRunTest::finishedRun() {
  QFETCH(ConverterVariant, variant);
  QFETCH(QString, chosen);
  QFETCH(QString, base);
  QTemporaryDir sourceDir, outDir;
  const QDir source(sourceDir.path()), out(outDir.path());
  const QString first = CopyFixture(RunFixture(variant), source, "a.csv");
  CopyFixture(SecondFixture(variant), source, "b.CSV");
  QVERIFY(source.mkdir("old.csv"));  // a folder is skipped

  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);
  OpenThroughDialog(*form, *fake, first);
  form->ArrSignalsCheckBox->setChecked(true);
  fake->saveAnswers << out.filePath(chosen);
  form->Button6Click();

  QCOMPARE(fake->proposedNames, QStringList{QStringLiteral("a.csv.txt")});
  QCOMPARE(fake->messages, QStringList());
  QCOMPARE(fake->errors, QStringList());
  ArrangeOptions level;
  level.levelSignals = true;
  CompareCombinedFiles(variant, out, base,
                       {{RunFixture(variant), level}, {SecondFixture(variant), level}});
  if (QTest::currentTestFailed()) return;

  // The last log stays loaded, arranged and shown; every command is enabled.
  QCOMPARE(form->windowTitle(), QStringLiteral("b.CSV"));
  QCOMPARE(DisplayText(form->Session().currentLogName), QStringLiteral("b.CSV"));
  QCOMPARE(EnabledButtons(*form), QStringLiteral("123456"));
  for (const StringGridView* grid : form->AllGrids()) QVERIFY(!grid->isHidden());
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(!form->FolderRunActive());
  // The status line tells how many logs went where and how much of the survey's outline the
  // readings cover in each mode, and offers the export of the run where the build has it (no
  // question is asked).
  const QString summary =
      QStringLiteral("folder run finished: 2 logs went into %1 combined files in %2")
          .arg(variant == ConverterVariant::ThreeComponent ? 7 : 5)
          .arg(out.path());
  const QString coverage = QStringLiteral(
      "; coverage: GPS [0-9]+\\.[0-9] % \\([^)]+\\), encoder [0-9]+\\.[0-9] % \\([^)]+\\)");
  const QString offer =
      QStringLiteral("; EXPORT offers the whole run \\(2 logs\\) as a GeoPackage and grids");
  QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(summary) + coverage +
                              QStringLiteral("(") + offer + QStringLiteral(")?$"))
               .match(form->StatusText())
               .hasMatch(),
           qPrintable(form->StatusText()));

  // SAVE FILES now writes the last log's files into the folder chosen for the combined files;
  // the next run still reads the folder of the log opened last.
  QCOMPARE(QDir(form->OutputFolder()), out);
  QCOMPARE(form->LastOpenedPath(), first);
  form->Button4Click();
  const QString gpsFile = PathFromNative(PointFileName(variant, ArrangeMode::Gps, 0, "b.CSV"));
  QCOMPARE(ReadBytes(out.filePath(gpsFile)),
           ExpectedPointFiles(variant, SecondFixture(variant), ArrangeMode::Gps, level)[0]);
  QVERIFY(!QFileInfo::exists(source.filePath(gpsFile)));
}

void FolderRunTest::stoppedRun_data() {
  QTest::addColumn<ConverterVariant>("variant");
  QTest::addColumn<QString>("badFixture");
  QTest::addColumn<QString>("message");
  for (const ConverterVariant v :
       {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer}) {
    QTest::addRow("%s empty third", qPrintable(VariantTag(v))) << v << "empty.csv" << kEmptyMessage;
    QTest::addRow("%s malformed third", qPrintable(VariantTag(v)))
        << v << "malformed.csv" << kFormatMessage;
  }
}

void FolderRunTest::stoppedRun() {
  QFETCH(ConverterVariant, variant);
  QFETCH(QString, badFixture);
  QFETCH(QString, message);
  QTemporaryDir sourceDir, outDir;
  const QDir source(sourceDir.path()), out(outDir.path());
  const QString first = CopyFixture(RunFixture(variant), source, "a.csv");
  CopyFixture(SecondFixture(variant), source, "b.csv");
  CopyFixture(Fixture(badFixture), source, "c.csv");
  CopyFixture(RunFixture(variant), source, "d.csv");
  CopyFixture(SecondFixture(variant), source, "e.csv");

  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);
  OpenThroughDialog(*form, *fake, first);
  form->Button2Click();
  fake->saveAnswers << out.filePath("combined");
  form->Button6Click();

  QCOMPARE(fake->messages, QStringList{message});
  QVERIFY(!fake->busyAtMessage);
  QCOMPARE(fake->errors, QStringList());
  CompareCombinedFiles(variant, out, "combined.txt",
                       {{RunFixture(variant), {}}, {SecondFixture(variant), {}}});
  if (QTest::currentTestFailed()) return;
  // As after a failed OPEN FILE: views hidden, only OPEN FILE left, the stopped log's name.
  QCOMPARE(EnabledButtons(*form), QStringLiteral("1"));
  for (const StringGridView* grid : form->AllGrids()) QVERIFY(grid->isHidden());
  QCOMPARE(form->windowTitle(), QStringLiteral("c.csv"));
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(!form->FolderRunActive());

  // The next OPEN FILE works as usual.
  OpenThroughDialog(*form, *fake, source.filePath("d.csv"));
  QCOMPARE(EnabledButtons(*form), QStringLiteral("1236"));
  for (const StringGridView* grid : form->AllGrids()) QVERIFY(!grid->isHidden());
}

void FolderRunTest::cancelledDialogChangesNothing() {
  QTemporaryDir sourceDir;
  const QDir source(sourceDir.path());
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
  OpenThroughDialog(
      *form, *fake,
      CopyFixture(RunFixture(ConverterVariant::ThreeComponent), source, "abcdefghijklmnop.csv"));
  form->Button3Click();
  const QStringList before = source.entryList(QDir::Files);
  form->Button6Click();  // no answer: cancelled
  QCOMPARE(fake->saveCalls, 1);
  QCOMPARE(fake->proposedNames, QStringList{QStringLiteral("abcdefghijklm.txt")});
  QCOMPARE(source.entryList(QDir::Files), before);
  QCOMPARE(EnabledButtons(*form), QStringLiteral("12356"));
  QCOMPARE(form->windowTitle(), QStringLiteral("abcdefghijklmnop.csv"));
  QCOMPARE(DisplayText(form->Session().currentLogName), QStringLiteral("abcdefghijklmnop.csv"));
  QCOMPARE(QDir(form->OutputFolder()), source);
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

void FolderRunTest::folderWithoutLogs() {
  QTemporaryDir sourceDir, outDir;
  const QDir source(sourceDir.path()), out(outDir.path());
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::Gradiometer, &fake);
  // A log under another extension: the folder holds no "*.csv".
  OpenThroughDialog(*form, *fake,
                    CopyFixture(RunFixture(ConverterVariant::Gradiometer), source, "run.log"));
  form->Button2Click();
  fake->saveAnswers << out.filePath("none.txt");
  form->Button6Click();

  const QStringList files = out.entryList(QDir::Files, QDir::Name);
  QCOMPARE(files, (QStringList{"ALL_none.txt", "ENC_ABS_none.txt", "ENC_DIFF_none.txt",
                               "GPS_ABS_none.txt", "GPS_DIFF_none.txt"}));
  for (const QString& f : files) QCOMPARE(QFileInfo(out.filePath(f)).size(), 0);
  QCOMPARE(fake->messages, QStringList());
  // Tables, caption and commands as before; SAVE FILES now names its files after B.
  QCOMPARE(form->windowTitle(), QStringLiteral("run.log"));
  QCOMPARE(EnabledButtons(*form), QStringLiteral("12346"));
  form->Button4Click();
  QVERIFY(QFileInfo::exists(out.filePath("GPS_ABS_none.txt")));
  QVERIFY(QFileInfo(out.filePath("GPS_ABS_none.txt")).size() > 0);
}

void FolderRunTest::yieldRefusesFileCommandsAndReadsOptions_data() {
  QTest::addColumn<ConverterVariant>("variant");
  QTest::newRow("3-component") << ConverterVariant::ThreeComponent;
  QTest::newRow("gradiometer") << ConverterVariant::Gradiometer;
}

void FolderRunTest::yieldRefusesFileCommandsAndReadsOptions() {
  QFETCH(ConverterVariant, variant);
  QTemporaryDir sourceDir, outDir;
  const QDir source(sourceDir.path()), out(outDir.path());
  const QString first = CopyFixture(RunFixture(variant), source, "a.csv");
  CopyFixture(SecondFixture(variant), source, "b.csv");

  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);
  OpenThroughDialog(*form, *fake, first);
  fake->saveAnswers << out.filePath("yield.txt");

  // Runs at the first yield, after log a.csv has been appended.
  QString progress, caption, enabled;
  bool running = false;
  bool busy = true;
  QTimer::singleShot(0, form.get(), [&] {
    progress = form->StatusText();
    caption = form->windowTitle();
    enabled = EnabledButtons(*form);
    running = form->FolderRunActive();
    busy = QApplication::overrideCursor() != nullptr;
    fake->openAnswers << first;
    fake->saveAnswers << out.filePath("second run.txt");
    form->Button1Click();
    form->Button4Click();
    form->Button5Click();
    form->Button6Click();
    // The options take effect from the next log on.
    form->AvgHeadingCheckBox->setChecked(true);
    form->ArrSignalsCheckBox->setChecked(true);
  });
  form->Button6Click();

  QCOMPARE(progress, QStringLiteral("log 1 of 2: a.csv"));
  QCOMPARE(caption, QStringLiteral("a.csv"));
  QCOMPARE(enabled, QStringLiteral("123456"));
  QVERIFY(running);
  QVERIFY(!busy);
  // Neither dialog was shown again and nothing was written besides the combined files.
  QCOMPARE(fake->openCalls, 1);
  QCOMPARE(fake->saveCalls, 1);
  QCOMPARE(out.entryList(QDir::Files).size(), variant == ConverterVariant::ThreeComponent ? 7 : 5);
  QCOMPARE(source.entryList(QDir::Files), (QStringList{"a.csv", "b.csv"}));

  ArrangeOptions both;
  both.averageHeading = true;
  both.levelSignals = true;
  CompareCombinedFiles(variant, out, "yield.txt",
                       {{RunFixture(variant), {}}, {SecondFixture(variant), both}});
  if (QTest::currentTestFailed()) return;
  QCOMPARE(EnabledButtons(*form), QStringLiteral("123456"));
}

void FolderRunTest::closingTheWindowEndsTheRun() {
  // Closing during a folder run asks: Yes stops it after the log in hand, No lets it finish;
  // either way the window closes once the run has ended.
  const ConverterVariant variant = ConverterVariant::ThreeComponent;
  for (const bool stopNow : {true, false}) {
    QTemporaryDir sourceDir, outDir;
    const QDir source(sourceDir.path()), out(outDir.path());
    const QString first = CopyFixture(RunFixture(variant), source, "a.csv");
    CopyFixture(SecondFixture(variant), source, "b.csv");
    CopyFixture(RunFixture(variant), source, "c.csv");

    FakeDialogs* fake = nullptr;
    auto form = MakeForm(variant, &fake);
    form->show();
    OpenThroughDialog(*form, *fake, first);
    fake->saveAnswers << out.filePath("closed.txt");
    fake->questionAnswers.push_back(stopNow);
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    form->Button6Click();

    QCOMPARE(fake->questions.size(), 1);
    QVERIFY(fake->questions[0].contains("only the logs converted so far"));
    if (stopNow) {
      // The run gave up after the first log; its combined files hold that log complete, and
      // the status line says the run was cut.
      CompareCombinedFiles(variant, out, "closed.txt", {{RunFixture(variant), {}}});
      QVERIFY2(form->StatusText().startsWith(
                   "folder run stopped when the window was closed: 1 log is complete"),
               qPrintable(form->StatusText()));
    } else {
      CompareCombinedFiles(
          variant, out, "closed.txt",
          {{RunFixture(variant), {}}, {SecondFixture(variant), {}}, {RunFixture(variant), {}}});
    }
    if (QTest::currentTestFailed()) return;
    QVERIFY(!form->isVisible());
    QVERIFY(!form->FolderRunActive());
    QCOMPARE(fake->messages, QStringList());
    QCOMPARE(fake->errors, QStringList());
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }
}

void FolderRunTest::cancelStopsAfterTheLogInHand() {
  // Cancel in the status bar, or Escape, during a folder run: the run stops after the log in
  // hand, its combined files hold the logs done, and the window stays open on the last log.
  enum class Stop { Button, Escape };
  const struct Case {
    const char* name;
    Stop stop;
  } cases[] = {{"Cancel button", Stop::Button}, {"Escape", Stop::Escape}};
  const ConverterVariant variant = ConverterVariant::ThreeComponent;
  for (const Case& c : cases) {
    QTemporaryDir sourceDir, outDir;
    const QDir source(sourceDir.path()), out(outDir.path());
    const QString first = CopyFixture(RunFixture(variant), source, "a.csv");
    CopyFixture(SecondFixture(variant), source, "b.csv");
    CopyFixture(RunFixture(variant), source, "c.csv");

    FakeDialogs* fake = nullptr;
    auto form = MakeForm(variant, &fake);
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    OpenThroughDialog(*form, *fake, first);
    QVERIFY(form->Bars().CancelButton()->isHidden());
    fake->saveAnswers << out.filePath("stopped.txt");
    bool offered = false;
    // Runs at the first yield, after log a.csv has been appended.
    QTimer::singleShot(0, form.get(), [&] {
      offered = form->Bars().CancelButton()->isVisible();
      if (c.stop == Stop::Button)
        QTest::mouseClick(form->Bars().CancelButton(), Qt::LeftButton);
      else
        QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    form->Button6Click();

    QVERIFY2(offered, c.name);
    CompareCombinedFiles(variant, out, "stopped.txt", {{RunFixture(variant), {}}});
    if (QTest::currentTestFailed()) return;
    QCOMPARE(form->StatusText(),
             QStringLiteral("folder run stopped at Cancel: 1 log is complete in the combined "
                            "files in ") +
                 QDir::toNativeSeparators(out.path()));
    QVERIFY(form->isVisible());
    QVERIFY(!form->FolderRunActive());
    QVERIFY(!form->CommandRunning());
    QVERIFY(form->Bars().CancelButton()->isHidden());
    QCOMPARE(form->windowTitle(), QStringLiteral("a.csv"));
    QCOMPARE(EnabledButtons(*form), QStringLiteral("123456"));
    QCOMPARE(fake->questions, QStringList());
    QCOMPARE(fake->messages, QStringList());
    QCOMPARE(fake->errors, QStringList());
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // A run after a stopped one goes through to its end.
    fake->saveAnswers << out.filePath("whole.txt");
    form->Button6Click();
    CompareCombinedFiles(
        variant, out, "whole.txt",
        {{RunFixture(variant), {}}, {SecondFixture(variant), {}}, {RunFixture(variant), {}}});
  }
}

QTEST_MAIN(FolderRunTest)
#include "gui_folder_run_test.moc"
