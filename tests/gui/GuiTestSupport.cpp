/*
 * Lets window tests run without a person at the dialogs and gives them reference output to compare
 * with. A test queues answers in a FakeDialogs, triggers a command on the form, then reads what
 * the fake recorded; an empty queue acts as Cancel or No, so an unexpected dialog does not block.
 * MakeForm gives the window ownership of the fake and leaves the test a plain pointer to it.
 * ExpectedPointFiles bypasses the window: it loads, arranges and saves through the session
 * functions and returns the bytes written.
 */
#include "GuiTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <stdexcept>

#include "output/PointFiles.h"
#include "shell/SurveySession.h"
#include "shell/window/CellText.h"
#include "shell/window/Zelvane_3C_Unit.h"
#include "shell/window/Zelvane_Gradiometer_Unit.h"

namespace zelvane::test {

// Counts the call even when the answer is a cancel, so tests can tell a cancelled dialog from one
// that never opened.
QString FakeDialogs::openLogFile() {
  ++openCalls;
  return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

QString FakeDialogs::saveCombinedFile(const QString& proposedName) {
  ++saveCalls;
  proposedNames << proposedName;
  return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

void FakeDialogs::showMessage(const QString& text) {
  messages << text;
  // Sticky: one message shown under the busy cursor keeps the flag set, whatever follows.
  busyAtMessage = busyAtMessage || QApplication::overrideCursor() != nullptr;
}

void FakeDialogs::showError(const QString& text) {
  errors << text;
  busyAtMessage = busyAtMessage || QApplication::overrideCursor() != nullptr;
}

void FakeDialogs::showAbout(const QString& text) { abouts << text; }

QStringList FakeDialogs::openPointFiles() {
  if (pointFileAnswers.empty()) return {};
  QStringList answer = pointFileAnswers.front();
  pointFileAnswers.erase(pointFileAnswers.begin());
  return answer;
}

std::optional<ExportChoice> FakeDialogs::chooseExport(const ExportOffer& offer) {
  exportOffers.push_back(offer);
  // The offer is recorded before this return, so a cancelled export still shows what was offered.
  if (exportAnswers.empty()) return std::nullopt;
  ExportChoice answer = exportAnswers.front();
  exportAnswers.erase(exportAnswers.begin());
  return answer;
}

bool FakeDialogs::askQuestion(const QString& text) {
  questions << text;
  if (questionAnswers.empty()) return false;
  const bool answer = questionAnswers.front();
  questionAnswers.erase(questionAnswers.begin());
  return answer;
}

QString FakeDialogs::chooseSurveyFolder(const QString& start) {
  folderStarts << start;
  return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

QString FakeDialogs::saveReportFile(const QString& proposedPath) {
  proposedReports << proposedPath;
  return reportAnswers.isEmpty() ? QString() : reportAnswers.takeFirst();
}

QString FakeDialogs::saveTargetsFile(const QString& proposedPath) {
  proposedTargets << proposedPath;
  return targetAnswers.isEmpty() ? QString() : targetAnswers.takeFirst();
}

std::unique_ptr<TForm1> MakeForm(ConverterVariant variant, FakeDialogs** fake) {
  // The address is taken before the move empties `dialogs`. The form owns the object from then on,
  // so *fake must not be used after the form is gone.
  auto dialogs = std::make_unique<FakeDialogs>();
  *fake = dialogs.get();
  if (variant == ConverterVariant::ThreeComponent) {
    return std::make_unique<ThreeComponentForm>(std::move(dialogs));
  }
  return std::make_unique<GradiometerForm>(std::move(dialogs));
}

QString Fixture(const QString& name) { return QStringLiteral(ZELVANE_GUI_TEST_DATA "/") + name; }

QString RunFixture(ConverterVariant variant) {
  return Fixture(variant == ConverterVariant::ThreeComponent ? QStringLiteral("run3c.csv")
                                                             : QStringLiteral("rungrad.csv"));
}

QString SecondFixture(ConverterVariant variant) {
  return Fixture(variant == ConverterVariant::ThreeComponent ? QStringLiteral("second3c.csv")
                                                             : QStringLiteral("secondgrad.csv"));
}

QString CopyFixture(const QString& fixture, const QDir& folder, const QString& as) {
  const QString target = folder.filePath(as);
  // QFile::copy refuses to overwrite, so an earlier copy has to go first.
  QFile::remove(target);
  if (!QFile::copy(fixture, target)) {
    throw std::runtime_error("cannot copy " + fixture.toStdString());
  }
  return target;
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  // A missing file yields a readable marker, so it cannot pass for an empty file in a comparison.
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing " + path.toUtf8() + ">");
  return file.readAll();
}

std::vector<QByteArray> ExpectedPointFiles(ConverterVariant variant, const QString& log,
                                           ArrangeMode mode, const ArrangeOptions& options) {
  SurveySession session(variant);
  if (OpenLog(session, NativePath(log)).outcome != LoadOutcome::Loaded) {
    throw std::runtime_error("fixture does not load: " + log.toStdString());
  }
  ArrangeToGps(session.table, session.header, session.variant, options, session.gps);
  ArrangeToEnc(session.table, session.header, session.variant, options, session.enc);
  // The folder is deleted with `out` at return, so the files are read into memory before that.
  QTemporaryDir out;
  const std::vector<std::string> written =
      SavePointFiles(session.Tables(mode), session.currentLogName, NativePath(out.path()));
  std::vector<QByteArray> files;
  for (const std::string& path : written) files.push_back(ReadBytes(PathFromNative(path)));
  return files;
}

void OpenThroughDialog(TForm1& form, FakeDialogs& fake, const QString& path) {
  // Button1Click takes the answer while it runs, so it has to be queued first.
  fake.openAnswers << path;
  form.Button1Click();
}

QString EnabledButtons(const TForm1& form) {
  const QPushButton* buttons[] = {form.Button1, form.Button2, form.Button3,
                                  form.Button4, form.Button5, form.Button6};
  QString enabled;
  // Index 0 gives '1': with Button1 and Button3 enabled the result is "13".
  for (int i = 0; i < 6; ++i) {
    if (buttons[i]->isEnabled()) enabled += QChar('1' + i);
  }
  return enabled;
}

}  // namespace zelvane::test
