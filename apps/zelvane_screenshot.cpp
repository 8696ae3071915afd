// Renders one program's window with a log opened and arranged both ways into a PNG:
//   zelvane-screenshot 3c|gradiometer LOG PNG [WIDTH HEIGHT] [--report REPORT_PNG]
// With --report, the log is then arranged again with spikes replaced and its repair report kept,
// and the processing settings and the REPORT view are rendered into REPORT_PNG, side by side.
// The pictures in docs/ are made with it.

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "processing/ProcessingOptions.h"
#include "shell/window/ProcessingDialog.h"
#include "shell/window/ReportWindow.h"
#include "shell/window/Theme.h"
#include "shell/window/WindowDialogs.h"
#include "shell/window/Zelvane_3C_Unit.h"
#include "shell/window/Zelvane_Gradiometer_Unit.h"

namespace {

// Answers the open dialog with the given log; messages go to stderr.
class ScriptedDialogs : public zelvane::WindowDialogs {
 public:
  explicit ScriptedDialogs(QString log) : log_(std::move(log)) {}
  QString openLogFile() override { return log_; }
  QString saveCombinedFile(const QString&) override { return QString(); }
  void showMessage(const QString& text) override { Report(text); }
  void showError(const QString& text) override { Report(text); }
  void showAbout(const QString& text) override { Report(text); }
  QStringList openPointFiles() override { return {}; }

 private:
  static void Report(const QString& text) {
    QTextStream(stderr) << "zelvane-screenshot: " << text << '\n';
  }
  QString log_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments();
  QString reportPng;
  if (const qsizetype at = args.indexOf(QStringLiteral("--report"));
      at > 0 && at + 1 < args.size()) {
    reportPng = args[at + 1];
    args.remove(at, 2);
  }
  if (args.size() != 4 && args.size() != 6) {
    std::fputs(
        "usage: zelvane-screenshot 3c|gradiometer LOG PNG [WIDTH HEIGHT] [--report REPORT_PNG]\n",
        stderr);
    return 1;
  }
  zelvane::ApplySlateGreyTheme(app);
  // The application's title; message boxes carry it themselves, and window captions stay
  // exactly the program's caption or the log's name.
  QApplication::setApplicationName(QString::fromUtf8(zelvane::kApplicationTitle));

  auto dialogs = std::make_unique<ScriptedDialogs>(QFileInfo(args[2]).absoluteFilePath());
  std::unique_ptr<zelvane::TForm1> form;
  if (args[1] == QLatin1String("3c")) {
    form = std::make_unique<zelvane::ThreeComponentForm>(std::move(dialogs));
  } else if (args[1] == QLatin1String("gradiometer")) {
    form = std::make_unique<zelvane::GradiometerForm>(std::move(dialogs));
  } else {
    std::fputs("zelvane-screenshot: variant must be 3c or gradiometer\n", stderr);
    return 1;
  }

  QSize size(1280, 800);
  if (args.size() == 6) size = QSize(args[4].toInt(), args[5].toInt());
  form->resize(size);
  form->show();
  QApplication::processEvents();

  form->Button1Click();
  form->Button2Click();
  form->Button3Click();
  // Show a selection moving through the GPS group.
  form->PointGrid(zelvane::ArrangeMode::Gps, 1)->SelectRow(5);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();

  if (!form->grab().save(args[3])) {
    QTextStream(stderr) << "zelvane-screenshot: cannot write " << args[3] << '\n';
    return 2;
  }
  if (reportPng.isEmpty()) return 0;

  // Spikes replaced and the report kept: the arranged tables are arranged again with them.
  zelvane::ProcessingOptions options;
  options.despike = zelvane::DespikeSettings{};
  form->SetProcessingSettings(options, true);
  form->ProcessingSettingsClick();
  form->ReportClick();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const QPixmap settings = form->ProcessingSettingsDialog()->grab();
  const QPixmap report = form->ReportView()->grab();
  QPixmap both(settings.width() + 12 + report.width(),
               std::max(settings.height(), report.height()));
  both.fill(Qt::white);
  {
    QPainter painter(&both);
    painter.drawPixmap(0, 0, settings);
    painter.drawPixmap(settings.width() + 12, 0, report);
  }
  if (!both.save(reportPng)) {
    QTextStream(stderr) << "zelvane-screenshot: cannot write " << reportPng << '\n';
    return 2;
  }
  return 0;
}
