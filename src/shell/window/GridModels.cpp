#include "shell/window/GridModels.h"

#include <algorithm>
#include <climits>

#include "shell/window/CellText.h"

namespace zelvane {

int FixedRowsOf(long long rowCount, int wantedFixed) {
  const long long fixed = std::min<long long>(wantedFixed, rowCount - 1);
  return static_cast<int>(std::max<long long>(fixed, 0));
}

GridRowsModel::GridRowsModel(GridPart part, int wantedFixed, QObject* parent)
    : QAbstractTableModel(parent), part_(part), wantedFixed_(wantedFixed) {}

int GridRowsModel::FirstTableRow() const {
  return part_ == GridPart::Fixed ? 0 : FixedRowCount();
}

int GridRowsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  const long long fixed = FixedRowCount();
  const long long rows = part_ == GridPart::Fixed ? fixed : TableRowCount() - fixed;
  return static_cast<int>(std::clamp<long long>(rows, 0, INT_MAX));
}

int GridRowsModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return TableColumnCount();
}

QVariant GridRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
    return QVariant();
  }
  switch (role) {
    case Qt::DisplayRole:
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
  changing_ = false;
  endResetModel();
}

void GridRowsModel::CellsChanged() {
  const int rows = rowCount();
  const int columns = columnCount();
  if (rows == 0 || columns == 0) return;
  emit dataChanged(index(0, 0), index(rows - 1, columns - 1), {Qt::DisplayRole});
}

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

long long PointTableModel::TableRowCount() const {
  return static_cast<long long>(set_.RowCount());
}

int PointTableModel::TableColumnCount() const { return 3; }

QString PointTableModel::CellDisplay(int column, long long tableRow) const {
  scratch_.clear();
  set_.AppendCell(scratch_, table_, column, static_cast<std::size_t>(tableRow));
  return DisplayText(scratch_);
}

}  // namespace zelvane
