#pragma once
// Shared pieces of the window tests: scripted dialogs, fixture logs, file bytes.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "positioning/Arrange.h"
#include "shell/window/TForm1.h"
#include "shell/window/WindowDialogs.h"

namespace zelvane::test {

// Dialogs that answer from lists and record what they were asked to show.
class FakeDialogs : public WindowDialogs {
 public:
  QString openLogFile() override;
  QString saveCombinedFile(const QString& proposedName) override;
  void showMessage(const QString& text) override;
  void showError(const QString& text) override;
  void showAbout(const QString& text) override;
  QStringList openPointFiles() override;
  std::optional<ExportChoice> chooseExport(const ExportOffer& offer) override;
  bool askQuestion(const QString& text) override;
  QString chooseSurveyFolder(const QString& start) override;
  QString saveReportFile(const QString& proposedPath) override;
  QString saveTargetsFile(const QString& proposedPath) override;

  QStringList openAnswers;  // taken in order; none left: cancelled
  QStringList saveAnswers;
  QStringList proposedNames;
  QStringList messages;
  QStringList errors;
  QStringList abouts;
  // Answers of the point-files dialog, taken in order; none left: cancelled.
  std::vector<QStringList> pointFileAnswers;
  // Answers of the export dialog, taken in order; none left: cancelled. What it was offered.
  std::vector<ExportChoice> exportAnswers;
  std::vector<ExportOffer> exportOffers;
  // Answers to questions, taken in order; none left: No. The questions asked.
  std::vector<bool> questionAnswers;
  QStringList questions;
  // Answers of the survey-folder and the report dialogs, taken in order; none left: cancelled.
  QStringList folderAnswers;
  QStringList reportAnswers;
  QStringList folderStarts;  // where the survey-folder dialog started
  QStringList proposedReports;
  // Answers of the dig list's export dialog, taken in order; none left: cancelled.
  QStringList targetAnswers;
  QStringList proposedTargets;
  // Whether the busy cursor was up while a message or an error was shown.
  bool busyAtMessage = false;
  int openCalls = 0;
  int saveCalls = 0;
};

// A window of `variant` over fake dialogs; `fake` receives them.
std::unique_ptr<TForm1> MakeForm(ConverterVariant variant, FakeDialogs** fake);

// Path of a fixture log in tests/gui/data.
QString Fixture(const QString& name);
// Fixture logs of a variant: a longer run and a shorter second one.
QString RunFixture(ConverterVariant variant);
QString SecondFixture(ConverterVariant variant);
// Copies a fixture into `folder` under `as`; returns the new path.
QString CopyFixture(const QString& fixture, const QDir& folder, const QString& as);

QByteArray ReadBytes(const QString& path);

// The point files the core itself writes for `log` arranged with `options`, read back in
// table order (one entry per table of `mode`).
std::vector<QByteArray> ExpectedPointFiles(ConverterVariant variant, const QString& log,
                                           ArrangeMode mode, const ArrangeOptions& options);

// Opens `path` through OPEN FILE of `form`.
void OpenThroughDialog(TForm1& form, FakeDialogs& fake, const QString& path);

// Which of Button1..Button6 are enabled, as a string of their digits ("1236").
QString EnabledButtons(const TForm1& form);

}  // namespace zelvane::test
