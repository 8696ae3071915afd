/*
 * Draws a table as fixed rows above a scrolling body whose view holds just a window of rows around
 * those in sight. The value of vbar_ is the top body row; a change moves the window and emits
 * TopRowChanged. The truth about the selection is selection_, in body rows: input handlers change
 * a copy and pass it to Select, which stores it, mirrors the visible part into the view and emits
 * SelectionMoved. Row numbers given to or taken from callers count the fixed rows too.
 */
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
#include <optional>

#include "shell/window/GridKeys.h"

namespace zelvane {

namespace {

// Rows scrolled per tick while a drag selection rests at an edge grow up to a page.
constexpr int kDragScrollInterval = 50;

// Rounds down for negative values too, where plain division would round towards zero. With a
// divisor of 20, 19 gives 0, -1 gives -1 and -21 gives -2.
int FloorDiv(long long value, int divisor) {
  return static_cast<int>(value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor));
}

// Keys outside this list give nullopt, which makes KeyPressed return false and leave them to its
// caller.
std::optional<GridKey> GridKeyOf(int key) {
  switch (key) {
    case Qt::Key_Up:
      return GridKey::Up;
    case Qt::Key_Down:
      return GridKey::Down;
    case Qt::Key_Left:
      return GridKey::Left;
    case Qt::Key_Right:
      return GridKey::Right;
    case Qt::Key_PageUp:
      return GridKey::PageUp;
    case Qt::Key_PageDown:
      return GridKey::PageDown;
    case Qt::Key_Home:
      return GridKey::Home;
    case Qt::Key_End:
      return GridKey::End;
    default:
      return std::nullopt;
  }
}

}  // namespace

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
  // The view sees the window model, so its row 0 is the first row of the window and not of the
  // table. Code that talks to body_ has to subtract FirstRow.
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

  // Needs both views, the scroll bar and the window model, since it also recomputes the scroll
  // range. The scroll bar's signal is connected further down, so nothing is emitted during this
  // setup.
  SetRowHeight(rowHeight_);
  SetCellColour(cellColour_);
  UpdateFixedColours();

  // The fixed rows scroll sideways with the rest.
  connect(body_->horizontalScrollBar(), &QScrollBar::valueChanged, fixed_->horizontalScrollBar(),
          &QScrollBar::setValue);
  // A scroll bar cuts a value to its range. If the body scrolled before the fixed rows had their
  // full range, the copied value was cut, so it is copied again whenever that range changes.
  connect(fixed_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
    fixed_->horizontalScrollBar()->setValue(body_->horizontalScrollBar()->value());
  });
  // The window moves first, so that a listener to TopRowChanged finds the grid already at its new
  // place.
  connect(vbar_, &QScrollBar::valueChanged, this, [this] {
    UpdateRowWindow();
    emit TopRowChanged(TopRow());
  });
  connect(bodyModel_, &QAbstractItemModel::modelReset, this, &StringGridView::TableReset);

  body_->viewport()->installEventFilter(this);
  fixed_->viewport()->installEventFilter(this);
  selection_.Reset(BodyRows());
  UpdateFixedHeight();
  UpdateScrollRange();
}

Qt::ScrollBarPolicy StringGridView::HorizontalScrollBarPolicy() const {
  return body_->horizontalScrollBarPolicy();
}

// Counts whole rows: a height of 110 with rows of 20 gives 5. At least 1 is returned, so paging
// still moves in a very low grid.
int StringGridView::VisibleRowCount() const {
  return std::max(body_->viewport()->height() / rowHeight_, 1);
}

int StringGridView::Top() const { return vbar_->value(); }

int StringGridView::TopRow() const { return FixedRowCount() + Top(); }

// A row among the fixed ones scrolls to the top, and the scroll bar stops a row that is too large
// at its maximum.
void StringGridView::SetTopRow(int row) { vbar_->setValue(std::max(row - FixedRowCount(), 0)); }

int StringGridView::SelectedRow() const {
  const int current = selection_.Current();
  return current < 0 ? -1 : FixedRowCount() + current;
}

// Rows outside the body, the fixed rows included, are ignored. A hidden grid takes the selection
// but is not scrolled to it.
void StringGridView::SelectRow(int row) {
  const int bodyRow = row - FixedRowCount();
  if (bodyRow < 0 || bodyRow >= BodyRows()) return;
  if (selection_.Current() < 0) currentColumn_ = 0;
  // Changes are made on a copy because Select compares the new state with selection_ to decide
  // whether to emit.
  RowSelection selection = selection_;
  selection.Click(bodyRow, false);
  Select(selection);
  if (isVisible()) {
    EnsureCurrentVisible();
    ScrollCurrentColumnIntoView();
  }
}

std::vector<StringGridView::RowRange> StringGridView::SelectedRanges() const {
  std::vector<RowRange> ranges = selection_.Ranges();
  const int fixed = FixedRowCount();
  for (RowRange& range : ranges) {
    range.first += fixed;
    range.last += fixed;
  }
  return ranges;
}

// The column is taken over under the same condition as the current row, and cut to this table's
// last column. Select may emit SelectionMoved from here; the flag in ScrollGroup keeps that from
// running back and forth between the grids.
void StringGridView::FollowSelection(const StringGridView& leader) {
  const int lastColumn = bodyModel_->columnCount() - 1;
  if (lastColumn < 0) return;
  const int leaderCurrent = leader.selection_.Current();
  if (leaderCurrent >= 0 && leaderCurrent < BodyRows()) {
    currentColumn_ = std::min(leader.currentColumn_, lastColumn);
  }
  RowSelection selection = selection_;
  selection.Follow(leader.selection_);
  Select(selection);
}

// Mirrors even when the rows are the same, because a caller may have changed currentColumn_ alone.
// The signal depends on rows and current row, so a move along a row, or a new anchor, emits
// nothing.
void StringGridView::Select(const RowSelection& selection) {
  const bool moved = !selection.SameAs(selection_);
  selection_ = selection;
  MirrorSelection();
  if (moved) emit SelectionMoved();
}

// Scrolls by the least amount that shows the current row whole. With 5 visible rows and the top at
// 0, current row 7 moves the top to 3, showing rows 3 to 7.
void StringGridView::EnsureCurrentVisible() {
  const int current = selection_.Current();
  if (current < 0) return;
  const int visible = VisibleRowCount();
  if (current < Top()) {
    vbar_->setValue(current);
  } else if (current > Top() + visible - 1) {
    vbar_->setValue(current - visible + 1);
  }
}

// Works on the window's rows, so it is called after EnsureCurrentVisible, which brings the current
// row into the window.
void StringGridView::ScrollCurrentColumnIntoView() {
  const int current = selection_.Current();
  const int windowRow = current - window_->FirstRow();
  if (current < 0 || windowRow >= window_->rowCount() || windowRow < 0) return;
  body_->scrollTo(window_->index(windowRow, currentColumn_));
}

// A y above or below the viewport still gives a row, which lets a drag reach past the edge: with
// the top at 10, a y of -1 means row 9. The result may lie outside the table, so callers check or
// clamp it.
int StringGridView::BodyRowAt(int y) const { return Top() + FloorDiv(y, rowHeight_); }

int StringGridView::ColumnAt(int x) const { return body_->columnAt(x); }

// Returns true when the key has been dealt with here and false when the caller should go on with
// it. An empty table takes no keys.
bool StringGridView::KeyPressed(QKeyEvent* event) {
  const int rows = BodyRows();
  const int columns = window_->columnCount();
  if (rows == 0 || columns == 0) return false;
  RowSelection selection = selection_;
  if (event == QKeySequence::SelectAll) {
    selection.SelectAll();
    Select(selection);
    event->accept();
    return true;
  }
  // Selects from the anchor to the current row, or the current row alone when there is no anchor.
  // This makes a current row without a selection, as FocusEntered leaves it, selectable by
  // keyboard.
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
    if (selection.Current() >= 0) {
      selection.ExtendTo(selection.Current());
      Select(selection);
    }
    event->accept();
    return true;
  }
  const std::optional<GridKey> key = GridKeyOf(event->key());
  if (!key) return false;

  const GridCell current{selection_.Current(), currentColumn_};
  const GridCell next = CellAfterKey(*key, event->modifiers() & Qt::ControlModifier, current,
                                     VisibleRowCount(), rows, columns);
  // A key that leads nowhere, such as Up on the first row, is marked as ignored so that a parent
  // widget can use it, yet true is returned because the grid has nothing more to do with it.
  if (current.row >= 0 && next == current) {
    event->ignore();
    return true;
  }
  // Set before Select, which reads it when it mirrors the current cell.
  currentColumn_ = next.column;
  // Shift extends the range. Control changes where the key leads, in CellAfterKey, and does not
  // extend.
  selection.Click(next.row, event->modifiers() & Qt::ShiftModifier);
  Select(selection);
  EnsureCurrentVisible();
  ScrollCurrentColumnIntoView();
  event->accept();
  return true;
}

// Takes every press, on a cell or beside the rows. Space below the last row or right of the last
// column counts as beside.
bool StringGridView::MousePressed(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  const int row = BodyRowAt(position.y());
  const int column = ColumnAt(position.x());
  const bool onCell = row >= 0 && row < BodyRows() && column >= 0;
  // The selection made by hand is one unbroken range, so Control extends it as Shift does instead
  // of toggling single rows.
  const bool extend = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  event->accept();
  RowSelection selection = selection_;
  if (event->button() == Qt::LeftButton) {
    if (!onCell) {
      // A click beside the rows clears the selection.
      if (!extend) {
        selection.ClearRows();
        Select(selection);
      }
      return true;
    }
    // Remembered so that the scroll timer can go on with the drag while the mouse rests.
    dragging_ = true;
    dragPosition_ = position;
    currentColumn_ = column;
    selection.Click(row, extend);
    Select(selection);
  } else if (event->button() == Qt::RightButton && onCell) {
    currentColumn_ = column;
    selection.RightClick(row, extend);
    Select(selection);
  }
  return true;
}

bool StringGridView::MouseMoved(QMouseEvent* event) {
  event->accept();
  // The button state is checked as well, so a drag whose release was not seen here does not go on
  // selecting.
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return true;
  dragPosition_ = event->position().toPoint();
  DragTo(dragPosition_);
  const QRect area = body_->viewport()->rect();
  const int margin = body_->autoScrollMargin();
  const bool nearEdge =
      dragPosition_.y() - area.top() < margin || area.bottom() - dragPosition_.y() < margin ||
      dragPosition_.x() - area.left() < margin || area.right() - dragPosition_.x() < margin;
  // A running timer is left alone; restarting it on each move would put the speed back to its
  // start.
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

// Left or right of the columns the last column stays current, and ExtendTo cuts the row to the
// table. Without an anchor there is no range to extend.
void StringGridView::DragTo(QPoint position) {
  if (BodyRows() == 0 || selection_.Anchor() < 0) return;
  const int column = ColumnAt(position.x());
  if (column >= 0) currentColumn_ = column;
  RowSelection selection = selection_;
  selection.ExtendTo(BodyRowAt(position.y()));
  Select(selection);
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
  // Ends the scrolling once the pointer is back inside the margins or the drag is over. Moving to
  // the edge again starts it anew at the slowest step.
  if (!dragging_ || !(up || down || left || right)) {
    dragScroll_.stop();
    return;
  }
  // The step grows by one each tick up to a page: the first three ticks move 1, 2 and 3 rows, 6 in
  // all.
  dragScrollStep_ = std::min(dragScrollStep_ + 1, std::max(VisibleRowCount(), 1));
  if (up) vbar_->setValue(Top() - dragScrollStep_);
  if (down) vbar_->setValue(Top() + dragScrollStep_);
  // Sideways the same step counts in the horizontal bar's own units, held to that bar's page.
  if (left) hbar->setValue(hbar->value() - std::min(dragScrollStep_, hbar->pageStep()));
  if (right) hbar->setValue(hbar->value() + std::min(dragScrollStep_, hbar->pageStep()));
  // The pointer has not moved but the rows under it have, so the range is extended again after the
  // scroll.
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

// A mouse entry is left out because the press itself sets the current row.
void StringGridView::FocusEntered(Qt::FocusReason reason) {
  // Entered by the keyboard, the grid gets a current cell (the first) but no selection.
  if (selection_.Current() >= 0 || reason == Qt::MouseFocusReason || BodyRows() == 0) return;
  currentColumn_ = 0;
  RowSelection selection = selection_;
  // Sets no anchor, so a following Shift with a key starts its range at this row.
  selection.SetCurrent(0);
  Select(selection);
}

// The selection is emptied before the scroll range is recomputed, because that step mirrors it
// into the view and the old rows may no longer exist. The reset itself does not emit
// SelectionMoved.
void StringGridView::TableReset() {
  selection_.Reset(BodyRows());
  currentColumn_ = 0;
  dragging_ = false;
  dragScroll_.stop();
  UpdateFixedHeight();
  UpdateScrollRange();
}

// The top row can go as far as the last full page: 12 rows with 5 visible give a range of 0 to 7.
// A table that fits gives 0 to 0, which hides a bar shown as needed.
void StringGridView::UpdateScrollRange() {
  const int rows = BodyRows();
  const int visible = VisibleRowCount();
  vbar_->setSingleStep(1);
  vbar_->setPageStep(std::max(std::min(visible, rows), 1));
  vbar_->setRange(0, std::max(rows - visible, 0));
  UpdateScrollBarVisibility();
  // Needed even when the top row stays: the scroll bar reports a changed value, not a changed
  // height or row count.
  UpdateRowWindow();
}

// With rows of 20, a height of 100 asks for 5 + 1 rows and a height of 110 for 6 + 1. The
// selection is mirrored afterwards because the same window row now stands for another table row.
void StringGridView::UpdateRowWindow() {
  // The rows in sight, a partly shown last one included, and one to spare.
  const int capacity = (body_->viewport()->height() + rowHeight_ - 1) / rowHeight_ + 1;
  window_->SetWindow(Top(), std::max(capacity, 1));
  MirrorSelection();
}

// Copies the part of selection_ that falls into the window to the view, in window rows. With the
// window starting at 100, the range 98 to 103 becomes window rows 0 to 3; ranges wholly outside
// are skipped.
void StringGridView::MirrorSelection() {
  QItemSelectionModel* model = body_->selectionModel();
  const int first = window_->FirstRow();
  const int rows = window_->rowCount();
  const int lastColumn = window_->columnCount() - 1;
  QItemSelection shown;
  if (rows > 0 && lastColumn >= 0) {
    for (const RowRange& range : selection_.Ranges()) {
      const int top = std::max(range.first, first);
      const int bottom = std::min(range.last, first + rows - 1);
      if (top > bottom) continue;
      shown.select(window_->index(top - first, 0), window_->index(bottom - first, lastColumn));
    }
  }
  // The comparison spares the view a needless update, as this runs on every scroll step.
  if (shown != model->selection()) model->select(shown, QItemSelectionModel::ClearAndSelect);
  const int current = selection_.Current();
  const int windowRow = current - first;
  if (current >= 0 && windowRow < rows && lastColumn >= 0) {
    const QModelIndex index = window_->index(windowRow, std::clamp(currentColumn_, 0, lastColumn));
    if (model->currentIndex() != index) {
      // NoUpdate moves the current cell without touching the selection just set.
      model->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
  } else if (model->currentIndex().isValid()) {
    model->clearCurrentIndex();
  }
}

// Both views get the same widths, or the fixed rows would not line up with the columns below. The
// default serves columns added later; the loop resizes those already there.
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

// Kept at 1 or more because the row computations divide by it. The height of the fixed part and
// the number of visible rows both follow from it, so both are recomputed.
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
  // Without a bar there is no way back from a sideways scroll: the columns stay put.
  const bool sideways = horizontal != Qt::ScrollBarAlwaysOff;
  body_->SetScrollsSideways(sideways);
  fixed_->SetScrollsSideways(sideways);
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
      // Reads the bar's range, so UpdateScrollRange sets the range before calling this.
      shown = vbar_->maximum() > vbar_->minimum();
      break;
  }
  // isHidden tells whether the bar was hidden explicitly, which also holds while the grid itself
  // is not on screen. Equality here means the state has to change.
  if (vbar_->isHidden() == shown) vbar_->setVisible(shown);
  UpdateFixedMargin();
  UpdateCorner();
}

void StringGridView::UpdateFixedMargin() {
  fixed_->SetRightMargin(vbar_->isHidden() ? 0 : vbar_->sizeHint().width());
}

// Fills the square where the two scroll bars would meet, and is there just when both bars are
// shown. Its height is taken from the horizontal bar, so the vertical one ends level with it.
void StringGridView::UpdateCorner() {
  QScrollBar* hbar = body_->horizontalScrollBar();
  const bool shown = !vbar_->isHidden() && hbar->isVisibleTo(body_);
  if (shown) corner_->setFixedSize(vbar_->sizeHint().width(), hbar->height());
  if (corner_->isHidden() == shown) corner_->setVisible(shown);
}

// Exactly as high as its rows, so nothing scrolls vertically there. Without fixed rows the view is
// hidden.
void StringGridView::UpdateFixedHeight() {
  const int fixedRows = FixedRowCount();
  fixed_->setFixedHeight(fixedRows * rowHeight_);
  fixed_->setVisible(fixedRows > 0);
}

// Takes the button colours of this widget's palette, so the fixed rows look like headers.
// changeEvent repeats this when the theme changes.
void StringGridView::UpdateFixedColours() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  palette.setColor(QPalette::Text, palette.color(QPalette::ButtonText));
  fixed_->setPalette(palette);
}

bool StringGridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_->viewport() && event->type() == QEvent::Resize) {
    // The number of visible rows depends on the viewport's height. The event is not consumed, so
    // the view still handles its own resize.
    UpdateScrollRange();
  } else if (watched == fixed_->viewport() && event->type() == QEvent::Wheel) {
    // The wheel over the fixed rows scrolls the grid.
    QCoreApplication::sendEvent(body_->viewport(), event);
    // Stops the event here, otherwise the fixed view would handle the same wheel turn a second
    // time.
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

void StringGridView::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) UpdateFixedColours();
}

}  // namespace zelvane
