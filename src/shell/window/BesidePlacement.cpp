/*
 * Finds a tool window's position by testing places in order of preference and returning the first
 * that fits. The four sides are judged by free room alone; the rectangles to keep clear count only
 * when no side has room. QRect's right() and bottom() are the last pixel inside, hence the + 1
 * wherever the edge one past it is meant.
 */
#include "shell/window/BesidePlacement.h"

#include <algorithm>

namespace zelvane {

QPoint BesidePosition(const QRect& window, const QSize& tool, const QRect& screen, int bottomClear,
                      const std::vector<QRect>& keepClear) {
  // Kept on the screen along the side it is placed on.
  const auto clampY = [&](int y) {
    // The inner max keeps the upper bound from falling below the lower, as std::clamp requires; a
    // tool taller than the screen sits at its top.
    return std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - tool.height()));
  };
  const auto clampX = [&](int x) {
    return std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - tool.width()));
  };
  // With screen.right() 1919 and window.right() 1499, 420 columns are free, so a tool 420 wide
  // just fits at x = 1500.
  if (screen.right() + 1 - (window.right() + 1) >= tool.width())
    return QPoint(window.right() + 1, clampY(window.top()));
  if (window.left() - screen.left() >= tool.width())
    return QPoint(window.left() - tool.width(), clampY(window.top()));
  if (screen.bottom() + 1 - (window.bottom() + 1) >= tool.height())
    return QPoint(clampX(window.left()), window.bottom() + 1);
  if (window.top() - screen.top() >= tool.height())
    return QPoint(clampX(window.left()), window.top() - tool.height());
  const int bottom = std::min(screen.bottom(), window.bottom() - bottomClear);
  const int right = std::max(screen.left(), screen.right() + 1 - tool.width());
  const int lowest = std::max(screen.top(), bottom + 1 - tool.height());
  const auto clear = [&](QPoint at) {
    const QRect placed(at, tool);
    return std::none_of(keepClear.begin(), keepClear.end(),
                        [&](const QRect& r) { return placed.intersects(r); });
  };
  for (const QPoint corner : {QPoint(right, lowest), QPoint(screen.left(), lowest),
                              QPoint(right, screen.top()), QPoint(screen.left(), screen.top())})
    if (clear(corner)) return corner;
  constexpr int kStep = 8;
  for (int y = lowest; y >= screen.top(); y -= kStep)
    for (int x = right; x >= screen.left(); x -= kStep)
      if (clear(QPoint(x, y))) return QPoint(x, y);
  return QPoint(right, lowest);
}

}  // namespace zelvane
