/*
 * Runs the target search, keeps its result in found_, and shows the part for the map's current
 * mode as table rows and numbered markers. FindTargets replaces found_ and Forget drops it; both
 * then call ShowModeOfMap, which points shown_ into found_->lists and rebuilds the table and the
 * markers. shown_ owns nothing, so any change of found_ must be followed by ShowModeOfMap before a
 * row is used. The map's signals drive the same path: new data shown refreshes the rows, and newly
 * arranged tables discard the result.
 */
#include "shell/window/TargetDock.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

#include "output/FileWriter.h"
#include "shell/window/BackgroundJob.h"
#include "shell/window/CellText.h"
#include "shell/window/map/MapView.h"
#include "shell/window/map/MapWindow.h"

namespace zelvane {
namespace {

// The values are the column indexes and kColumns, being last, is their count (6). A new column
// goes before it and needs a header label at the same position in the constructor.
enum Column { kNumber, kX, kY, kDepth, kFit, kAmplitude, kColumns };

// The flags leave out Qt::ItemIsEditable. The item has no owner until setItem hands it to the
// table.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// Fixed notation, never an exponent: Number(1.256, 2) gives "1.26".
QString Number(double value, int decimals) { return QString::number(value, 'f', decimals); }

}  // namespace

TargetDock::TargetDock(MapWindow& map, JobSource jobs, ChooseFile chooseFile)
    : QDockWidget(QStringLiteral("Targets"), &map),
      map_(map),
      jobs_(std::move(jobs)),
      chooseFile_(std::move(chooseFile)) {
  setObjectName(QStringLiteral("TargetDock"));
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
              QDockWidget::DockWidgetClosable);
  auto* panel = new QWidget(this);
  auto* layout = new QVBoxLayout(panel);
  auto* buttons = new QHBoxLayout;
  find_ = new QPushButton(QStringLiteral("Find targets"), panel);
  find_->setObjectName(QStringLiteral("FindTargetsButton"));
  find_->setToolTip(QStringLiteral(
      "Pick the anomalies of the arranged readings (both modes) and fit each as a buried dipole"));
  export_ = new QPushButton(QStringLiteral("Export..."), panel);
  export_->setObjectName(QStringLiteral("ExportTargetsButton"));
  export_->setToolTip(QStringLiteral("Write the targets of both modes as a CSV dig list"));
  // Stays off until there is a result; FindTargets and Forget keep it in step with found_.
  export_->setEnabled(false);
  buttons->addWidget(find_);
  buttons->addWidget(export_);
  layout->addLayout(buttons);
  summary_ = new QLabel(QStringLiteral("No targets searched yet."), panel);
  summary_->setObjectName(QStringLiteral("TargetSummary"));
  summary_->setWordWrap(true);
  layout->addWidget(summary_);
  table_ = new QTableWidget(0, kColumns, panel);
  table_->setObjectName(QStringLiteral("TargetTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("X"),
                                     QStringLiteral("Y"), QStringLiteral("Depth m"),
                                     QStringLiteral("Fit"), QStringLiteral("Amplitude nT")});
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(table_, 1);
  panel->setMinimumWidth(kTargetDockWidth);
  setWidget(panel);

  connect(find_, &QPushButton::clicked, this, &TargetDock::FindTargets);
  connect(export_, &QPushButton::clicked, this, &TargetDock::ExportTargets);
  // A row chosen by the user; the current cell the table takes with the focus is no choice.
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
    // Whole rows are selected, so the chosen items share one row and the first is enough. filling_
    // mutes the changes that ShowModeOfMap itself causes while it replaces the rows.
    const QList<QTableWidgetItem*> chosen = table_->selectedItems();
    if (!filling_ && !chosen.isEmpty()) ShowTargetOfRow(chosen.front()->row());
  });
  // A click on the row already current shows its target again (after a pan, say).
  connect(table_, &QTableWidget::cellClicked, this, [this](int row) { ShowTargetOfRow(row); });
  connect(&map_, &MapWindow::dataShown, this, &TargetDock::ShowModeOfMap);
  connect(&map_, &MapWindow::tablesArranged, this, &TargetDock::Forget);
}

void TargetDock::FindTargets() {
  const Job job = jobs_();
  find_->setEnabled(false);
  // Collected in a local first, so a search that ends without a result leaves the earlier found_
  // as it was.
  std::optional<FoundTargets> found;
  QString failure;
  try {
    // The job writes into a local of this function and found is read right after the call, so the
    // call must not return before the job has ended.
    RunWithProgress(
        &map_, QStringLiteral("Finding targets"),
        [&](const JobProgress& progress) { found = job(progress); },
        [this](const QString& line) { summary_->setText(line); }, std::chrono::milliseconds(100),
        // At once: the dialog is modal, and the tables must not change under the search.
        std::chrono::milliseconds(0));
  } catch (const JobCancelled&) {
    failure = QStringLiteral("Find targets was cancelled.");
  } catch (const std::exception& error) {
    failure = QStringLiteral("The targets could not be found: ") + DisplayText(error.what());
  }
  find_->setEnabled(true);
  if (found) {
    // This replaces the lists shown_ points into; the pointer is stale until ShowModeOfMap below
    // sets it again.
    found_ = std::move(found);
    summary_->setText(DisplayText(found_->summary));
  } else {
    summary_->setText(failure);
  }
  // Asks found_, not found: after a failed or cancelled search the earlier list is still there and
  // can still be exported.
  export_->setEnabled(found_.has_value());
  ShowModeOfMap();
  // Sent last, so a listener already sees the new summary, rows and button states.
  emit searchEnded();
}

void TargetDock::ExportTargets() {
  if (!found_) return;
  const QString path = chooseFile_();
  if (path.isEmpty()) return;
  try {
    // Commit comes after the whole text is written, and the message with the count comes after
    // Commit, so a failure in any of the three steps reports an error instead.
    ReplacingFileWriter file(NativePath(path));
    file.Write(TargetCsvText(found_->lists));
    file.Commit();
  } catch (const std::exception& error) {
    summary_->setText(QStringLiteral("The targets could not be written: ") +
                      DisplayText(error.what()));
    return;
  }
  // Counts over all lists, not just the one in the table: lists of 12 and 5 rows report 17
  // targets.
  std::size_t count = 0;
  for (const ModeTargets& list : found_->lists) count += list.rows.size();
  summary_->setText(QStringLiteral("%1 targets written to %2").arg(count).arg(path));
}

void TargetDock::Forget() {
  // Without a result the summary stays, so the text of a failed search or the initial one is not
  // replaced by a request to search anew.
  if (!found_) return;
  found_.reset();
  export_->setEnabled(false);
  summary_->setText(QStringLiteral("The tables were arranged again: find the targets anew."));
  ShowModeOfMap();
}

void TargetDock::ShowModeOfMap() {
  // Cleared first, so that no result, no shown mode or no list for that mode all end in an empty
  // table and no markers.
  shown_ = nullptr;
  const std::optional<ArrangeMode> mode = map_.ShownMode();
  if (found_ && mode)
    for (const ModeTargets& list : found_->lists)
      if (list.mode == *mode) shown_ = &list;
  filling_ = true;
  // Drops the old rows together with their items and selection; a row chosen before a change of
  // mode is not chosen again.
  table_->setRowCount(0);
  std::vector<MapStyle::Target> markers;
  if (shown_ != nullptr) {
    table_->setRowCount(static_cast<int>(shown_->rows.size()));
    for (int r = 0; r < table_->rowCount(); ++r) {
      const TargetRow& target = shown_->rows[static_cast<std::size_t>(r)];
      table_->setItem(r, kNumber, Cell(QString::number(target.id)));
      table_->setItem(r, kX, Cell(Number(target.x, 2)));
      table_->setItem(r, kY, Cell(Number(target.y, 2)));
      table_->setItem(r, kDepth, Cell(Number(target.depth, 2)));
      table_->setItem(r, kFit, Cell(Number(target.fit, 2)));
      table_->setItem(r, kAmplitude, Cell(Number(target.amplitude, 1)));
      markers.push_back({QPointF(target.x, target.y), target.id});
    }
  }
  filling_ = false;
  // Called with an empty vector too, so the numbers of the previous list do not stay on the map.
  map_.Map()->SetTargets(std::move(markers));
}

void TargetDock::ShowTargetOfRow(int row) {
  // The row comes from the table but indexes shown_, so it is checked against that list, which may
  // also be absent.
  if (shown_ == nullptr || row < 0 || row >= static_cast<int>(shown_->rows.size())) return;
  const TargetRow& target = shown_->rows[static_cast<std::size_t>(row)];
  // The map's tab comes to the front first, or the view would move out of the user's sight.
  map_.Tabs()->setCurrentWidget(map_.Map());
  map_.Map()->ShowAround(QPointF(target.x, target.y), kTargetViewSpanM);
}

}  // namespace zelvane
