#pragma once
// Where a tool window opens so that it covers none of the main window's controls: beside the
// window where the screen has room (right, then left, then below, then above), else over the
// window where it covers none of the controls to keep clear (the screen's corners first, then
// the first clear place scanning from the bottom right), else the bottom-right corner.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace zelvane {

// `window` and `screen` in global coordinates (the window's frame and the screen's available
// area); `tool` the tool window's frame size; `bottomClear` the pixels at the bottom of the
// window the corner placement keeps clear (its status line). Returns the top-left of the
// tool's frame.
QPoint BesidePosition(const QRect& window, const QSize& tool, const QRect& screen,
                      int bottomClear = 0, const std::vector<QRect>& keepClear = {});

}  // namespace zelvane
