/*
 * Runs the map window: a toolbar chooses what is shown, and two tabs show it as a map and as
 * profiles. A change of source or component ends in Rebuild, which copies the input on the
 * window's thread and builds the map data on a worker. The result returns to Shown on the window's
 * thread, which hands it to both views. Builds can overlap, so each carries a generation number
 * and only the newest is shown. While the code itself changes the boxes, filling_ keeps their
 * signals from starting builds.
 */
#include "shell/window/map/MapWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFutureWatcher>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include "shell/window/map/MapView.h"
#include "shell/window/map/PointFileReadings.h"
#include "shell/window/map/ProfileView.h"

namespace zelvane {
namespace {

// Brings a build's outcome back from the worker as a plain value. Null data marks a failure, and
// error then holds the exception's text.
struct Built {
  std::shared_ptr<const MapData> data;
  QString error;
};

}  // namespace

// Only prepares the controls; no map is built until one of the Show methods is called. gpsDetails
// may be null, and then the copied GPS positions are used as they are. Otherwise it has to stay
// valid for as long as the window can rebuild.
MapWindow::MapWindow(const SurveySession& session, QWidget* parent,
                     const PlacementDetails* gpsDetails)
    : QMainWindow(parent, Qt::Window), session_(session), gpsDetails_(gpsDetails) {
  setObjectName(QStringLiteral("MapWindow"));
  setWindowTitle(QStringLiteral("Zelvane map"));
  // Closing only hides the window, so its choices and data are still there when it is shown again.
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* bar = addToolBar(QStringLiteral("Map"));
  bar->setObjectName(QStringLiteral("MapToolBar"));
  bar->setMovable(false);
  source_ = new QComboBox(bar);
  source_->setObjectName(QStringLiteral("SourceBox"));
  // The source travels as item data and is looked up by it, so the items' order carries no
  // meaning.
  source_->addItem(QStringLiteral("GPS arranged"), kGps);
  source_->addItem(QStringLiteral("Encoder arranged"), kEnc);
  bar->addWidget(source_);
  component_ = new QComboBox(bar);
  component_->setObjectName(QStringLiteral("ComponentBox"));
  bar->addWidget(component_);
  palette_ = new QComboBox(bar);
  palette_->setObjectName(QStringLiteral("PaletteBox"));
  // Here the order does matter: ChosenPalette switches on the index, with 0 following the data.
  palette_->addItem(QStringLiteral("Colours: by data"));
  palette_->addItem(QStringLiteral("Viridis, 2-98 %"));
  palette_->addItem(QStringLiteral("Diverging at 0"));
  bar->addWidget(palette_);
  tracks_ = new QCheckBox(QStringLiteral("Tracks"), bar);
  tracks_->setObjectName(QStringLiteral("TracksBox"));
  // This box and the two below start checked to match the initial switches of MapView. They are
  // set before the signals are connected, so the view is not told of it.
  tracks_->setChecked(true);
  bar->addWidget(tracks_);
  unrepaired_ = new QCheckBox(QStringLiteral("Unrepaired"), bar);
  unrepaired_->setObjectName(QStringLiteral("UnrepairedBox"));
  unrepaired_->setToolTip(
      QStringLiteral("Mark readings the loading repair left at 0 (a gap of two or more samples)"));
  unrepaired_->setChecked(true);
  bar->addWidget(unrepaired_);
  gaps_ = new QCheckBox(QStringLiteral("Gaps"), bar);
  gaps_->setObjectName(QStringLiteral("GapsBox"));
  gaps_->setToolTip(QStringLiteral(
      "Hatch the ground farther than the sensor spacing from any reading inside the survey's "
      "outline: the strips to walk again"));
  gaps_->setChecked(true);
  bar->addWidget(gaps_);
  fit_ = new QPushButton(QStringLiteral("Whole map"), bar);
  fit_->setObjectName(QStringLiteral("FitButton"));
  bar->addWidget(fit_);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("MapTabs"));
  map_ = new MapView(tabs_);
  profiles_ = new ProfileView(tabs_);
  tabs_->addTab(map_, QStringLiteral("Map"));
  tabs_->addTab(profiles_, QStringLiteral("Profiles"));
  setCentralWidget(tabs_);
  notes_ = new QLabel(this);
  notes_->setObjectName(QStringLiteral("NotesLabel"));
  statusBar()->addPermanentWidget(notes_);

  // Runs before the connections are made, so the first filling starts no build.
  FillComponents();
  // The components depend on the source, so they are refilled before Rebuild reads the chosen one.
  connect(source_, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_) return;
    FillComponents();
    Rebuild();
  });
  connect(component_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) Rebuild();
  });
  // Goes through ChosenPalette because the first entry depends on the data being shown.
  connect(palette_, &QComboBox::currentIndexChanged, this,
          [this] { map_->SetPalette(ChosenPalette()); });
  connect(tracks_, &QCheckBox::toggled, map_, &MapView::SetTracksShown);
  connect(unrepaired_, &QCheckBox::toggled, map_, &MapView::SetUnrepairedShown);
  connect(gaps_, &QCheckBox::toggled, map_, &MapView::SetGapsShown);
  connect(fit_, &QPushButton::clicked, map_, &MapView::FitToGrid);
  connect(map_, &MapView::hoverTextChanged, this, [this](const QString& text) {
    if (text.isEmpty()) {
      statusBar()->clearMessage();
    } else {
      statusBar()->showMessage(text);
    }
  });
  resize(1000, 700);
}

MapWindow::~MapWindow() = default;

bool MapWindow::ShowsPointFiles() const { return source_->currentData().toInt() == kPointFiles; }

// Point files come from no arrangement, so they give no mode.
std::optional<ArrangeMode> MapWindow::ShownMode() const {
  switch (source_->currentData().toInt()) {
    case kGps:
      return ArrangeMode::Gps;
    case kEnc:
      return ArrangeMode::Enc;
    default:
      return std::nullopt;
  }
}

void MapWindow::FillComponents() {
  // Clearing and filling the box changes its current index, which would otherwise start a build
  // for every step. The flag is false on return whatever it was before, so a caller that needs it
  // set has to set it again.
  filling_ = true;
  const int keep = component_->currentIndex();
  component_->clear();
  // Point files offer one entry, named by their own caption once they are loaded. Until then data_
  // may still hold a survey table, whose quantity must not be shown here.
  if (source_->currentData().toInt() == kPointFiles) {
    component_->addItem(data_ && data_->readings.FromPointFiles() &&
                                !data_->readings.quantity.isEmpty()
                            ? data_->readings.quantity
                            : QStringLiteral("value"));
  } else {
    for (int c = 0; c < ComponentCount(session_.variant); ++c)
      component_->addItem(
          QuantityOf(QString::fromStdString(std::string(QuantityCaption(session_.variant, c)))));
    // Keeps the chosen component across the refill. With three entries, an earlier index of 2
    // stays, 5 becomes 2, and -1 from an empty box becomes 0.
    component_->setCurrentIndex(std::max(0, std::min(keep, component_->count() - 1)));
  }
  filling_ = false;
}

void MapWindow::ShowTables() {
  filling_ = true;
  const bool gpsPlaced = session_.gps.PlacedCount() > 0;
  const bool encPlaced = session_.enc.PlacedCount() > 0;
  // Encoder is chosen only when it alone holds placed readings; with both tables filled or both
  // empty, GPS is.
  const Source chosen = gpsPlaced || !encPlaced ? kGps : kEnc;
  // Made under filling_, so the change of source does not start a build of its own beside the one
  // below.
  source_->setCurrentIndex(source_->findData(chosen));
  filling_ = false;
  FillComponents();
  Rebuild();
}

void MapWindow::RedrawTables() {
  const int source = source_->currentData().toInt();
  // A map of point files does not depend on the session's tables and stays as it is.
  if (source == kPointFiles) return;
  const ArrangeMode mode = source == kGps ? ArrangeMode::Gps : ArrangeMode::Enc;
  // A table emptied by the new arrangement: show the one that holds readings.
  if (session_.Tables(mode).PlacedCount() == 0) {
    ShowTables();
    return;
  }
  Rebuild();
}

void MapWindow::ShowPointFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  pointFiles_ = paths;
  filling_ = true;
  // The entry is added with the first point files and reused afterwards, so it appears once.
  if (source_->findData(kPointFiles) < 0)
    source_->addItem(QStringLiteral("Point files"), kPointFiles);
  source_->setCurrentIndex(source_->findData(kPointFiles));
  filling_ = false;
  FillComponents();
  Rebuild();
}

MapPalette MapWindow::ChosenPalette() const {
  switch (palette_->currentIndex()) {
    case 1:
      return MapPalette::Sequential;
    case 2:
      return MapPalette::Diverging;
    default:
      // Follows the palette that the data suggests, so data_ has to be replaced before this is
      // called for a new map.
      return data_ ? data_->defaultPalette : MapPalette::Sequential;
  }
}

void MapWindow::Rebuild() {
  // The number is captured by this build and compared in Shown. If a second choice raises
  // generation_ to 2 while build 1 is running, the result of build 1 is dropped when it arrives.
  const std::uint64_t generation = ++generation_;
  // Counts the builds still running, superseded ones included; Shown takes each off again.
  ++building_;
  statusBar()->showMessage(QStringLiteral("Building the map..."));
  // A map already on show stays visible until the new one is ready.
  if (!data_) map_->SetMessage(QStringLiteral("Building the map..."));

  std::function<Built()> work;
  const int source = source_->currentData().toInt();
  if (source == kPointFiles) {
    // The paths are copied into the task, so a later ShowPointFiles can replace the member while
    // the worker reads.
    work = [paths = pointFiles_]() {
      PointFilesOutcome outcome = ReadingsOfPointFiles(paths);
      return Built{BuildMapData(std::move(outcome.readings), outcome.notes), {}};
    };
  } else {
    // The copy is taken here, on the window's thread, where the tables do not change under it.
    auto snapshot = std::make_shared<TableSnapshot>(
        SnapshotOfTable(session_, source == kGps ? ArrangeMode::Gps : ArrangeMode::Enc,
                        std::max(0, component_->currentIndex())));
    QString placement;
    if (source == kGps && gpsDetails_ != nullptr) {
      // Works on the snapshot's positions and before the task starts, so the worker projects the
      // result and the session's tables are left alone.
      gpsDetails_->MapPositions(snapshot->longitude, snapshot->latitude);
      placement = gpsDetails_->Options().geolocation.choice == GeolocationChoice::Legacy
                      ? QStringLiteral("specified positions")
                      : QStringLiteral("true positions");
    }
    // Can run only once, because it gives up its snapshot on the way; it is mutable for that
    // reason.
    work = [snapshot, placement]() mutable {
      MapReadings readings = ReadingsOfSnapshot(*snapshot);
      readings.placement = placement;
      snapshot.reset();  // the copy's memory goes before the grid's is taken
      return Built{BuildMapData(std::move(readings)), {}};
    };
  }
  auto* watcher = new QFutureWatcher<Built>(this);
  // Connected before the future is set, so even a build that ends at once is noticed.
  connect(watcher, &QFutureWatcher<Built>::finished, this, [this, watcher, generation] {
    Built built = watcher->result();
    // Deleted later and not here, because the watcher is still sending the signal that runs this
    // code.
    watcher->deleteLater();
    Shown(generation, std::move(built.data), built.error);
  });
  watcher->setFuture(QtConcurrent::run([work = std::move(work)]() -> Built {
    // Caught on the worker, so a failed build arrives as an ordinary result and result() has
    // nothing to rethrow.
    try {
      return work();
    } catch (const std::exception& error) {
      return Built{nullptr, QString::fromLocal8Bit(error.what())};
    }
  }));
}

void MapWindow::Shown(std::uint64_t generation, std::shared_ptr<const MapData> data,
                      QString error) {
  // Comes before the generation check, since a superseded build has ended too and would otherwise
  // stay in the count.
  --building_;
  // A later choice is on its way: this one is no longer wanted.
  if (generation != generation_) return;
  // A failure also clears the earlier map and profiles, so an old table is not taken for the one
  // just chosen.
  if (!data) {
    data_.reset();
    map_->SetMessage(QStringLiteral("The map could not be built: ") + error);
    profiles_->SetData(nullptr);
    statusBar()->showMessage(error);
    notes_->clear();
    emit dataShown();
    return;
  }
  data_ = std::move(data);
  // The files' caption is known only now, so the single entry is renamed from its placeholder.
  // filling_ keeps this from starting another build.
  if (source_->currentData().toInt() == kPointFiles) FillComponents();
  // data_ is already the new data here, which lets ChosenPalette pick that data's own default.
  map_->SetData(data_, ChosenPalette(), tracks_->isChecked());
  profiles_->SetData(data_);
  statusBar()->clearMessage();
  notes_->setText(data_->notes.join(QStringLiteral("; ")));
  // Sent after a failed build as well, but not for a superseded one.
  emit dataShown();
}

}  // namespace zelvane
