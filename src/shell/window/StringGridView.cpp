#include "shell/window/StringGridView.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace zelvane {

namespace {

// Rows scrolled per tick while a drag selection rests at an edge grow up to a page.
constexpr int kDragScrollInterval = 50;

int FloorDiv(long long value, int divisor) {
  return static_cast<int>(value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor));
}

// Sorted, overlapping and touching ranges merged.
std::vector<StringGridView::RowRange> Merged(std::vector<StringGridView::RowRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<StringGridView::RowRange> merged;
  for (const auto& range : ranges) {
    if (range.first > range.last) continue;
    if (!merged.empty() && range.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

}  // namespace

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

void GridTableView::ShowRowsOf(StringGridView* grid) {
  grid_ = grid;
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The grid brings the current cell into view itself, in whole rows.
  setAutoScroll(false);
}

void GridTableView::SetRightMargin(int pixels) {
  rightMargin_ = pixels;
  if (viewportMargins().right() != pixels) setViewportMargins(0, 0, pixels, 0);
}

void GridTableView::updateGeometries() {
  QTableView::updateGeometries();
  // The table view sets its margins for its headers (hidden here) and drops ours.
  if (viewportMargins().right() != rightMargin_) setViewportMargins(0, 0, rightMargin_, 0);
  // The window's first row stays at the top: the rows scroll by moving the window.
  if (grid_ != nullptr) verticalScrollBar()->setRange(0, 0);
}

void GridTableView::keyPressEvent(QKeyEvent* event) {
  if (grid_ == nullptr) {
    QTableView::keyPressEvent(event);
    return;
  }
  if (grid_->KeyPressed(event)) return;
  // No search by typing: it would search the window only.
  if (!event->text().isEmpty() && !(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();
    return;
  }
  QTableView::keyPressEvent(event);
}

void GridTableView::mousePressEvent(QMouseEvent* event) {
  if (grid_ == nullptr || !grid_->MousePressed(event)) QTableView::mousePressEvent(event);
}

void GridTableView::mouseMoveEvent(QMouseEvent* event) {
  if (grid_ == nullptr || !grid_->MouseMoved(event)) QTableView::mouseMoveEvent(event);
}

void GridTableView::mouseReleaseEvent(QMouseEvent* event) {
  if (grid_ == nullptr || !grid_->MouseReleased(event)) QTableView::mouseReleaseEvent(event);
}

void GridTableView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Cells are not edited: a double click is a click.
  if (grid_ == nullptr || !grid_->MousePressed(event)) QTableView::mouseDoubleClickEvent(event);
}

void GridTableView::wheelEvent(QWheelEvent* event) {
  if (grid_ == nullptr) {
    QTableView::wheelEvent(event);
    return;
  }
  grid_->Wheel(event);
}

void GridTableView::focusInEvent(QFocusEvent* event) {
  if (grid_ == nullptr) {
    QTableView::focusInEvent(event);
    return;
  }
  QAbstractScrollArea::focusInEvent(event);
  grid_->FocusEntered(event->reason());
  viewport()->update();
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

  window_ = new RowWindowModel(bodyModel_, this);
  body_ = new GridTableView(this);
  body_->setObjectName(name + QStringLiteral("Rows"));
  body_->ShowRowsOf(this);
  body_->setModel(window_);
  body_->setSelectionBehavior(QAbstractItemView::SelectRows);
  body_->setSelectionMode(QAbstractItemView::ContiguousSelection);

  vbar_ = new QScrollBar(Qt::Vertical, this);
  vbar_->setObjectName(name + QStringLiteral("VerticalScrollBar"));
  vbar_->setFocusPolicy(Qt::NoFocus);
  corner_ = new QWidget(this);
  corner_->hide();

  // The fixed rows span the grid but end, as the scrolling rows do, left of the vertical
  // scroll bar (UpdateFixedMargin); the bar ends above the horizontal one.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(fixed_, 0, 0, 1, 2);
  layout->addWidget(body_, 1, 0, 2, 1);
  layout->addWidget(vbar_, 1, 1);
  layout->addWidget(corner_, 2, 1);
  layout->setRowStretch(1, 1);
  layout->setColumnStretch(0, 1);
  setFocusProxy(body_);

  SetRowHeight(rowHeight_);
  SetCellColour(cellColour_);
  UpdateFixedColours();

  // The fixed rows scroll sideways with the rest.
  connect(body_->horizontalScrollBar(), &QScrollBar::valueChanged, fixed_->horizontalScrollBar(),
          &QScrollBar::setValue);
  connect(fixed_->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
          [this] { fixed_->horizontalScrollBar()->setValue(body_->horizontalScrollBar()->value()); });
  connect(vbar_, &QScrollBar::valueChanged, this, [this] {
    UpdateRowWindow();
    emit TopRowChanged(TopRow());
  });
  connect(bodyModel_, &QAbstractItemModel::modelReset, this, &StringGridView::TableReset);

  body_->viewport()->installEventFilter(this);
  fixed_->viewport()->installEventFilter(this);
  UpdateFixedHeight();
  UpdateScrollRange();
}

Qt::ScrollBarPolicy StringGridView::HorizontalScrollBarPolicy() const {
  return body_->horizontalScrollBarPolicy();
}

int StringGridView::VisibleRowCount() const {
  return std::max(body_->viewport()->height() / rowHeight_, 1);
}

int StringGridView::Top() const { return vbar_->value(); }

int StringGridView::TopRow() const { return FixedRowCount() + Top(); }

void StringGridView::SetTopRow(int row) { vbar_->setValue(std::max(row - FixedRowCount(), 0)); }

void StringGridView::SelectRow(int row) {
  const int bodyRow = row - FixedRowCount();
  if (bodyRow < 0 || bodyRow >= BodyRows()) return;
  const int column = current_ >= 0 ? currentColumn_ : 0;
  SetSelection({{bodyRow, bodyRow}}, bodyRow, column, bodyRow);
  if (isVisible()) {
    EnsureCurrentVisible();
    ScrollCurrentColumnIntoView();
  }
}

std::vector<StringGridView::RowRange> StringGridView::SelectedRanges() const {
  std::vector<RowRange> ranges = selected_;
  const int fixed = FixedRowCount();
  for (RowRange& range : ranges) {
    range.first += fixed;
    range.last += fixed;
  }
  return ranges;
}

long long StringGridView::SelectedRowCount() const {
  long long count = 0;
  for (const RowRange& range : selected_) count += range.last - range.first + 1;
  return count;
}

bool StringGridView::IsRowSelected(int row) const {
  const int bodyRow = row - FixedRowCount();
  return std::any_of(selected_.begin(), selected_.end(), [bodyRow](const RowRange& range) {
    return bodyRow >= range.first && bodyRow <= range.last;
  });
}

void StringGridView::FollowSelection(const StringGridView& leader) {
  const int rows = BodyRows();
  const int lastColumn = bodyModel_->columnCount() - 1;
  if (lastColumn < 0) return;
  std::vector<RowRange> ranges;
  for (const RowRange& range : leader.selected_) {
    const RowRange own{std::max(range.first, 0), std::min(range.last, rows - 1)};
    if (own.first <= own.last) ranges.push_back(own);
  }
  int current = current_;
  int column = currentColumn_;
  if (leader.current_ >= 0 && leader.current_ < rows) {
    current = leader.current_;
    column = std::min(leader.currentColumn_, lastColumn);
  }
  const int anchor = leader.anchor_ < rows ? leader.anchor_ : anchor_;
  SetSelection(std::move(ranges), current, column, anchor);
}

void StringGridView::SetSelection(std::vector<RowRange> ranges, int current, int column,
                                  int anchor) {
  ranges = Merged(std::move(ranges));
  const bool moved = ranges != selected_ || current != current_;
  selected_ = std::move(ranges);
  current_ = current;
  currentColumn_ = column;
  anchor_ = anchor;
  MirrorSelection();
  if (moved) emit SelectionMoved();
}

void StringGridView::SelectRange(int anchor, int row) {
  SetSelection({{std::min(anchor, row), std::max(anchor, row)}}, row, currentColumn_, anchor);
}

void StringGridView::MoveCurrent(int row, int column, bool extend) {
  currentColumn_ = column;
  if (extend) {
    const int anchor = anchor_ >= 0 ? anchor_ : (current_ >= 0 ? current_ : row);
    SelectRange(std::min(anchor, BodyRows() - 1), row);
  } else {
    SetSelection({{row, row}}, row, column, row);
  }
}

void StringGridView::EnsureCurrentVisible() {
  if (current_ < 0) return;
  const int visible = VisibleRowCount();
  if (current_ < Top()) {
    vbar_->setValue(current_);
  } else if (current_ > Top() + visible - 1) {
    vbar_->setValue(current_ - visible + 1);
  }
}

void StringGridView::ScrollCurrentColumnIntoView() {
  const int windowRow = current_ - window_->FirstRow();
  if (current_ < 0 || windowRow >= window_->rowCount() || windowRow < 0) return;
  body_->scrollTo(window_->index(windowRow, currentColumn_));
}

int StringGridView::BodyRowAt(int y) const { return Top() + FloorDiv(y, rowHeight_); }

int StringGridView::ColumnAt(int x) const { return body_->columnAt(x); }

bool StringGridView::KeyPressed(QKeyEvent* event) {
  const int rows = BodyRows();
  const int columns = window_->columnCount();
  if (rows == 0 || columns == 0) return false;
  if (event == QKeySequence::SelectAll) {
    SetSelection({{0, rows - 1}}, current_, currentColumn_, anchor_);
    event->accept();
    return true;
  }
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
    if (current_ >= 0) SelectRange(anchor_ >= 0 ? anchor_ : current_, current_);
    event->accept();
    return true;
  }

  int row = current_;
  int column = currentColumn_;
  const int viewportHeight = body_->viewport()->height();
  switch (event->key()) {
    case Qt::Key_Up:
      row = row - 1;
      break;
    case Qt::Key_Down:
      row = row + 1;
      break;
    case Qt::Key_Left:
      column = column - 1;
      break;
    case Qt::Key_Right:
      column = column + 1;
      break;
    case Qt::Key_Home:
      column = 0;
      if (control) row = 0;
      break;
    case Qt::Key_End:
      column = columns - 1;
      if (control) row = rows - 1;
      break;
    case Qt::Key_PageUp: {
      // The row a viewport above the current row's bottom edge.
      const long long y = static_cast<long long>(row + 1) * rowHeight_ - 1 - viewportHeight;
      row = y < 0 ? 0 : FloorDiv(y, rowHeight_);
      break;
    }
    case Qt::Key_PageDown: {
      // The row a viewport below the current row's top edge.
      const long long y = static_cast<long long>(row) * rowHeight_ + viewportHeight;
      row = FloorDiv(y, rowHeight_);
      break;
    }
    default:
      return false;
  }
  // Without a current cell, every move starts at the first cell.
  if (current_ < 0) {
    row = 0;
    column = 0;
  }
  row = std::clamp(row, 0, rows - 1);
  column = std::clamp(column, 0, columns - 1);
  if (current_ >= 0 && row == current_ && column == currentColumn_) {
    event->ignore();
    return true;
  }
  MoveCurrent(row, column, shift);
  EnsureCurrentVisible();
  ScrollCurrentColumnIntoView();
  event->accept();
  return true;
}

bool StringGridView::MousePressed(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  const int rows = BodyRows();
  const int row = BodyRowAt(position.y());
  const int column = ColumnAt(position.x());
  const bool onCell = row >= 0 && row < rows && column >= 0;
  const bool extend = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  event->accept();
  if (event->button() == Qt::LeftButton) {
    if (!onCell) {
      // A click beside the rows clears the selection.
      if (!extend) SetSelection({}, current_, currentColumn_, anchor_);
      return true;
    }
    dragging_ = true;
    dragPosition_ = position;
    MoveCurrent(row, column, extend);
  } else if (event->button() == Qt::RightButton && onCell) {
    // The right button takes an unselected row; it keeps a selection it falls into.
    if (!extend && !IsRowSelected(FixedRowCount() + row)) {
      MoveCurrent(row, column, false);
    } else {
      SetSelection(selected_, row, column, anchor_);
    }
  }
  return true;
}

bool StringGridView::MouseMoved(QMouseEvent* event) {
  event->accept();
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return true;
  dragPosition_ = event->position().toPoint();
  DragTo(dragPosition_);
  const QRect area = body_->viewport()->rect();
  const int margin = body_->autoScrollMargin();
  const bool nearEdge = dragPosition_.y() - area.top() < margin ||
                        area.bottom() - dragPosition_.y() < margin ||
                        dragPosition_.x() - area.left() < margin ||
                        area.right() - dragPosition_.x() < margin;
  if (nearEdge && !dragScroll_.isActive()) {
    dragScrollStep_ = 0;
    dragScroll_.start(kDragScrollInterval, this);
  }
  return true;
}

bool StringGridView::MouseReleased(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) {
    dragging_ = false;
    dragScroll_.stop();
  }
  return true;
}

void StringGridView::DragTo(QPoint position) {
  const int rows = BodyRows();
  if (rows == 0 || anchor_ < 0) return;
  const int row = std::clamp(BodyRowAt(position.y()), 0, rows - 1);
  const int column = ColumnAt(position.x());
  if (column >= 0) currentColumn_ = column;
  SelectRange(std::min(anchor_, rows - 1), row);
}

void StringGridView::timerEvent(QTimerEvent* event) {
  if (event->timerId() != dragScroll_.timerId()) {
    QFrame::timerEvent(event);
    return;
  }
  const QRect area = body_->viewport()->rect();
  const int margin = body_->autoScrollMargin();
  const QPoint p = dragPosition_;
  QScrollBar* hbar = body_->horizontalScrollBar();
  const bool up = p.y() - area.top() < margin;
  const bool down = area.bottom() - p.y() < margin;
  const bool left = p.x() - area.left() < margin;
  const bool right = area.right() - p.x() < margin;
  if (!dragging_ || !(up || down || left || right)) {
    dragScroll_.stop();
    return;
  }
  dragScrollStep_ = std::min(dragScrollStep_ + 1, std::max(VisibleRowCount(), 1));
  if (up) vbar_->setValue(Top() - dragScrollStep_);
  if (down) vbar_->setValue(Top() + dragScrollStep_);
  if (left) hbar->setValue(hbar->value() - std::min(dragScrollStep_, hbar->pageStep()));
  if (right) hbar->setValue(hbar->value() + std::min(dragScrollStep_, hbar->pageStep()));
  DragTo(p);
}

void StringGridView::Wheel(QWheelEvent* event) {
  // As a scroll area does: the wheel moves the scroll bars, shown or not.
  if (std::abs(event->angleDelta().x()) > std::abs(event->angleDelta().y())) {
    QCoreApplication::sendEvent(body_->horizontalScrollBar(), event);
  } else {
    QCoreApplication::sendEvent(vbar_, event);
  }
}

void StringGridView::FocusEntered(Qt::FocusReason reason) {
  // Entered by the keyboard, the grid gets a current cell (the first) but no selection.
  if (current_ >= 0 || reason == Qt::MouseFocusReason || BodyRows() == 0) return;
  SetSelection(selected_, 0, 0, anchor_);
}

void StringGridView::TableReset() {
  selected_.clear();
  current_ = -1;
  currentColumn_ = 0;
  anchor_ = -1;
  dragging_ = false;
  dragScroll_.stop();
  UpdateFixedHeight();
  UpdateScrollRange();
}

void StringGridView::UpdateScrollRange() {
  const int rows = BodyRows();
  const int visible = VisibleRowCount();
  vbar_->setSingleStep(1);
  vbar_->setPageStep(std::max(std::min(visible, rows), 1));
  vbar_->setRange(0, std::max(rows - visible, 0));
  UpdateScrollBarVisibility();
  UpdateRowWindow();
}

void StringGridView::UpdateRowWindow() {
  // The rows in sight, a partly shown last one included, and one to spare.
  const int capacity = (body_->viewport()->height() + rowHeight_ - 1) / rowHeight_ + 1;
  window_->SetWindow(Top(), std::max(capacity, 1));
  MirrorSelection();
}

void StringGridView::MirrorSelection() {
  QItemSelectionModel* model = body_->selectionModel();
  const int first = window_->FirstRow();
  const int rows = window_->rowCount();
  const int lastColumn = window_->columnCount() - 1;
  QItemSelection selection;
  if (rows > 0 && lastColumn >= 0) {
    for (const RowRange& range : selected_) {
      const int top = std::max(range.first, first);
      const int bottom = std::min(range.last, first + rows - 1);
      if (top > bottom) continue;
      selection.select(window_->index(top - first, 0), window_->index(bottom - first, lastColumn));
    }
  }
  if (selection != model->selection()) model->select(selection, QItemSelectionModel::ClearAndSelect);
  const int windowRow = current_ - first;
  if (current_ >= 0 && windowRow < rows && lastColumn >= 0) {
    const QModelIndex current =
        window_->index(windowRow, std::clamp(currentColumn_, 0, lastColumn));
    if (model->currentIndex() != current) {
      model->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
  } else if (model->currentIndex().isValid()) {
    model->clearCurrentIndex();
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
  rowHeight_ = std::max(height, 1);
  fixed_->verticalHeader()->setDefaultSectionSize(rowHeight_);
  body_->verticalHeader()->setDefaultSectionSize(rowHeight_);
  UpdateFixedHeight();
  UpdateScrollRange();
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
  vbarPolicy_ = vertical;
  UpdateScrollBarVisibility();
}

void StringGridView::UpdateScrollBarVisibility() {
  bool shown = false;
  switch (vbarPolicy_) {
    case Qt::ScrollBarAlwaysOn:
      shown = true;
      break;
    case Qt::ScrollBarAlwaysOff:
      shown = false;
      break;
    case Qt::ScrollBarAsNeeded:
      shown = vbar_->maximum() > vbar_->minimum();
      break;
  }
  if (vbar_->isHidden() == shown) vbar_->setVisible(shown);
  UpdateFixedMargin();
  UpdateCorner();
}

void StringGridView::UpdateFixedMargin() {
  fixed_->SetRightMargin(vbar_->isHidden() ? 0 : vbar_->sizeHint().width());
}

void StringGridView::UpdateCorner() {
  QScrollBar* hbar = body_->horizontalScrollBar();
  const bool shown = !vbar_->isHidden() && hbar->isVisibleTo(body_);
  if (shown) corner_->setFixedSize(vbar_->sizeHint().width(), hbar->height());
  if (corner_->isHidden() == shown) corner_->setVisible(shown);
}

void StringGridView::UpdateFixedHeight() {
  const int fixedRows = FixedRowCount();
  fixed_->setFixedHeight(fixedRows * rowHeight_);
  fixed_->setVisible(fixedRows > 0);
}

void StringGridView::UpdateFixedColours() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  palette.setColor(QPalette::Text, palette.color(QPalette::ButtonText));
  fixed_->setPalette(palette);
}

bool StringGridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_->viewport() && event->type() == QEvent::Resize) {
    UpdateScrollRange();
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
    // The leader's top row wins over any scroll taking the selection caused.
    other->SetTopRow(leader->TopRow());
  }
  following_ = false;
}

}  // namespace zelvane
