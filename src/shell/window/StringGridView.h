#pragma once
// A grid of text cells over a core table: its fixed rows on top, the rest below them with the
// scroll bars, both drawn as one grid. Rows are counted as rows of the whole grid, fixed rows
// included, so the top row and the selected row mean the same in every grid of a group.

#include <QColor>
#include <QFrame>
#include <QTableView>

#include <vector>

#include "shell/window/GridModels.h"

namespace zelvane {

class GridTableView : public QTableView {
  Q_OBJECT

 public:
  explicit GridTableView(QWidget* parent = nullptr);
  void SetRightMargin(int pixels) { setViewportMargins(0, 0, pixels, 0); }
};

class StringGridView : public QFrame {
  Q_OBJECT

 public:
  // The grid does not own the models.
  StringGridView(const QString& name, GridRowsModel* fixedModel, GridRowsModel* bodyModel,
                 QWidget* parent = nullptr);

  QTableView* FixedRowsView() const { return fixed_; }
  QTableView* BodyView() const { return body_; }
  GridRowsModel* FixedModel() const { return fixedModel_; }
  GridRowsModel* BodyModel() const { return bodyModel_; }

  int FixedRowCount() const { return bodyModel_->FixedRowCount(); }
  long long RowCount() const { return bodyModel_->GridRowCount(); }

  // The first scrolling row in view.
  int TopRow() const;
  void SetTopRow(int row);
  // The current row, -1 before any row was chosen.
  int SelectedRow() const;
  void SelectRow(int row);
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

 private:
  void UpdateFixedHeight();
  void UpdateFixedMargin();
  void UpdateFixedColours();
  void ConnectSelection();

  GridRowsModel* fixedModel_;
  GridRowsModel* bodyModel_;
  GridTableView* fixed_;
  GridTableView* body_;
  int rowHeight_ = 20;
  QColor cellColour_ = Qt::white;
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
