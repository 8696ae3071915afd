#include "shell/window/GridCellDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <string_view>

#include "survey/NumberParsing.h"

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

// The columns of the cell in sight: a column half under the vertical scroll bar or past the
// edge shows its text, cut or aligned, in the part that can be seen. A row partly below the
// edge keeps its height, so its text is clipped rather than squeezed.
QRect VisiblePart(const QStyleOptionViewItem& option) {
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  if (view == nullptr) return option.rect;
  const QRect viewport = view->viewport()->rect();
  const int left = std::max(option.rect.left(), viewport.left());
  const int right = std::min(option.rect.right(), viewport.right());
  if (left > right) return option.rect;
  return QRect(left, option.rect.top(), right - left + 1, option.rect.height());
}

// `option` as the base delegate fills it for its cell, its rectangle the part in sight.
CellLook LookOfFilled(const QStyleOptionViewItem& option) {
  CellLook look;
  look.whole = option.text;
  look.alignment = option.displayAlignment;
  if (IsNumberText(look.whole)) {
    look.alignment = (look.alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight;
  }
  look.shown = option.fontMetrics.elidedText(look.whole, Qt::ElideRight, TextWidth(option));
  // Where not even the mark fits, the mark alone (clipped) still tells that text is hidden.
  if (look.shown.isEmpty() && !look.whole.isEmpty()) look.shown = QString(QChar(0x2026));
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
  filled.rect = VisiblePart(filled);
  return LookOfFilled(filled);
}

void GridCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  option->rect = VisiblePart(*option);
  const CellLook look = LookOfFilled(*option);
  option->text = look.shown;
  option->displayAlignment = look.alignment;
  // Cut here to the same width the style draws in; the style only clips.
  option->textElideMode = Qt::ElideNone;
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
