#include "shell/window/GridTableView.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>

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
  setTextElideMode(Qt::ElideRight);
  setCornerButtonEnabled(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  setTabKeyNavigation(false);
  cells_ = new GridCellDelegate(this);
  setItemDelegate(cells_);
}

void GridTableView::ShowRowsOf(GridInput* input) {
  input_ = input;
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The grid brings the current cell into view itself, in whole rows.
  setAutoScroll(false);
}

void GridTableView::SetRightMargin(int pixels) {
  rightMargin_ = pixels;
  if (viewportMargins().right() != pixels) setViewportMargins(0, 0, pixels, 0);
}

void GridTableView::SetScrollsSideways(bool scrolls) {
  scrollsSideways_ = scrolls;
  updateGeometries();
}

void GridTableView::PinColumns() {
  QScrollBar* bar = horizontalScrollBar();
  bar->setRange(0, 0);
}

void GridTableView::updateGeometries() {
  QTableView::updateGeometries();
  // The table view sets its margins for its headers (hidden here) and drops ours.
  if (viewportMargins().right() != rightMargin_) setViewportMargins(0, 0, rightMargin_, 0);
  // The window's first row stays at the top: the rows scroll by moving the window.
  if (input_ != nullptr) verticalScrollBar()->setRange(0, 0);
  // A column partly out of sight stays so: with no range there is nothing to scroll to.
  if (!scrollsSideways_) PinColumns();
}

QStyleOptionViewItem GridTableView::PaintOption(const QModelIndex& index) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  // The table view paints a cell inside the lines right of it and below it.
  if (showGrid()) option.rect.adjust(0, 0, -1, -1);
  return option;
}

CellLook GridTableView::LookOf(const QModelIndex& index) const {
  return cells_->LookOf(PaintOption(index), index);
}

bool GridTableView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
  // As the view does, with the rectangle the cell is painted in.
  auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  if (!index.isValid()) {
    QToolTip::hideText();
    return true;
  }
  return cells_->helpEvent(help, this, PaintOption(index), index);
}

void GridTableView::keyPressEvent(QKeyEvent* event) {
  if (input_ == nullptr) {
    QTableView::keyPressEvent(event);
    return;
  }
  if (input_->KeyPressed(event)) return;
  // No search by typing: it would search the window only.
  if (!event->text().isEmpty() && !(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();
    return;
  }
  QTableView::keyPressEvent(event);
}

void GridTableView::mousePressEvent(QMouseEvent* event) {
  if (input_ == nullptr || !input_->MousePressed(event)) QTableView::mousePressEvent(event);
}

void GridTableView::mouseMoveEvent(QMouseEvent* event) {
  if (input_ == nullptr || !input_->MouseMoved(event)) QTableView::mouseMoveEvent(event);
}

void GridTableView::mouseReleaseEvent(QMouseEvent* event) {
  if (input_ == nullptr || !input_->MouseReleased(event)) QTableView::mouseReleaseEvent(event);
}

void GridTableView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Cells are not edited: a double click is a click.
  if (input_ == nullptr || !input_->MousePressed(event)) QTableView::mouseDoubleClickEvent(event);
}

void GridTableView::wheelEvent(QWheelEvent* event) {
  if (input_ == nullptr) {
    QTableView::wheelEvent(event);
    return;
  }
  input_->Wheel(event);
}

void GridTableView::focusInEvent(QFocusEvent* event) {
  if (input_ == nullptr) {
    QTableView::focusInEvent(event);
    return;
  }
  QAbstractScrollArea::focusInEvent(event);
  input_->FocusEntered(event->reason());
  viewport()->update();
}

}  // namespace zelvane
