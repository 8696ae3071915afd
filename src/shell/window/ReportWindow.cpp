/*
 * Shows a run report in two linked parts: an outline tree, and below it a table of the sensors of
 * one log. ShowReport switches between an empty page and the report page, fills the tree and shows
 * the first log; choosing another item in the tree then refills the table through ShowSensorsOf.
 * The window keeps a pointer to the report, not a copy, and reads it again at each choice, so the
 * report has to stay alive and in place until ShowReport is called with another one or with null.
 */
#include "shell/window/ReportWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/ReportOutline.h"
#include "shell/window/CellText.h"

namespace zelvane {

namespace {

// Copies the outline below `node` depth first. Constructing an item with its parent appends it
// there, which keeps the outline's order and gives the item to the tree. A node without children
// ends the recursion.
void AddChildren(QTreeWidgetItem* parent, const OutlineNode& node) {
  for (const OutlineNode& child : node.children) {
    auto* item = new QTreeWidgetItem(parent, {DisplayText(child.label), DisplayText(child.value)});
    AddChildren(item, child);
  }
}

}  // namespace

ReportWindow::ReportWindow(QWidget* parent) : QMainWindow(parent, Qt::Window) {
  setObjectName(QStringLiteral("ReportWindow"));
  setWindowTitle(QStringLiteral("Zelvane report"));
  resize(900, 640);

  empty_ = new QLabel(this);
  empty_->setObjectName(QStringLiteral("EmptyReportLabel"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  empty_->setText(QStringLiteral(
      "No report yet.\n\nA report is kept when a command runs with field processing: turn on a "
      "step or \"Keep a repair report\" in Processing > Settings..., or set a LAG, then arrange "
      "a log or run ARRANGE ALL IN FOLDER."));

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("ReportTree"));
  tree_->setColumnCount(2);
  tree_->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Value")});
  tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  sensors_ = new QTableWidget(this);
  sensors_->setObjectName(QStringLiteral("SensorTable"));
  sensors_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sensors_->verticalHeader()->hide();
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(tree_);
  split->addWidget(sensors_);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  pages_ = new QStackedWidget(this);
  // ShowReport picks the pages by number: 0 is the empty text and 1 the splitter, in the order
  // they are added here.
  pages_->addWidget(empty_);
  pages_->addWidget(split);

  about_ = new QLabel(this);
  about_->setObjectName(QStringLiteral("ReportAboutLabel"));
  save_ = new QPushButton(QStringLiteral("Save report..."), this);
  save_->setObjectName(QStringLiteral("SaveReportButton"));
  auto* top = new QHBoxLayout;
  top->addWidget(about_, 1);
  top->addWidget(save_);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->addLayout(top);
  layout->addWidget(pages_, 1);
  setCentralWidget(central);

  // The window writes no file itself; it passes the request on to whoever is connected to
  // saveRequested.
  connect(save_, &QPushButton::clicked, this, &ReportWindow::saveRequested);
  // The sensor table follows the log chosen in the outline.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    while (item != nullptr && item->parent() != nullptr) item = item->parent();
    // The first top-level item is the run and the logs follow it, so top-level item 1 is log 0.
    // The run itself, or no item at all, gives -1 and leaves the table as it is.
    const int index = item ? tree_->indexOfTopLevelItem(item) - 1 : -1;
    if (index >= 0) ShowSensorsOf(index);
  });
  // Brings the window into its empty state, with the save button off, before a report exists.
  ShowReport(nullptr, 3, QString());
}

void ReportWindow::ShowReport(const RunReport* report, int components, const QString& about) {
  // Stored before the tree is cleared, so that a selection change caused by the clearing finds the
  // new report and not the previous one.
  report_ = report;
  components_ = components;
  tree_->clear();
  sensors_->clear();
  // Clearing the table drops cells and headers but keeps its dimensions; without this line a
  // report with no logs would show blank rows.
  sensors_->setRowCount(0);
  save_->setEnabled(report != nullptr);
  if (report == nullptr) {
    about_->setText(QStringLiteral("No report"));
    pages_->setCurrentIndex(0);
    return;
  }
  about_->setText(QStringLiteral("Report of ") + about);
  pages_->setCurrentIndex(1);
  const OutlineNode outline = ReportOutline(*report, components);
  for (const OutlineNode& node : outline.children) {
    auto* item = new QTreeWidgetItem(tree_, {DisplayText(node.label), DisplayText(node.value)});
    AddChildren(item, node);
  }
  // The run and the logs open one level; the sensors stay folded.
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) tree_->topLevelItem(i)->setExpanded(true);
  // Filling the tree here chooses no item, so the first log's sensors are requested directly.
  if (!report->logs.empty()) ShowSensorsOf(0);
}

void ReportWindow::ShowSensorsOf(int log) {
  // Covers the empty state and an item past the last log. The lower bound is the caller's duty:
  // `log` must not be negative.
  if (report_ == nullptr || log >= static_cast<int>(report_->logs.size())) return;
  const SensorTable table = SensorTableOf(report_->logs[log], components_);
  sensors_->clear();
  sensors_->setColumnCount(static_cast<int>(table.columns.size()));
  sensors_->setRowCount(static_cast<int>(table.rows.size()));
  QStringList headers;
  for (const std::string& column : table.columns) headers << DisplayText(column);
  // The labels go to columns that exist, so the column count has to be set first.
  sensors_->setHorizontalHeaderLabels(headers);
  // Loops over the cells each row really has, so a row shorter than the header leaves its last
  // cells empty. The table takes ownership of the items.
  for (int r = 0; r < static_cast<int>(table.rows.size()); ++r)
    for (int c = 0; c < static_cast<int>(table.rows[r].size()); ++c)
      sensors_->setItem(r, c, new QTableWidgetItem(DisplayText(table.rows[r][c])));
  sensors_->resizeColumnsToContents();
}

// Goes down one level per label, comparing with the text shown in the first column. Among siblings
// with the same label the first one wins, and an empty path gives null.
QTreeWidgetItem* ReportWindow::Item(const QStringList& path) const {
  QTreeWidgetItem* found = nullptr;
  for (const QString& label : path) {
    QTreeWidgetItem* next = nullptr;
    const int count = found ? found->childCount() : tree_->topLevelItemCount();
    for (int i = 0; i < count && next == nullptr; ++i) {
      QTreeWidgetItem* candidate = found ? found->child(i) : tree_->topLevelItem(i);
      if (candidate->text(0) == label) next = candidate;
    }
    if (next == nullptr) return nullptr;
    found = next;
  }
  return found;
}

}  // namespace zelvane
