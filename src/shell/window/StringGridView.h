#pragma once
// A grid of text cells over a core table: its fixed rows on top, the rest below them with the
// scroll bars, both drawn as one grid. Rows are counted as rows of the whole grid, fixed rows
// included, so the top row and the selected row mean the same in every grid of a group.
//
// The table view of the scrolling rows holds only the rows in sight (a RowWindowModel over
// the whole rows): a point table of millions of rows costs it no more than a screenful. The
// grid keeps the top row, the selected rows and the current row in whole rows, moves the
// window with its own vertical scroll bar, and takes the keys, the mouse and the wheel of
// the view itself so that they act on the whole rows.

#include <QBasicTimer>
#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QTableView>

#include <vector>

#include "shell/window/GridModels.h"

class QScrollBar;

namespace zelvane {

class StringGridView;

class GridTableView : public QTableView {
  Q_OBJECT

 public:
  explicit GridTableView(QWidget* parent = nullptr);
  // The view of `grid`'s scrolling rows: it never scrolls up or down itself and leaves its
  // keys, mouse and wheel to the grid.
  void ShowRowsOf(StringGridView* grid);
  // Room right of the cells, kept through the view's own layout of its headers.
  void SetRightMargin(int pixels);

 protected:
  void updateGeometries() override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  StringGridView* grid_ = nullptr;
  int rightMargin_ = 0;
};

class StringGridView : public QFrame {
  Q_OBJECT

 public:
  // Rows of the whole grid, both ends included.
  struct RowRange {
    int first;
    int last;
    bool operator==(const RowRange& other) const {
      return first == other.first && last == other.last;
    }
  };

  // The grid does not own the models.
  StringGridView(const QString& name, GridRowsModel* fixedModel, GridRowsModel* bodyModel,
                 QWidget* parent = nullptr);

  QTableView* FixedRowsView() const { return fixed_; }
  // The view of the scrolling rows; its model is the window over BodyModel().
  QTableView* BodyView() const { return body_; }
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
  int SelectedRow() const { return current_ < 0 ? -1 : FixedRowCount() + current_; }
  void SelectRow(int row);
  // The selected rows, top to bottom.
  std::vector<RowRange> SelectedRanges() const;
  long long SelectedRowCount() const;
  bool IsRowSelected(int row) const;
  // Takes the selected rows and the current row of `leader` (a grid of the same shape).
  void FollowSelection(const StringGridView& leader);

  void SetColumnWidth(int width);
  int ColumnWidth(int column) const;
  void SetRowHeight(int height);
  int RowHeight() const { return rowHeight_; }
  void SetCellColour(const QColor& colour);
  QColor CellColour() const { return cellColour_; }
  void SetScrollBars(Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical);

 signals:
  void TopRowChanged(int row);
  void SelectionMoved();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  friend class GridTableView;

  // Input of the view of the scrolling rows; false: not taken, the view's own handling.
  bool KeyPressed(QKeyEvent* event);
  bool MousePressed(QMouseEvent* event);
  bool MouseMoved(QMouseEvent* event);
  bool MouseReleased(QMouseEvent* event);
  void Wheel(QWheelEvent* event);
  void FocusEntered(Qt::FocusReason reason);

  int BodyRows() const { return bodyModel_->rowCount(); }
  int Top() const;
  // Scrolling row at viewport height `y`, also above or below the viewport.
  int BodyRowAt(int y) const;
  int ColumnAt(int x) const;
  // Selection and current row after a move of the current row to `row`, `column`:
  // `extend` selects from the anchor to it, else it alone is selected and anchors.
  void MoveCurrent(int row, int column, bool extend);
  void SelectRange(int anchor, int row);
  void SetSelection(std::vector<RowRange> ranges, int current, int column, int anchor);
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
  std::vector<RowRange> selected_;
  int current_ = -1;
  int currentColumn_ = 0;
  int anchor_ = -1;

  // Selecting by dragging: the last mouse position, the scrolling while it is near an edge.
  bool dragging_ = false;
  QPoint dragPosition_;
  QBasicTimer dragScroll_;
  int dragScrollStep_ = 0;
};

// Grids that scroll and select together: after a scroll or a selection change in any of them,
// every other grid, in the order they were added, takes its top row and then its selection.
class ScrollGroup : public QObject {
  Q_OBJECT

 public:
  explicit ScrollGroup(QObject* parent = nullptr) : QObject(parent) {}
  void Add(StringGridView* grid);
  const std::vector<StringGridView*>& Grids() const { return grids_; }

 private:
  void Follow(StringGridView* leader);

  std::vector<StringGridView*> grids_;
  bool following_ = false;
};

}  // namespace zelvane
