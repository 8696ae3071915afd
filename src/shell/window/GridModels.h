#pragma once
// Item models over the core tables. A grid shows its first rows fixed (the header rows of the
// log, the caption row of a point table); each grid has two models over the same table, one
// for the fixed rows and one for the rest, so the fixed rows stay in view while the rest
// scrolls. The models read cells on request and hold nothing of the table themselves.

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

}  // namespace zelvane
