// The dig list beside the map: a Targets dock in the MAP window, offered where the build has
// the dig-list layer. The one place of the window that asks whether it has.

#include <QDir>
#include <QFileInfo>

#include "shell/window/CellText.h"
#include "shell/window/TForm1.h"
#include "shell/window/map/MapWindow.h"
#if ZELVANE_HAVE_TARGETS
#include "shell/window/TargetDock.h"
#endif

namespace zelvane {

void TForm1::OfferTargets([[maybe_unused]] MapWindow& map) {
#if ZELVANE_HAVE_TARGETS
  // Taken on the window's thread when Find targets is clicked: the last folder run's logs
  // while its last log stays loaded, else the tables of the loaded log.
  const auto jobs = [this]() -> TargetDock::Job {
    if (lastFolderRun_) {
      const TargetFolderRun run{lastFolderRun_->sourceFolder, lastFolderRun_->options};
      return [variant = Variant(), run](const TargetProgress& progress) {
        return FindTargetsOfFolderRun(variant, run, progress);
      };
    }
    return [this](const TargetProgress& progress) {
      return FindTargetsOfTables(session_, {&details_[0], &details_[1]}, progress);
    };
  };
  const auto chooseFile = [this] {
    const std::string& base =
        lastFolderRun_ ? lastFolderRun_->combinedBase : session_.currentLogName;
    const QString proposed = QDir(outputFolder_.isEmpty() ? dialogs_->StartFolder() : outputFolder_)
                                 .filePath(QFileInfo(PathFromNative(base)).completeBaseName() +
                                           QStringLiteral("_targets.csv"));
    return dialogs_->saveTargetsFile(proposed);
  };
  auto* dock = new TargetDock(map, jobs, chooseFile);
  map.addDockWidget(Qt::RightDockWidgetArea, dock);
#endif
}

}  // namespace zelvane
