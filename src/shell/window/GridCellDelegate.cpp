#include "shell/window/GridCellDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <string_view>

#include "survey/NumberText.h"

namespace zelvane {

namespace {

// Width the style gives the text of a cell: its text rectangle less the margins it keeps on
// either side of the text.
int TextWidth(const QStyleOptionViewItem& option) {
  const QWidget* widget = option.widget;
  const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  return std::max(textRect.width() - 2 * margin, 0);
}

// `option` as the base delegate fills it for its cell.
CellLook LookOfFilled(const QStyleOptionViewItem& option) {
  CellLook look;
  look.whole = option.text;
  look.alignment = option.displayAlignment;
  if (IsNumberText(look.whole)) {
    look.alignment = (look.alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight;
  }
  look.shown = option.fontMetrics.elidedText(look.whole, Qt::ElideRight, TextWidth(option));
  return look;
}

}  // namespace

bool IsNumberText(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return TryParseNumber(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
      .has_value();
}

CellLook GridCellDelegate::LookOf(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  QStyleOptionViewItem filled = option;
  QStyledItemDelegate::initStyleOption(&filled, index);
  return LookOfFilled(filled);
}

void GridCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const CellLook look = LookOfFilled(*option);
  option->text = look.shown;
  option->displayAlignment = look.alignment;
}

bool GridCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  const CellLook look = LookOf(option, index);
  if (look.Cut()) {
    QToolTip::showText(event->globalPos(), look.whole, view->viewport(), option.rect);
  } else {
    QToolTip::hideText();
  }
  return true;
}

}  // namespace zelvane
