#pragma once
// The grid's cells as the pixels of a view. Where a cell is larger than a pixel, each pixel
// shows the cell under its centre, so cells stay sharp squares and a pixel always shows the
// cell that the hover reports for it. Where cells are smaller than pixels, each pixel shows the
// mean of the finite cells whose centres fall in it: the map at the pixel's resolution, without
// the speckle of sampling one cell in many.

#include <QImage>
#include <QRect>
#include <QRgb>

#include "mapping/ColourScale.h"
#include "mapping/Grid.h"
#include "render/ViewTransform.h"

namespace zelvane {

// An ARGB32 image of targetPx's size whose pixel (i, j) is image pixel
// (targetPx.left() + i, targetPx.top() + j) of the view. Pixels whose centre lies off the grid
// are transparent; cells without data (NaN) take noDataColour.
QImage RasterizeCells(const Grid& grid, const ColourScale& scale, const ViewTransform& view,
                      const QRect& targetPx, QRgb noDataColour);

}  // namespace zelvane
