#pragma once
// Panels whose children are docked to an edge or fill the rest, in the order they were docked:
// top strips first, then bottom blocks, then left and right columns, then the filling child.
// A docked child keeps its own height (top, bottom) or width (left, right); a child that is
// not docked keeps the geometry it was given.

#include <QFrame>
#include <QString>

#include <utility>
#include <vector>

namespace zelvane {

enum class Dock { Top, Bottom, Left, Right, Fill };

// Places `docked` inside `area` in the order described above.
void ArrangeDocked(const std::vector<std::pair<QWidget*, Dock>>& docked, QRect area);

class DockPanel : public QFrame {
  Q_OBJECT

 public:
  // `raised`: a one-pixel raised border; otherwise the panel has no border.
  explicit DockPanel(const QString& name, QWidget* parent = nullptr, bool raised = false);

  // Docks `child` (a child of this panel) and re-arranges the children.
  void DockChild(QWidget* child, Dock dock);
  // Arranges the docked children in the current client area, then those of nested panels.
  void Realign();

  // Text drawn bold and centred in the panel, under its children.
  void SetCaption(const QString& text);
  QString Caption() const { return caption_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::pair<QWidget*, Dock>> docked_;
  QString caption_;
};

// Re-arranges a panel's children after one of them changed its size.
void RealignParent(QWidget* child);

}  // namespace zelvane
