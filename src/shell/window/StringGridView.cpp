#include "shell/window/StringGridView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zelvane {

GridTableView::GridTableView(QWidget* parent) : QTableView(parent) {
  setFrameStyle(QFrame::NoFrame);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setShowGrid(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setCornerButtonEnabled(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  setTabKeyNavigation(false);
}

StringGridView::StringGridView(const QString& name, GridRowsModel* fixedModel,
                               GridRowsModel* bodyModel, QWidget* parent)
    : QFrame(parent), fixedModel_(fixedModel), bodyModel_(bodyModel) {
  setObjectName(name);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

  fixed_ = new GridTableView(this);
  fixed_->setObjectName(name + QStringLiteral("FixedRows"));
  fixed_->setModel(fixedModel_);
  fixed_->setSelectionMode(QAbstractItemView::NoSelection);
  fixed_->setFocusPolicy(Qt::NoFocus);
  fixed_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fixed_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fixed_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  body_ = new GridTableView(this);
  body_->setObjectName(name + QStringLiteral("Rows"));
  body_->setModel(bodyModel_);
  body_->setSelectionBehavior(QAbstractItemView::SelectRows);
  body_->setSelectionMode(QAbstractItemView::ContiguousSelection);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(fixed_);
  layout->addWidget(body_, 1);
  setFocusProxy(body_);

  SetRowHeight(rowHeight_);
  SetCellColour(cellColour_);
  UpdateFixedColours();

  // The fixed rows scroll sideways with the rest.
  connect(body_->horizontalScrollBar(), &QScrollBar::valueChanged, fixed_->horizontalScrollBar(),
          &QScrollBar::setValue);
  connect(fixed_->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
          [this] { fixed_->horizontalScrollBar()->setValue(body_->horizontalScrollBar()->value()); });
  connect(body_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { emit TopRowChanged(TopRow()); });
  connect(bodyModel_, &QAbstractItemModel::modelReset, this, &StringGridView::UpdateFixedHeight);
  ConnectSelection();

  body_->viewport()->installEventFilter(this);
  fixed_->viewport()->installEventFilter(this);
  UpdateFixedHeight();
}

void StringGridView::ConnectSelection() {
  QItemSelectionModel* selection = body_->selectionModel();
  connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { emit SelectionMoved(); });
  connect(selection, &QItemSelectionModel::currentRowChanged, this, [this] { emit SelectionMoved(); });
}

int StringGridView::TopRow() const {
  return FixedRowCount() + body_->verticalScrollBar()->value();
}

void StringGridView::SetTopRow(int row) {
  body_->verticalScrollBar()->setValue(std::max(row - FixedRowCount(), 0));
}

int StringGridView::SelectedRow() const {
  const QModelIndex current = body_->selectionModel()->currentIndex();
  if (!current.isValid()) return -1;
  return FixedRowCount() + current.row();
}

void StringGridView::SelectRow(int row) {
  const int bodyRow = row - FixedRowCount();
  if (bodyRow < 0 || bodyRow >= bodyModel_->rowCount()) return;
  const QModelIndex current = body_->selectionModel()->currentIndex();
  const int column = current.isValid() ? current.column() : 0;
  body_->selectionModel()->setCurrentIndex(
      bodyModel_->index(bodyRow, column),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void StringGridView::FollowSelection(const StringGridView& leader) {
  const int rows = bodyModel_->rowCount();
  const int lastColumn = bodyModel_->columnCount() - 1;
  if (lastColumn < 0) return;
  QItemSelection selection;
  for (const QItemSelectionRange& range : leader.body_->selectionModel()->selection()) {
    const int top = std::max(range.top(), 0);
    const int bottom = std::min(range.bottom(), rows - 1);
    if (top > bottom) continue;
    selection.select(bodyModel_->index(top, 0), bodyModel_->index(bottom, lastColumn));
  }
  QItemSelectionModel* own = body_->selectionModel();
  own->select(selection, QItemSelectionModel::ClearAndSelect);
  const QModelIndex current = leader.body_->selectionModel()->currentIndex();
  if (current.isValid() && current.row() < rows) {
    own->setCurrentIndex(bodyModel_->index(current.row(), std::min(current.column(), lastColumn)),
                         QItemSelectionModel::NoUpdate);
  }
}

void StringGridView::SetColumnWidth(int width) {
  for (QTableView* view : {static_cast<QTableView*>(fixed_), static_cast<QTableView*>(body_)}) {
    QHeaderView* header = view->horizontalHeader();
    header->setDefaultSectionSize(width);
    for (int c = 0; c < header->count(); ++c) header->resizeSection(c, width);
  }
}

int StringGridView::ColumnWidth(int column) const {
  return body_->horizontalHeader()->sectionSize(column);
}

void StringGridView::SetRowHeight(int height) {
  rowHeight_ = height;
  fixed_->verticalHeader()->setDefaultSectionSize(height);
  body_->verticalHeader()->setDefaultSectionSize(height);
  UpdateFixedHeight();
}

void StringGridView::SetCellColour(const QColor& colour) {
  cellColour_ = colour;
  QPalette palette = body_->palette();
  palette.setColor(QPalette::Base, colour);
  palette.setColor(QPalette::Text, Qt::black);
  body_->setPalette(palette);
}

void StringGridView::SetScrollBars(Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical) {
  body_->setHorizontalScrollBarPolicy(horizontal);
  body_->setVerticalScrollBarPolicy(vertical);
}

void StringGridView::UpdateFixedHeight() {
  const int fixedRows = FixedRowCount();
  fixed_->setFixedHeight(fixedRows * rowHeight_);
  fixed_->setVisible(fixedRows > 0);
}

void StringGridView::UpdateFixedMargin() {
  // The fixed rows end where the scrolling rows end, left of the vertical scroll bar.
  fixed_->SetRightMargin(std::max(body_->width() - body_->viewport()->width(), 0));
}

void StringGridView::UpdateFixedColours() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  palette.setColor(QPalette::Text, palette.color(QPalette::ButtonText));
  fixed_->setPalette(palette);
}

bool StringGridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_->viewport() && event->type() == QEvent::Resize) {
    UpdateFixedMargin();
  } else if (watched == fixed_->viewport() && event->type() == QEvent::Wheel) {
    // The wheel over the fixed rows scrolls the grid.
    QCoreApplication::sendEvent(body_->viewport(), event);
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

void StringGridView::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) UpdateFixedColours();
}

void ScrollGroup::Add(StringGridView* grid) {
  grids_.push_back(grid);
  connect(grid, &StringGridView::TopRowChanged, this, [this, grid] { Follow(grid); });
  connect(grid, &StringGridView::SelectionMoved, this, [this, grid] { Follow(grid); });
}

void ScrollGroup::Follow(StringGridView* leader) {
  if (following_) return;
  following_ = true;
  for (StringGridView* other : grids_) {
    if (other == leader) continue;
    other->SetTopRow(leader->TopRow());
    other->FollowSelection(*leader);
    // Taking the selection may have scrolled it to its current row; the leader's top row wins.
    other->SetTopRow(leader->TopRow());
  }
  following_ = false;
}

}  // namespace zelvane
