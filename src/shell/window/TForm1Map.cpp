// The map commands of the main window: MAP right of the options in the tool strip, View > Map
// and File > Open point files... They sit beside the standard controls without moving them.

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "shell/window/TForm1.h"
#include "shell/window/map/MapWindow.h"

namespace zelvane {
namespace {

// Right of the two check boxes (504, width 161), as far from them as the buttons are apart.
constexpr QRect kMapButtonGeometry(673, 8, 73, 25);

}  // namespace

void TForm1::AddMapCommands() {
  MapButton = new QPushButton(QStringLiteral("MAP"), Panel1);
  MapButton->setObjectName(QStringLiteral("MapButton"));
  MapButton->setGeometry(kMapButtonGeometry);
  MapButton->setToolTip(QStringLiteral("The arranged tables as a map and as sensor profiles"));
  setTabOrder(ArrSignalsCheckBox, MapButton);
  connect(MapButton, &QPushButton::clicked, this, &TForm1::MapClick);

  auto* viewMenu = new QMenu(QStringLiteral("&View"), bars_.MenuBar());
  viewMenu->setObjectName(QStringLiteral("ViewMenu"));
  bars_.MenuBar()->insertMenu(bars_.HelpMenu()->menuAction(), viewMenu);
  MapAction = viewMenu->addAction(QStringLiteral("&Map"));
  MapAction->setObjectName(QStringLiteral("MapAction"));
  MapAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  connect(MapAction, &QAction::triggered, this, &TForm1::MapClick);

  OpenPointFilesAction = new QAction(QStringLiteral("Open &point files..."), bars_.FileMenu());
  OpenPointFilesAction->setObjectName(QStringLiteral("OpenPointFilesAction"));
  OpenPointFilesAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  bars_.FileMenu()->insertAction(bars_.WriteThroughAction(), OpenPointFilesAction);
  bars_.FileMenu()->insertSeparator(bars_.QuitAction());
  connect(OpenPointFilesAction, &QAction::triggered, this, &TForm1::OpenPointFilesClick);

  // The map follows the SAVE FILES buttons: each is enabled exactly when its tables have
  // been arranged.
  Button4->installEventFilter(this);
  Button5->installEventFilter(this);
  UpdateMapCommand();
}

bool TForm1::MapAvailable() const { return Button4->isEnabled() || Button5->isEnabled(); }

void TForm1::UpdateMapCommand() {
  const bool available = MapAvailable();
  MapButton->setEnabled(available);
  MapAction->setEnabled(available);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::EnabledChange && (watched == Button4 || watched == Button5)) {
    UpdateMapCommand();
    UpdateExportCommand();
  }
  return QWidget::eventFilter(watched, event);
}

MapWindow* TForm1::EnsureMapWindow() {
  if (mapWindow_ == nullptr) {
    mapWindow_ = new MapWindow(session_, this, &details_[0]);
    OfferTargets(*mapWindow_);
  }
  return mapWindow_;
}

void TForm1::MapClick() {
  if (!MapAvailable()) {
    dialogs_->showMessage(QStringLiteral(
        "No arranged table to map yet: run ARRANGE TO GPS or ARRANGE TO ENC first."));
    return;
  }
  const bool first = mapWindow_ == nullptr;
  MapWindow* map = EnsureMapWindow();
  map->ShowTables();
  map->show();
  if (first) PlaceBeside(map);
  map->raise();
  map->activateWindow();
}

void TForm1::RedrawOpenMap() {
  if (mapWindow_ == nullptr) return;
  mapWindow_->TablesArranged();
  if (mapWindow_->isVisible()) mapWindow_->RedrawTables();
}

void TForm1::OpenPointFilesClick() {
  const QStringList paths = dialogs_->openPointFiles();
  if (paths.isEmpty()) return;
  const bool first = mapWindow_ == nullptr;
  MapWindow* map = EnsureMapWindow();
  map->ShowPointFiles(paths);
  map->show();
  if (first) PlaceBeside(map);
  map->raise();
  map->activateWindow();
}

}  // namespace zelvane
