#pragma once
// Item models over the core tables. A grid shows its first rows fixed (the header rows of the
// log, the caption row of a point table); each grid has two models over the same table, one
// for the fixed rows and one for the rest, so the fixed rows stay in view while the rest
// scrolls. The models read cells on request and hold nothing of the table themselves.
// A view of the scrolling rows sees them through a RowWindowModel: the few rows it shows of
// the whole table, so that its row bookkeeping stays as small as its screen.

#include <QAbstractTableModel>

#include <string>

#include "output/PointTable.h"
#include "survey/SurveyTable.h"

namespace zelvane {

enum class GridPart { Fixed, Body };

// Fixed rows of a grid of `rowCount` rows that wants `wantedFixed`: at least one row always
// scrolls, as in a grid whose row count drops to its fixed rows.
int FixedRowsOf(long long rowCount, int wantedFixed);

class GridRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  GridRowsModel(GridPart part, int wantedFixed, QObject* parent);

  GridPart Part() const { return part_; }
  // Table row shown at model row 0.
  int FirstTableRow() const;
  // Rows of the whole grid, fixed and scrolling.
  long long GridRowCount() const { return TableRowCount(); }
  int FixedRowCount() const { return FixedRowsOf(TableRowCount(), wantedFixed_); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Brackets a change of the table's shape (a load, an arrangement). Nesting is harmless:
  // a second BeginChange while one is open, or an EndChange without one, does nothing.
  void BeginChange();
  void EndChange();
  bool Changing() const { return changing_; }
  // The cells changed in place, the shape did not.
  void CellsChanged();

 protected:
  virtual long long TableRowCount() const = 0;
  virtual int TableColumnCount() const = 0;
  virtual QString CellDisplay(int column, long long tableRow) const = 0;

 private:
  GridPart part_;
  int wantedFixed_;
  bool changing_ = false;
};

class SurveyTableModel : public GridRowsModel {
  Q_OBJECT

 public:
  static constexpr int kFixedRows = 3;
  SurveyTableModel(const SurveyTable& table, GridPart part, QObject* parent = nullptr);

 protected:
  long long TableRowCount() const override;
  int TableColumnCount() const override;
  QString CellDisplay(int column, long long tableRow) const override;

 private:
  const SurveyTable& table_;
};

class PointTableModel : public GridRowsModel {
  Q_OBJECT

 public:
  static constexpr int kFixedRows = 1;
  PointTableModel(const PointTableSet& set, int table, GridPart part, QObject* parent = nullptr);

  int Table() const { return table_; }

 protected:
  long long TableRowCount() const override;
  int TableColumnCount() const override;
  QString CellDisplay(int column, long long tableRow) const override;

 private:
  const PointTableSet& set_;
  int table_;
  mutable std::string scratch_;
};

// The rows [FirstRow(), FirstRow() + rowCount()) of a one-level table model, as rows from 0.
// It holds nothing but the window's place. Moving the window over the same number of rows
// tells the views that the cells changed; growing or shrinking it inserts or removes rows at
// its end; a change of the source's shape resets it.
class RowWindowModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit RowWindowModel(QAbstractItemModel* source, QObject* parent = nullptr);

  QAbstractItemModel* Source() const { return source_; }
  int FirstRow() const { return first_; }
  int Capacity() const { return capacity_; }
  // Places the window at source row `first` with room for `capacity` rows; it ends at the
  // source's last row. `first` is clamped to the source's rows.
  void SetWindow(int first, int capacity);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  int ClampedFirst(int first) const;
  int RowsAt(int first) const;
  QModelIndex SourceIndex(const QModelIndex& index) const;
  void SourceAboutToReset();
  void SourceReset();
  void SourceReshaped();
  void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                         const QList<int>& roles);

  QAbstractItemModel* source_;
  int first_ = 0;
  int capacity_ = 1;
  int rows_ = 0;
  int columns_ = 0;
  bool resetting_ = false;
};

}  // namespace zelvane
