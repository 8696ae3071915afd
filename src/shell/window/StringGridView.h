#pragma once
// A grid of text cells over a core table: its fixed rows on top, the rest below them with the
// scroll bars, both drawn as one grid. Rows are counted as rows of the whole grid, fixed rows
// included, so the top row and the selected row mean the same in every grid of a group.
//
// The table view of the scrolling rows holds only the rows in sight (a RowWindowModel over
// the whole rows): a point table of millions of rows costs it no more than a screenful. The
// grid keeps the top row and the selection (a RowSelection) in whole rows, moves the window
// with its own vertical scroll bar, and takes the keys, the mouse and the wheel of the view
// itself so that they act on the whole rows.

#include <QBasicTimer>
#include <QColor>
#include <QFrame>
#include <QPoint>

#include <vector>

#include "shell/window/GridModels.h"
#include "shell/window/GridTableView.h"
#include "shell/window/RowSelection.h"

class QScrollBar;

namespace zelvane {

class StringGridView : public QFrame, private GridInput {
  Q_OBJECT

 public:
  using RowRange = zelvane::RowRange;

  // The grid does not own the models.
  StringGridView(const QString& name, GridRowsModel* fixedModel, GridRowsModel* bodyModel,
                 QWidget* parent = nullptr);

  GridTableView* FixedRowsView() const { return fixed_; }
  // The view of the scrolling rows; its model is the window over BodyModel().
  GridTableView* BodyView() const { return body_; }
  GridRowsModel* FixedModel() const { return fixedModel_; }
  GridRowsModel* BodyModel() const { return bodyModel_; }
  RowWindowModel* WindowModel() const { return window_; }
  // Spans all scrolling rows; its value is the first scrolling row in view, counted from 0.
  QScrollBar* VerticalScrollBar() const { return vbar_; }
  Qt::ScrollBarPolicy VerticalScrollBarPolicy() const { return vbarPolicy_; }
  Qt::ScrollBarPolicy HorizontalScrollBarPolicy() const;

  int FixedRowCount() const { return bodyModel_->FixedRowCount(); }
  long long RowCount() const { return bodyModel_->GridRowCount(); }
  // Scrolling rows wholly in view (at least 1).
  int VisibleRowCount() const;

  // The first scrolling row in view.
  int TopRow() const;
  void SetTopRow(int row);
  // The current row, -1 before any row was chosen.
  int SelectedRow() const;
  void SelectRow(int row);
  // The selected rows, top to bottom.
  std::vector<RowRange> SelectedRanges() const;
  long long SelectedRowCount() const { return selection_.SelectedCount(); }
  bool IsRowSelected(int row) const { return selection_.Contains(row - FixedRowCount()); }
  // Takes the selected rows and the current row of `leader` (a grid of the same shape).
  void FollowSelection(const StringGridView& leader);

  void SetColumnWidth(int width);
  int ColumnWidth(int column) const;
  void SetRowHeight(int height);
  int RowHeight() const { return rowHeight_; }
  void SetCellColour(const QColor& colour);
  QColor CellColour() const { return cellColour_; }
  // Without a horizontal bar (Qt::ScrollBarAlwaysOff) the columns never scroll sideways.
  void SetScrollBars(Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical);

 signals:
  void TopRowChanged(int row);
  void SelectionMoved();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // Input of the view of the scrolling rows.
  bool KeyPressed(QKeyEvent* event) override;
  bool MousePressed(QMouseEvent* event) override;
  bool MouseMoved(QMouseEvent* event) override;
  bool MouseReleased(QMouseEvent* event) override;
  void Wheel(QWheelEvent* event) override;
  void FocusEntered(Qt::FocusReason reason) override;

  int BodyRows() const { return bodyModel_->rowCount(); }
  int Top() const;
  // Scrolling row at viewport height `y`, also above or below the viewport.
  int BodyRowAt(int y) const;
  int ColumnAt(int x) const;
  // Applies `selection` to the view; tells the group when the rows or the current row moved.
  void Select(const RowSelection& selection);
  void EnsureCurrentVisible();
  void ScrollCurrentColumnIntoView();
  void DragTo(QPoint position);

  void TableReset();
  void UpdateScrollRange();
  void UpdateRowWindow();
  void MirrorSelection();
  void UpdateScrollBarVisibility();
  void UpdateFixedMargin();
  void UpdateCorner();
  void UpdateFixedHeight();
  void UpdateFixedColours();

  GridRowsModel* fixedModel_;
  GridRowsModel* bodyModel_;
  RowWindowModel* window_;
  GridTableView* fixed_;
  GridTableView* body_;
  QScrollBar* vbar_;
  QWidget* corner_;
  Qt::ScrollBarPolicy vbarPolicy_ = Qt::ScrollBarAsNeeded;
  int rowHeight_ = 20;
  QColor cellColour_ = Qt::white;

  // In scrolling rows (0 = first row under the fixed rows).
  RowSelection selection_;
  int currentColumn_ = 0;

  // Selecting by dragging: the last mouse position, the scrolling while it is near an edge.
  bool dragging_ = false;
  QPoint dragPosition_;
  QBasicTimer dragScroll_;
  int dragScrollStep_ = 0;
};

}  // namespace zelvane
