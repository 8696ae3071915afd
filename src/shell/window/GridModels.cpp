/*
 * Serves table cells to Qt views in two layers. GridRowsModel splits one table into a fixed and a
 * scrolling part at a boundary computed from the table's current row count, while its subclasses
 * supply size and cell text. RowWindowModel sits on a source model, shifts rows by `first_` and
 * translates the source's signals into its own. The lower layer asks the table for its size at
 * each call but the window caches its row and column counts, so a change of shape has to be
 * bracketed by BeginChange and EndChange for the window to follow.
 */
#include "shell/window/GridModels.h"

#include <algorithm>
#include <climits>

#include "shell/window/CellText.h"

namespace zelvane {

int FixedRowsOf(long long rowCount, int wantedFixed) {
  // With 3 wanted, 10 rows give 3 and 2 rows give 1; an empty table gives -1 here, which the next
  // line raises to 0.
  const long long fixed = std::min<long long>(wantedFixed, rowCount - 1);
  return static_cast<int>(std::max<long long>(fixed, 0));
}

GridRowsModel::GridRowsModel(GridPart part, int wantedFixed, QObject* parent)
    : QAbstractTableModel(parent), part_(part), wantedFixed_(wantedFixed) {}

int GridRowsModel::FirstTableRow() const { return part_ == GridPart::Fixed ? 0 : FixedRowCount(); }

int GridRowsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  const long long fixed = FixedRowCount();
  const long long rows = part_ == GridPart::Fixed ? fixed : TableRowCount() - fixed;
  // Qt counts rows in int, so a longer table is cut at INT_MAX rather than wrapping to a negative
  // count.
  return static_cast<int>(std::clamp<long long>(rows, 0, INT_MAX));
}

int GridRowsModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return TableColumnCount();
}

QVariant GridRowsModel::data(const QModelIndex& index, int role) const {
  // The bounds are those of the table as it is now, so an index made before the table shrank
  // yields an empty value instead of reaching CellDisplay.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
    return QVariant();
  }
  switch (role) {
    case Qt::DisplayRole:
      // With 3 fixed rows, row 0 of the body asks for table row 3. The widening comes before the
      // addition so that the sum cannot overflow int.
      return CellDisplay(index.column(), static_cast<long long>(FirstTableRow()) + index.row());
    case Qt::TextAlignmentRole:
      return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return QVariant();
  }
}

Qt::ItemFlags GridRowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (part_ == GridPart::Fixed) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void GridRowsModel::BeginChange() {
  if (changing_) return;
  changing_ = true;
  beginResetModel();
}

void GridRowsModel::EndChange() {
  if (!changing_) return;
  // Cleared before the reset ends, so slots run by modelReset already see Changing() as false.
  changing_ = false;
  endResetModel();
}

void GridRowsModel::CellsChanged() {
  const int rows = rowCount();
  const int columns = columnCount();
  // An empty model has no last cell to name in the signal.
  if (rows == 0 || columns == 0) return;
  emit dataChanged(index(0, 0), index(rows - 1, columns - 1), {Qt::DisplayRole});
}

// Keeps a reference to `table`, which must outlive the model.
SurveyTableModel::SurveyTableModel(const SurveyTable& table, GridPart part, QObject* parent)
    : GridRowsModel(part, kFixedRows, parent), table_(table) {}

long long SurveyTableModel::TableRowCount() const { return table_.RowCount(); }

int SurveyTableModel::TableColumnCount() const { return table_.ColumnCount(); }

QString SurveyTableModel::CellDisplay(int column, long long tableRow) const {
  return DisplayText(table_.Cell(column, static_cast<int>(tableRow)));
}

PointTableModel::PointTableModel(const PointTableSet& set, int table, GridPart part,
                                 QObject* parent)
    : GridRowsModel(part, kFixedRows, parent), set_(set), table_(table) {}

long long PointTableModel::TableRowCount() const { return static_cast<long long>(set_.RowCount()); }

int PointTableModel::TableColumnCount() const { return 3; }

QString PointTableModel::CellDisplay(int column, long long tableRow) const {
  // One buffer serves all calls and keeps its capacity, which saves an allocation per cell; the
  // text of the previous cell has to go first. Because of it, two threads must not read cells of
  // one model at once.
  scratch_.clear();
  set_.AppendCell(scratch_, table_, column, static_cast<std::size_t>(tableRow));
  return DisplayText(scratch_);
}

RowWindowModel::RowWindowModel(QAbstractItemModel* source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
  columns_ = source_->columnCount();
  // Until the first SetWindow the capacity is 1, so at most one row shows.
  rows_ = RowsAt(first_);
  // Both ends of a source reset are followed, so that the views on the window hear of it before
  // the source's shape changes, not just afterwards.
  connect(source_, &QAbstractItemModel::modelAboutToBeReset, this,
          &RowWindowModel::SourceAboutToReset);
  connect(source_, &QAbstractItemModel::modelReset, this, &RowWindowModel::SourceReset);
  connect(source_, &QAbstractItemModel::dataChanged, this, &RowWindowModel::SourceDataChanged);
  // The grid models change their shape only by a reset; any other change of shape is taken
  // as one.
  connect(source_, &QAbstractItemModel::rowsInserted, this, &RowWindowModel::SourceReshaped);
  connect(source_, &QAbstractItemModel::rowsRemoved, this, &RowWindowModel::SourceReshaped);
  connect(source_, &QAbstractItemModel::rowsMoved, this, &RowWindowModel::SourceReshaped);
  connect(source_, &QAbstractItemModel::columnsInserted, this, &RowWindowModel::SourceReshaped);
  connect(source_, &QAbstractItemModel::columnsRemoved, this, &RowWindowModel::SourceReshaped);
  connect(source_, &QAbstractItemModel::columnsMoved, this, &RowWindowModel::SourceReshaped);
  connect(source_, &QAbstractItemModel::layoutChanged, this, &RowWindowModel::SourceReshaped);
}

int RowWindowModel::ClampedFirst(int first) const {
  return std::clamp(first, 0, std::max(source_->rowCount() - 1, 0));
}

int RowWindowModel::RowsAt(int first) const {
  // With 100 source rows, a window at 95 with room for 20 has 5 rows. `capacity_` must not be
  // negative, or the bounds of the clamp would be reversed; SetWindow sees to that.
  return std::clamp(source_->rowCount() - first, 0, capacity_);
}

void RowWindowModel::SetWindow(int first, int capacity) {
  capacity = std::max(capacity, 0);
  // During a reset the source's row count may be in flux, so no upper bound is applied and no row
  // signals are sent.
  if (resetting_) {
    // Placed for good when the source's reset ends.
    first_ = std::max(first, 0);
    capacity_ = capacity;
    return;
  }
  first = ClampedFirst(first);
  if (first == first_ && capacity == capacity_) return;
  const int oldFirst = first_;
  const int oldRows = rows_;
  first_ = first;
  capacity_ = capacity;
  const int rows = RowsAt(first_);
  // Rows are added or removed at the end wherever the window moved: going from 40 rows to 38
  // removes rows 38 and 39. `rows_` has to change between the begin and end calls, as Qt's views
  // rely on the old count before and the new one after.
  if (rows < oldRows) {
    beginRemoveRows(QModelIndex(), rows, oldRows - 1);
    rows_ = rows;
    endRemoveRows();
  } else if (rows > oldRows) {
    beginInsertRows(QModelIndex(), oldRows, rows - 1);
    rows_ = rows;
    endInsertRows();
  }
  const int kept = std::min(rows, oldRows);
  // The rows present before and after now stand for other source rows. Inserted rows are left out,
  // since the views read those as new.
  if (first_ != oldFirst && kept > 0 && columns_ > 0) {
    emit dataChanged(index(0, 0), index(kept - 1, columns_ - 1));
  }
}

int RowWindowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int RowWindowModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QModelIndex RowWindowModel::SourceIndex(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_) return {};
  // Row 4 of a window at 10 is source row 14.
  return source_->index(first_ + index.row(), index.column());
}

QVariant RowWindowModel::data(const QModelIndex& index, int role) const {
  const QModelIndex source = SourceIndex(index);
  return source.isValid() ? source_->data(source, role) : QVariant();
}

Qt::ItemFlags RowWindowModel::flags(const QModelIndex& index) const {
  const QModelIndex source = SourceIndex(index);
  return source.isValid() ? source_->flags(source) : Qt::NoItemFlags;
}

QVariant RowWindowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row headers follow the window, so they keep the source's numbering; columns are not shifted.
  if (orientation == Qt::Vertical) section += first_;
  return source_->headerData(section, orientation, role);
}

void RowWindowModel::SourceAboutToReset() {
  if (resetting_) return;
  resetting_ = true;
  beginResetModel();
}

void RowWindowModel::SourceReset() {
  // Opens the reset here if the source did not announce its own, so that begin and end stay
  // paired.
  if (!resetting_) beginResetModel();
  resetting_ = false;
  columns_ = source_->columnCount();
  // The table may have shrunk, or SetWindow may have stored an unbounded first row during the
  // reset. RowsAt needs the clamped value, hence the order.
  first_ = ClampedFirst(first_);
  rows_ = RowsAt(first_);
  endResetModel();
}

void RowWindowModel::SourceReshaped() {
  SourceAboutToReset();
  SourceReset();
}

void RowWindowModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                       const QList<int>& roles) {
  if (resetting_ || !topLeft.isValid() || !bottomRight.isValid()) return;
  // The change is cut to the window and moved to its rows: for a window of 5 rows at 10, source
  // rows 12 to 30 become rows 2 to 4. An empty window gives a bottom above its top and sends
  // nothing.
  const int top = std::max(topLeft.row(), first_);
  const int bottom = std::min(bottomRight.row(), first_ + rows_ - 1);
  const int left = std::max(topLeft.column(), 0);
  const int right = std::min(bottomRight.column(), columns_ - 1);
  if (top > bottom || left > right) return;
  emit dataChanged(index(top - first_, left), index(bottom - first_, right), roles);
}

}  // namespace zelvane
