/*
 * Lays out docked widgets by cutting strips off a shrinking rectangle and giving the filling child
 * what remains. A panel repeats this when a child is docked and when it is itself resized; a child
 * that changes its own size has to be followed by RealignParent, as nothing here watches the
 * children.
 */
#include "shell/window/DockPanel.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace zelvane {

void ArrangeDocked(const std::vector<std::pair<QWidget*, Dock>>& docked, QRect area) {
  // In an area of 200 by 100 at (0, 0), a top strip 20 high and a left column 50 wide leave the
  // filling child 150 by 80 at (50, 20).
  int left = area.left();
  int top = area.top();
  int right = area.left() + area.width();   // one past the last column
  int bottom = area.top() + area.height();  // one past the last row
  const auto place = [](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
  };

  // One pass for each edge, so the edge outranks the docking order, which only decides within a
  // pass: the second bottom child lies above the first.
  for (const Dock pass : {Dock::Top, Dock::Bottom, Dock::Left, Dock::Right, Dock::Fill}) {
    for (const auto& [w, dock] : docked) {
      if (dock != pass) continue;
      switch (dock) {
        case Dock::Top: {
          const int h = w->height();
          place(w, left, top, right - left, h);
          top += h;
          break;
        }
        case Dock::Bottom: {
          const int h = w->height();
          bottom -= h;
          place(w, left, bottom, right - left, h);
          break;
        }
        case Dock::Left: {
          const int width = w->width();
          place(w, left, top, width, bottom - top);
          left += width;
          break;
        }
        case Dock::Right: {
          const int width = w->width();
          right -= width;
          place(w, right, top, width, bottom - top);
          break;
        }
        case Dock::Fill:
          // The rectangle is not reduced here, so several filling children would share the same
          // place.
          place(w, left, top, right - left, bottom - top);
          break;
      }
    }
  }
}

DockPanel::DockPanel(const QString& name, QWidget* parent, bool raised) : QFrame(parent) {
  setObjectName(name);
  if (raised) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
  } else {
    setFrameStyle(QFrame::NoFrame);
  }
  setAutoFillBackground(true);
}

void DockPanel::DockChild(QWidget* child, Dock dock) {
  docked_.emplace_back(child, dock);
  Realign();
}

void DockPanel::Realign() {
  ArrangeDocked(docked_, contentsRect());
  for (const auto& entry : docked_) {
    // A nested panel whose size stays the same gets no resize event, so it is realigned
    // explicitly.
    if (auto* panel = qobject_cast<DockPanel*>(entry.first)) panel->Realign();
  }
}

void DockPanel::SetCaption(const QString& text) {
  caption_ = text;
  update();
}

void DockPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Realign();
}

void DockPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (caption_.isEmpty()) return;
  QPainter painter(this);
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

void RealignParent(QWidget* child) {
  if (auto* panel = qobject_cast<DockPanel*>(child->parentWidget())) panel->Realign();
}

}  // namespace zelvane
