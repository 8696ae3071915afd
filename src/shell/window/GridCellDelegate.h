#pragma once
// How a grid draws its cells: a text too wide for its cell is cut with a trailing "…" and shown
// whole in a tooltip; number texts stand at the right edge, other texts where the model puts
// them. Column widths are never changed for a text.

#include <QString>
#include <QStyledItemDelegate>

namespace zelvane {

// A cell as drawn.
struct CellLook {
  QString shown;  // `whole`, or its beginning and "…" when `whole` does not fit
  QString whole;
  Qt::Alignment alignment;
  bool Cut() const { return shown != whole; }
};

// Text that a number cell of the tables holds ("-0.3075", "48488", " 1e5").
bool IsNumberText(const QString& text);

class GridCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit GridCellDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  // The look of `index` in a cell painted with `option` (its rectangle, font and widget).
  CellLook LookOf(const QStyleOptionViewItem& option, const QModelIndex& index) const;

  // Tooltips: the whole text of a cut cell, nothing over a cell shown whole.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace zelvane
