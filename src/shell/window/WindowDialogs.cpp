/*
 * Puts the window's questions to the user through modal Qt dialogs, so each call returns only when
 * its dialog is closed. The file and folder choosers answer a cancel with an empty string or list,
 * and chooseExport with no value, so callers must test for these before going on. The choosers
 * only return paths; reading and writing is left to the caller.
 */
#include "shell/window/WindowDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

#include "shell/window/ExportDialog.h"

namespace zelvane {

// The documents folder may be reported without existing on disk, hence the second test; the home
// folder is the fallback for both cases.
QString DefaultStartFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QDir(documents).exists()) return documents;
  return QDir::homePath();
}

QString QtWindowDialogs::openLogFile() {
  // No file-type filter: any file may be a log.
  return QFileDialog::getOpenFileName(parent_, QString(), StartFolder());
}

QStringList QtWindowDialogs::openPointFiles() {
  return QFileDialog::getOpenFileNames(parent_, QStringLiteral("Open point files"), StartFolder(),
                                       QStringLiteral("Point files (*.txt);;All files (*)"));
}

QString QtWindowDialogs::chooseSurveyFolder(const QString& start) {
  return QFileDialog::getExistingDirectory(parent_, QStringLiteral("Folder of the survey's logs"),
                                           start);
}

// The proposed path sets both the starting folder and the file name. The dialog itself asks before
// an existing file is chosen, unlike saveCombinedFile.
QString QtWindowDialogs::saveReportFile(const QString& proposedPath) {
  return QFileDialog::getSaveFileName(parent_, QStringLiteral("Save report"), proposedPath,
                                      QStringLiteral("Reports (*.json);;All files (*)"));
}

QString QtWindowDialogs::saveTargetsFile(const QString& proposedPath) {
  return QFileDialog::getSaveFileName(parent_, QStringLiteral("Export targets"), proposedPath,
                                      QStringLiteral("Dig lists (*.csv);;All files (*)"));
}

// filePath joins the start folder and the name, but returns an absolute name unchanged.
QString QtWindowDialogs::saveCombinedFile(const QString& proposedName) {
  // No filter, no default extension, no question when the file exists.
  return QFileDialog::getSaveFileName(parent_, QString(),
                                      QDir(StartFolder()).filePath(proposedName), QString(),
                                      nullptr, QFileDialog::DontConfirmOverwrite);
}

void QtWindowDialogs::showMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok,
                  parent_);
  box.exec();
}

void QtWindowDialogs::showError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle), text,
                  QMessageBox::Ok, parent_);
  box.exec();
}

void QtWindowDialogs::showAbout(const QString& text) {
  QMessageBox::about(parent_, QStringLiteral("About ") + QString::fromUtf8(kApplicationTitle),
                     text);
}

std::optional<ExportChoice> QtWindowDialogs::chooseExport(const ExportOffer& offer) {
  ExportDialog dialog(offer, parent_);
  // Anything but acceptance gives no value, so the choice is read only from an accepted dialog,
  // while it still exists.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}

// No is the default button, so pressing Enter straight away does not agree; only Yes gives true.
bool QtWindowDialogs::askQuestion(const QString& text) {
  return QMessageBox::question(parent_, QString::fromUtf8(kApplicationTitle), text,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace zelvane
