// REPORT and Save report...: the report of the last processed command, shown and written as
// the converter's --report writes it.

#include <QDir>

#include <exception>

#include "shell/window/CellText.h"
#include "shell/window/ReportWindow.h"
#include "shell/window/TForm1.h"

namespace zelvane {

namespace {

// Cuts at the last dot only, so "a.b.txt" becomes "a.b". A name without a dot, or whose last dot
// is its first character, comes back whole rather than empty.
std::string WithoutExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

void TForm1::ReportClick() {
  const bool first = reportWindow_ == nullptr;
  if (first) {
    reportWindow_ = new ReportWindow(this);
    // Connected only when the window is created: a connection made at each click would run
    // SaveReportClick several times for one request.
    connect(reportWindow_, &ReportWindow::saveRequested, this, &TForm1::SaveReportClick);
  }
  reportWindow_->ShowReport(LastReport(), ComponentCount(Variant()), DisplayText(lastReportName_));
  reportWindow_->show();
  // Where the user moves it later, it stays.
  if (first) PlaceBeside(reportWindow_);
  reportWindow_->raise();
  reportWindow_->activateWindow();
}

void TForm1::SaveReportClick() {
  if (!lastReport_) {
    dialogs_->showMessage(QStringLiteral(
        "No report to save yet: arrange a log or run a folder with field processing on."));
    return;
  }
  const QString folder = outputFolder_.isEmpty() ? dialogs_->StartFolder() : outputFolder_;
  // A last report named "field7.txt" is proposed as "field7_report.json" in the chosen folder.
  const QString proposed =
      QDir(folder).filePath(DisplayText(WithoutExtension(lastReportName_) + "_report.json"));
  const QString path = dialogs_->saveReportFile(proposed);
  if (path.isEmpty()) return;
  try {
    // The status line is reached only if the write did not throw, so it never names a file that
    // failed.
    WriteReport(NativePath(path), *lastReport_, ComponentCount(Variant()));
    ShowStatus(QStringLiteral("wrote the report into ") + path);
  } catch (const std::exception& error) {
    ShowStatus(DisplayText(error.what()));
    ShowError(error.what());
  }
}

}  // namespace zelvane
