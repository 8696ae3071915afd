// What the status line tells after each command, the progress line during a long command, a
// close request during a command, and the storage a smaller log gives back.

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "GuiTestSupport.h"
#include "LogText.h"
#include "shell/window/StringGridView.h"

using namespace zelvane;
using namespace zelvane::test;

// Drives the main window through its button handlers, with a fake standing in for the dialogs, and
// checks what the user is then told and what the session holds. Each test has LogOf build a
// synthetic log, WriteLog put it in a temporary folder and OpenThroughDialog load it, and the
// arrange and save commands then work on that loaded log. Commands run synchronously, so a test
// looks into the middle of one through a callback: PaintedTexts sees the status label's paints,
// and a zero timer fires while a file is being read.
Q_DECLARE_METATYPE(zelvane::ConverterVariant)

namespace {

// The two texts expected in message boxes. The folder run puts the same words in its status line,
// where folderRunSummary spells them out.
const QString kEmptyMessage = QStringLiteral("Пустой файл!");
const QString kFormatMessage = QStringLiteral("Неправильный формат файла!");

// A log of `variant` with `samples` data lines (the last is never placed: samples - 1 rows
// of 12 complete readings each). `edit` may change the lines before they are joined.
std::string LogOf(ConverterVariant variant, int samples,
                  const std::function<void(std::vector<std::string>&)>& edit = {}) {
  using namespace zelvane::testing;
  // Four header lines come first, so sample s stands on file line s + 5: SetField(7, ...) changes
  // sample 2. The line numbers expected in the error messages rest on this count.
  std::vector<std::string> lines{"Survey log", RunValuesLine("3", "2.5", "1"), CaptionLine(variant),
                                 "units"};
  // Integer division makes the first two fields stand still for a while: samples 0 to 4 all get
  // 5530.1000 and sample 5 gets 5530.1001, while the second field moves on after seven samples.
  // The third field grows by 60 with every sample.
  for (int s = 0; s < samples; ++s)
    lines.push_back(DataLine(variant, "5530." + std::to_string(1000 + s / 5),
                             "3710." + std::to_string(2000 + s / 7), std::to_string(s * 60),
                             std::to_string(48000 + s % 500)));
  // The edit runs while the lines are still apart, so it can address one by its number; once
  // joined they are a single string.
  if (edit) edit(lines);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Replaces field `field` (from 1) of file line `line` (from 1).
std::function<void(std::vector<std::string>&)> SetField(int line, int field, std::string text) {
  // Captures by value, because the returned function outlives the arguments of SetField. The line
  // must exist, since the index is not checked.
  return [=](std::vector<std::string>& lines) {
    std::string& l = lines[static_cast<std::size_t>(line - 1)];
    std::size_t start = 0;
    // Steps past one semicolon per round, so `start` ends at the first character of the field. The
    // field must exist: a failed find gives npos, and npos + 1 wraps to 0, which is the first
    // field again.
    for (int f = 1; f < field; ++f) start = l.find(';', start) + 1;
    // Replaces up to the next semicolon and leaves the separator in place. In the last field find
    // gives npos, and replace then cuts the excessive length at the end of the line.
    l.replace(start, l.find(';', start) - start, text);
  };
}

// Writes the bytes as they are, without text translation, so the CR LF line ends reach the disk. A
// file of the same name is overwritten, which the tests use to swap logs. The path comes back even
// if the file could not be opened.
QString WriteLog(const QDir& folder, const QString& name, const std::string& text) {
  const QString path = folder.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text.data(), static_cast<qint64>(text.size()));
  return path;
}

// Records the status line's text every time it is painted.
class PaintedTexts : public QObject {
 public:
  // Starts recording at once, so create it only after the paints that should not count. Qt drops
  // the filter when this object is destroyed.
  explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
  QStringList texts;
  // Called on every paint of the label, also when the text is unchanged, and from inside whatever
  // code caused the paint. A handler can therefore run in the middle of a command and must guard
  // against being entered again.
  std::function<void()> onPaint;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint) {
      // Repaints of an unchanged text collapse into one entry, so exposing or hovering adds
      // nothing. A text that returns after a different one is recorded again.
      if (texts.isEmpty() || texts.last() != label_->text()) texts << label_->text();
      if (onPaint) onPaint();
    }
    // Lets the event go on to the label; true would swallow the paint and leave the line undrawn.
    return false;
  }

 private:
  QLabel* label_;
};

// The commands a case of statusAfterEachCommand can list; the switch there maps Gps, Enc, SaveGps
// and SaveEnc to Button2Click to Button5Click.
enum class Step { Open, Gps, Enc, SaveGps, SaveEnc };

}  // namespace

class StatusTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function, so a wait cursor left behind by one test fails
  // the next instead of going unnoticed.
  void init() { QVERIFY(QApplication::overrideCursor() == nullptr); }
  void statusAfterEachCommand();
  void folderRunSummary();
  void otherVariantMarkerStaysUntilTheNextLog();
  void progressLineDuringALongCommand();
  void closeAndClicksDuringACommandWait();
  void stoppedOpenFileKeepsTheLogInHand();
  void smallerLogGivesStorageBack();
};

void StatusTest::statusAfterEachCommand() {
  QTemporaryDir dir;
  const QDir folder(dir.path());
  const auto k3C = ConverterVariant::ThreeComponent, kGrad = ConverterVariant::Gradiometer;
  // A folder with a log's name: the path exists, yet opening it as a file fails, which gives the
  // last case its system error text.
  QDir().mkpath(folder.filePath("dir.csv"));
  const struct Case {
    const char* name;
    ConverterVariant variant;
    std::string log;  // text of run07.csv; empty: open "dir.csv" (a folder)
    std::vector<Step> steps;
    QString status;  // after the last step; "{dir}" stands for the log's folder
    QStringList messages;
  } cases[] = {
      {"loaded", k3C, LogOf(k3C, 10), {Step::Open}, "run07.csv: 9 data rows loaded", {}},
      {"arranged to GPS",
       k3C,
       LogOf(k3C, 10),
       {Step::Open, Step::Gps},
       "run07.csv: GPS arrangement placed 108 readings",
       {}},
      {"arranged to encoder",
       kGrad,
       LogOf(kGrad, 10),
       {Step::Open, Step::Enc},
       "run07.csv: encoder arrangement placed 108 readings",
       {}},
      {"GPS files saved",
       k3C,
       LogOf(k3C, 10),
       {Step::Open, Step::Gps, Step::SaveGps},
       "wrote 3 files into {dir}",
       {}},
      {"encoder files saved",
       kGrad,
       LogOf(kGrad, 10),
       {Step::Open, Step::Enc, Step::SaveEnc},
       "wrote 2 files into {dir}",
       {}},
      {"GPS stopped by a reading",
       k3C,
       LogOf(k3C, 10, SetField(7, 10, "x12")),
       {Step::Open, Step::Gps},
       "run07.csv: GPS arrangement stopped at line 7, field 10 (table row 5, column 9): 'x12' "
       "is not a valid integer; 26 of 108 readings placed",
       {}},
      {"encoder stopped by a count",
       kGrad,
       LogOf(kGrad, 10, SetField(9, 3, "12a")),
       {Step::Open, Step::Gps, Step::Enc},
       "run07.csv: encoder arrangement stopped at line 9, field 3 (table row 7, column 2): '12a' "
       "is not a valid integer; 48 of 108 readings placed",
       {}},
      {"three-component log in the gradiometer window",
       kGrad,
       LogOf(k3C, 10),
       {Step::Open},
       "run07.csv: 9 data rows loaded; this log has 39 columns: it looks like a three-component "
       "log",
       {}},
      {"gradiometer log in the three-component window",
       k3C,
       LogOf(kGrad, 10),
       {Step::Open},
       "run07.csv: 9 data rows loaded; this log has 27 columns: it looks like a gradiometer log",
       {}},
      {"three-component log in the gradiometer window, arranged: the warning is repeated",
       kGrad,
       LogOf(k3C, 10),
       {Step::Open, Step::Gps},
       "run07.csv: GPS arrangement placed 108 readings; this log has 39 columns: it looks like a "
       "three-component log",
       {}},
      {"empty log",
       k3C,
       "one\r\ntwo\r\n",
       {Step::Open},
       "run07.csv: fewer than 5 lines: no data line after the header",
       {kEmptyMessage}},
      {"coordinate not a number",
       k3C,
       LogOf(k3C, 10, SetField(8, 2, "37x")),
       {Step::Open},
       "run07.csv: line 8, field 2 (table row 6, column 1): '37x' is not a valid number",
       {kFormatMessage}},
      {"a folder chosen as the log",
       k3C,
       "",
       {Step::Open},
       "dir.csv: cannot be opened: Is a directory",
       {kFormatMessage}},
  };
  // Every case gets a new form, so no arrangement or message carries over, while the folder is
  // shared and run07.csv is rewritten each time.
  for (const Case& c : cases) {
    const QString path =
        c.log.empty() ? folder.filePath("dir.csv") : WriteLog(folder, "run07.csv", c.log);
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(c.variant, &fake);
    for (Step step : c.steps) {
      switch (step) {
        case Step::Open:
          OpenThroughDialog(*form, *fake, path);
          break;
        case Step::Gps:
          form->Button2Click();
          break;
        case Step::Enc:
          form->Button3Click();
          break;
        case Step::SaveGps:
          form->Button4Click();
          break;
        case Step::SaveEnc:
          form->Button5Click();
          break;
      }
    }
    QString expected = c.status;
    expected.replace(QStringLiteral("{dir}"), dir.path());
    // QVERIFY2 returns from the test function on failure, so the first wrong case ends the loop;
    // the message carries its name and the text found.
    QVERIFY2(form->StatusText() == expected,
             qPrintable(QStringLiteral("%1: got '%2'").arg(c.name, form->StatusText())));
    // A line too long for the bar is read whole on hovering.
    QCOMPARE(form->Bars().StatusLabel()->toolTip(), form->StatusText());
    // Compares the whole list, so the cases with an empty one also prove that no message box came
    // up, even where an arrangement stopped early.
    QVERIFY2(fake->messages == c.messages, c.name);
  }
}

// A log that looks like the other program's keeps a marker right of the status line, with the
// reason as its tooltip, through the commands that follow, until another log is opened.
void StatusTest::otherVariantMarkerStaysUntilTheNextLog() {
  QTemporaryDir folder;
  const auto k3C = ConverterVariant::ThreeComponent;
  const auto kGrad = ConverterVariant::Gradiometer;
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(kGrad, &fake);
  // isVisible() is true only if the window around the marker is shown too, so the form has to be
  // on the screen before the marker is checked.
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  const QLabel* marker = form->Bars().VariantMarker();
  QVERIFY(marker->isHidden());
  OpenThroughDialog(*form, *fake, WriteLog(QDir(folder.path()), "three.csv", LogOf(k3C, 10)));
  QVERIFY(marker->isVisible());
  QCOMPARE(marker->toolTip(),
           QStringLiteral("this log has 39 columns: it looks like a three-component log"));
  // Arranges both ways and saves the GPS files; none of these may take the marker away.
  form->Button2Click();
  form->Button3Click();
  form->Button4Click();
  QVERIFY(marker->isVisible());
  OpenThroughDialog(*form, *fake, WriteLog(QDir(folder.path()), "grad.csv", LogOf(kGrad, 10)));
  QVERIFY(marker->isHidden());
}

void StatusTest::folderRunSummary() {
  const auto k3C = ConverterVariant::ThreeComponent;
  const struct Case {
    const char* name;
    std::vector<std::pair<QString, std::string>> logs;
    // "{out}" stands for the folder of the combined files, "{coverage}" for the coverage of
    // the logs arranged ("; coverage: GPS 97.4 % (...), encoder ..."; its figures are the
    // coverage check's own tests' concern).
    QString status;
  } cases[] = {
      {"finished",
       {{"a.csv", LogOf(k3C, 10)}, {"b.csv", LogOf(k3C, 6)}},
       "folder run finished: 2 logs went into 7 combined files in {out}{coverage}{offer}"},
      {"finished with a stopped placement",
       {{"a.csv", LogOf(k3C, 10, SetField(7, 10, "x12"))}, {"b.csv", LogOf(k3C, 6)}},
       "folder run finished: 2 logs went into 7 combined files in {out}; placement stopped "
       "early in a.csv (GPS), a.csv (encoder){coverage}{offer}"},
      {"stopped by an empty log",
       {{"a.csv", LogOf(k3C, 10)}, {"b.csv", LogOf(k3C, 6)}, {"c.csv", "one\r\n"}},
       "folder run stopped at c.csv (Пустой файл! -- fewer than 5 lines: no data line after "
       "the header); the 2 logs before it are complete in 7 combined files in {out}{coverage}"},
      {"stopped by the first log",
       {{"a.csv", LogOf(k3C, 10, SetField(6, 1, "n"))}},
       "folder run stopped at a.csv (Неправильный формат файла! -- line 6, field 1 (table row 4, "
       "column 0): 'n' is not a valid number); no log before it was appended in 7 combined files "
       "in {out}"},
  };
  for (const Case& c : cases) {
    QTemporaryDir source, out;
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(k3C, &fake);
    // The run reads the folder of the log last opened; the logs of the case replace it.
    OpenThroughDialog(*form, *fake, WriteLog(QDir(source.path()), "a.csv", LogOf(k3C, 4)));
    // Each case has an a.csv of its own, which overwrites the short log opened above, so the
    // folder holds just the logs of the case when the run starts.
    for (const auto& [name, text] : c.logs) WriteLog(QDir(source.path()), name, text);
    // The answer to the save dialog of the run. It lies in a second temporary folder, so the
    // combined files do not land among the source logs.
    fake->saveAnswers << QDir(out.path()).filePath("day.txt");
    fake->messages.clear();
    form->Button6Click();
    // The status contains parentheses, dots and other characters with a meaning in a pattern, so
    // the whole text is escaped first. That escapes the braces of the placeholders as well, which
    // is why they are searched for in escaped form below.
    QString expected = QRegularExpression::escape(c.status);
    expected.replace(QRegularExpression::escape(QStringLiteral("{out}")),
                     QRegularExpression::escape(out.path()));
    // This replacement is left unescaped on purpose: it is a pattern that accepts any percentage
    // with one decimal. The GPS part is optional, the encoder part is required.
    expected.replace(QRegularExpression::escape(QStringLiteral("{coverage}")),
                     QStringLiteral("; coverage: (GPS [0-9]+\\.[0-9] % \\([^)]+\\), )?"
                                    "encoder [0-9]+\\.[0-9] % \\([^)]+\\)"));
    // A build with the GIS files offers the export of the run (it asks nothing).
    expected.replace(QRegularExpression::escape(QStringLiteral("{offer}")),
                     form->ExportButton != nullptr
                         ? QRegularExpression::escape(QStringLiteral(
                               "; EXPORT offers the whole run (2 logs) as a GeoPackage and grids"))
                         : QString());
    // The anchors make the pattern cover the whole line, so an unexpected addition, such as a
    // coverage figure after a run stopped by its first log, fails the case.
    QVERIFY2(QRegularExpression(QStringLiteral("^") + expected + QStringLiteral("$"))
                 .match(form->StatusText())
                 .hasMatch(),
             qPrintable(QStringLiteral("%1: got '%2'").arg(c.name, form->StatusText())));
    QVERIFY(fake->questions.isEmpty());
  }
}

void StatusTest::progressLineDuringALongCommand() {
  QTemporaryDir dir;
  const auto k3C = ConverterVariant::ThreeComponent;
  const QString path = WriteLog(QDir(dir.path()), "long.csv", LogOf(k3C, 100000));
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(k3C, &fake);
  // No waiting time between two updates of the progress line, so that rows are reported even where
  // the machine gets through the log quickly.
  form->SetProgressInterval(std::chrono::milliseconds(0));
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  // Created once the window is exposed: a hidden label gets no paint events, and the first paints
  // of the window are of no interest here.
  PaintedTexts painted(form->Bars().StatusLabel());

  OpenThroughDialog(*form, *fake, path);
  QVERIFY2(painted.texts.contains(QStringLiteral("OPEN FILE: reading long.csv")),
           qPrintable(painted.texts.join('|')));
  // The load counts its data rows as its report counts them ("99999 data rows loaded").
  const QRegularExpression loadCount(
      QStringLiteral("^OPEN FILE: reading long\\.csv, data row ([0-9]+) of 99999$"));
  // Which rows get painted depends on timing, so the test asks for at least one row count and
  // checks the form and limit of each, not particular numbers.
  int counted = 0;
  for (const QString& text : painted.texts) {
    const QRegularExpressionMatch match = loadCount.match(text);
    if (!match.hasMatch()) continue;
    QVERIFY2(match.captured(1).toInt() <= 99999, qPrintable(text));
    ++counted;
  }
  QVERIFY2(counted >= 1, qPrintable(painted.texts.join('|')));
  QCOMPARE(form->StatusText(), QStringLiteral("long.csv: 99999 data rows loaded"));

  for (const auto& [command, name] :
       {std::pair{&TForm1::Button2Click, QStringLiteral("ARRANGE TO GPS")},
        std::pair{&TForm1::Button3Click, QStringLiteral("ARRANGE TO ENC")}}) {
    // Drops the texts of the previous command, so that first() below is the stage line of this
    // one.
    painted.texts.clear();
    (form.get()->*command)();
    // The stage line, then rows counting up to the last data row, all painted while the
    // command ran; the report once it has ended.
    QVERIFY2(painted.texts.size() >= 4, qPrintable(painted.texts.join('|')));
    QCOMPARE(painted.texts.first(), name);
    int previousRow = 0;
    // Leaves out the first entry, compared above, and the last, which is the report and has no row
    // count.
    for (qsizetype i = 1; i < painted.texts.size() - 1; ++i) {
      // Counted in data rows, as the load counted them.
      const QString prefix = name + QStringLiteral(": data row ");
      const QString& text = painted.texts[i];
      QVERIFY2(text.startsWith(prefix) && text.endsWith(QStringLiteral(" of 99999")),
               qPrintable(text));
      // Cuts the number out between the prefix and the next space: "512 of 99999" gives 512.
      const int row = text.mid(prefix.size()).section(' ', 0, 0).toInt();
      // Strictly growing is a fair demand, since PaintedTexts has already merged repeats of one
      // text; a count that fell back would show here. 100000 samples make 99999 data rows.
      QVERIFY2(row > previousRow && row <= 99999, qPrintable(text));
      previousRow = row;
    }
  }
  QCOMPARE(form->StatusText(),
           QStringLiteral("long.csv: encoder arrangement placed 1199988 readings"));
}

void StatusTest::closeAndClicksDuringACommandWait() {
  QTemporaryDir dir;
  const auto kGrad = ConverterVariant::Gradiometer;
  const QString path = WriteLog(QDir(dir.path()), "run.csv", LogOf(kGrad, 30000));
  const QString other = WriteLog(QDir(dir.path()), "other.csv", LogOf(kGrad, 5));
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(kGrad, &fake);
  form->SetProgressInterval(std::chrono::milliseconds(0));
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  OpenThroughDialog(*form, *fake, path);
  // An answer is kept ready on purpose: if the click during the command did open a dialog, it
  // would load other.csv, and both the call count and the final status would show it.
  fake->openAnswers << other;

  // Attached after the log was loaded, so the paints of OPEN FILE cannot set off the handler.
  PaintedTexts painted(form->Bars().StatusLabel());
  bool visibleAfterClose = false, closeSent = false;
  painted.onPaint = [&] {
    // Acts once, on the first paint inside a running command. The flag is set before the clicks
    // because they may repaint the label and come back here.
    if (closeSent || !form->CommandRunning()) return;
    closeSent = true;
    // What a click on OPEN FILE and the window's close box would do mid-command.
    form->Button1Click();
    form->Button4Click();
    form->close();
    // Read right after close(), while the arrangement is still on the stack; the check after the
    // command compares it with the final state.
    visibleAfterClose = form->isVisible();
  };
  // Returns only when the arrangement has ended, so the handler above has run inside this call.
  form->Button2Click();
  // Without a paint during the command nothing below would have been tested, so this is checked
  // first.
  QVERIFY(closeSent);
  QVERIFY(visibleAfterClose);    // the close request waited for the arrangement
  QCOMPARE(fake->openCalls, 1);  // the click started no OPEN FILE
  QVERIFY(!form->isVisible());   // and the window closed once the command had ended
  QVERIFY(!form->CommandRunning());
  // 29999 rows of 12 readings: the arrangement ran to its end in spite of the close request.
  QCOMPARE(form->StatusText(), QStringLiteral("run.csv: GPS arrangement placed 359988 readings"));
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

void StatusTest::stoppedOpenFileKeepsTheLogInHand() {
  // Cancel in the status bar, or Escape, during OPEN FILE: the load stops at once and the log
  // in hand stays loaded, arranged and shown as it was.
  enum class Stop { Button, Escape };
  const struct Case {
    const char* name;
    Stop stop;
  } cases[] = {{"Cancel button", Stop::Button}, {"Escape", Stop::Escape}};
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const auto k3C = ConverterVariant::ThreeComponent;
    const QString first = WriteLog(QDir(dir.path()), "first.csv", LogOf(k3C, 40));
    const QString large = WriteLog(QDir(dir.path()), "large.csv", LogOf(k3C, 60000));
    FakeDialogs* fake = nullptr;
    auto form = MakeForm(k3C, &fake);
    form->show();
    // The Escape case sends a key, so the window is made active before the test goes on.
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    OpenThroughDialog(*form, *fake, first);
    form->Button2Click();
    QVERIFY(form->Bars().CancelButton()->isHidden());
    const QString status = form->StatusText();

    bool offered = false;
    // OPEN FILE blocks until it ends, so the stop has to be arranged beforehand. The zero timer
    // fires as soon as events are handled, which happens while large.csv is being read.
    QTimer::singleShot(0, form.get(), [&] {
      offered = form->Bars().CancelButton()->isVisible();
      if (c.stop == Stop::Button)
        QTest::mouseClick(form->Bars().CancelButton(), Qt::LeftButton);
      else
        QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    OpenThroughDialog(*form, *fake, large);

    // Proves that the timer fired during the load, when Cancel was on show, and not before or
    // after it.
    QVERIFY2(offered, c.name);
    QCOMPARE(form->StatusText(),
             QStringLiteral("OPEN FILE stopped: large.csv was not read; the window is as it was"));
    QCOMPARE(form->windowTitle(), QStringLiteral("first.csv"));
    QCOMPARE(form->LastOpenedPath(), first);
    const SurveySession& session = form->Session();
    QCOMPARE(session.currentLogName, std::string("first.csv"));
    // The first log has 44 lines, 4 of header and 40 of data. The data row total leaves out the
    // last sample, so the placed readings are 39 x 12.
    QCOMPARE(session.table.RowCount(), 42);
    QCOMPARE(session.gps.PlacedCount(), std::size_t{39 * 12});
    // Button4 is on because the log was arranged to GPS, Button5 off because it was not arranged
    // to encoder. After the fresh load further down both are off: "1236".
    QCOMPARE(EnabledButtons(*form), QStringLiteral("12346"));
    for (StringGridView* grid : form->AllGrids()) QVERIFY2(grid->isVisible(), c.name);
    QVERIFY(form->Bars().CancelButton()->isHidden());
    QVERIFY(!form->CommandRunning());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // Stopping is the user's own choice, so it is told in the status line and no message box
    // appears.
    QCOMPARE(fake->messages, QStringList());
    QVERIFY(status.startsWith(QStringLiteral("first.csv: GPS arrangement placed")));

    // Escape outside a command does nothing; the next OPEN FILE loads.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    OpenThroughDialog(*form, *fake, large);
    QCOMPARE(form->StatusText(), QStringLiteral("large.csv: 59999 data rows loaded"));
    QCOMPARE(EnabledButtons(*form), QStringLiteral("1236"));
  }
}

void StatusTest::smallerLogGivesStorageBack() {
  QTemporaryDir dir;
  const auto k3C = ConverterVariant::ThreeComponent;
  const QString large = WriteLog(QDir(dir.path()), "large.csv", LogOf(k3C, 50000));
  const QString small = WriteLog(QDir(dir.path()), "small.csv", LogOf(k3C, 50));
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(k3C, &fake);
  OpenThroughDialog(*form, *fake, large);
  form->Button2Click();
  form->Button3Click();
  // A reference, not a copy: the checks after the second load look at the live session.
  const SurveySession& session = form->Session();
  // The large log: its file (about 10 MB) and some 600,000 placed readings per mode.
  QVERIFY(session.table.StorageBytes() > 8'000'000);
  // 49999 rows x 12 give 599988 readings; the bounds stay below that, at 500000 readings of 28
  // bytes for GPS and 17 for encoder.
  QVERIFY(session.gps.StorageBytes() > 500'000 * 28);
  QVERIFY(session.enc.StorageBytes() > 500'000 * 17);

  OpenThroughDialog(*form, *fake, small);
  QVERIFY2(session.table.StorageBytes() < 100'000,
           qPrintable(QString::number(session.table.StorageBytes())));
  // Checked before the new log is arranged: the placed readings of the old log must have given up
  // their memory, not just be counted as zero.
  QCOMPARE(session.gps.StorageBytes(), std::size_t{0});
  QCOMPARE(session.enc.StorageBytes(), std::size_t{0});
  form->Button2Click();
  form->Button3Click();
  // 49 rows x 12 readings at 40 bytes each allow 23520 bytes, so storage kept at the size of the
  // large log would fail.
  QVERIFY2(session.gps.StorageBytes() <= 49 * 12 * 40,
           qPrintable(QString::number(session.gps.StorageBytes())));
  QVERIFY2(session.enc.StorageBytes() <= 49 * 12 * 40,
           qPrintable(QString::number(session.enc.StorageBytes())));
}

// Supplies main() with the application object. The class is declared in a .cpp file, so its moc
// output has to be included after it.
QTEST_MAIN(StatusTest)
#include "gui_status_test.moc"
