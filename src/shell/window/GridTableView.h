#pragma once
// The table view a grid shows its rows in: fixed-size rows and columns, no headers, cells drawn
// by a GridCellDelegate. The view of a grid's scrolling rows hands its keys, mouse, wheel and
// focus to the grid, which keeps the selection in rows of the whole table.

#include <QTableView>

#include "shell/window/GridCellDelegate.h"

namespace zelvane {

// Takes the input of a view of scrolling rows; false: not taken, the view's own handling.
class GridInput {
 public:
  virtual bool KeyPressed(QKeyEvent* event) = 0;
  virtual bool MousePressed(QMouseEvent* event) = 0;
  virtual bool MouseMoved(QMouseEvent* event) = 0;
  virtual bool MouseReleased(QMouseEvent* event) = 0;
  virtual void Wheel(QWheelEvent* event) = 0;
  virtual void FocusEntered(Qt::FocusReason reason) = 0;

 protected:
  ~GridInput() = default;
};

class GridTableView : public QTableView {
  Q_OBJECT

 public:
  explicit GridTableView(QWidget* parent = nullptr);
  // A view of scrolling rows whose input `input` takes: it never scrolls up or down itself.
  void ShowRowsOf(GridInput* input);
  // Room right of the cells, kept through the view's own layout of its headers.
  void SetRightMargin(int pixels);
  // false: the columns never scroll sideways, by key, click, drag or wheel (a view without a
  // horizontal scroll bar, and the fixed rows above it).
  void SetScrollsSideways(bool scrolls);
  bool ScrollsSideways() const { return scrollsSideways_; }

  // The cell as it is painted.
  CellLook LookOf(const QModelIndex& index) const;

 protected:
  void updateGeometries() override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  // The option a cell is painted with: its rectangle inside the grid lines.
  QStyleOptionViewItem PaintOption(const QModelIndex& index) const;
  void PinColumns();

  GridCellDelegate* cells_;
  GridInput* input_ = nullptr;
  int rightMargin_ = 0;
  bool scrollsSideways_ = true;
};

}  // namespace zelvane
