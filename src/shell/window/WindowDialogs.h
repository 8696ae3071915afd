#pragma once
// The dialogs and message boxes the commands use, behind one interface so that every command
// can also run against scripted answers.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "shell/window/ExportChoice.h"

namespace zelvane {

// Title of every message box and of the application.
inline constexpr char kApplicationTitle[] = "Zelvane";

class WindowDialogs {
 public:
  virtual ~WindowDialogs() = default;

  // The folder both file dialogs start in.
  virtual void SetStartFolder(const QString& folder) { startFolder_ = folder; }
  QString StartFolder() const { return startFolder_; }

  // An existing file to open; the empty text when the dialog was cancelled.
  virtual QString openLogFile() = 0;
  // The name of the combined files, `proposedName` shown first; empty when cancelled.
  virtual QString saveCombinedFile(const QString& proposedName) = 0;
  // A message with one OK button.
  virtual void showMessage(const QString& text) = 0;
  // An error that a command did not handle itself.
  virtual void showError(const QString& text) = 0;
  // What the program is: its name, variant and version.
  virtual void showAbout(const QString& text) = 0;
  // Point files to show on a map; empty when the dialog was cancelled.
  virtual QStringList openPointFiles() = 0;
  // What to export and where; nullopt when the dialog was cancelled (as it is unless a
  // front end offers the export).
  virtual std::optional<ExportChoice> chooseExport(const ExportOffer& /*offer*/) {
    return std::nullopt;
  }
  // A question with Yes and No; true for Yes.
  virtual bool askQuestion(const QString& /*text*/) { return false; }
  // The folder of a survey's logs, starting at `start`; empty when cancelled (or without
  // such a dialog).
  virtual QString chooseSurveyFolder(const QString& /*start*/) { return {}; }
  // Where a report goes, `proposedPath` shown first; empty when cancelled.
  virtual QString saveReportFile(const QString& /*proposedPath*/) { return {}; }
  // Where the map's dig list goes, `proposedPath` shown first; empty when cancelled.
  virtual QString saveTargetsFile(const QString& /*proposedPath*/) { return {}; }

 private:
  QString startFolder_;
};

// The desktop's file dialogs and modal message boxes.
class QtWindowDialogs : public WindowDialogs {
 public:
  explicit QtWindowDialogs(QWidget* parent) : parent_(parent) {}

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

 private:
  QPointer<QWidget> parent_;
};

// Documents folder of the user, or the home folder when there is none.
QString DefaultStartFolder();

}  // namespace zelvane
