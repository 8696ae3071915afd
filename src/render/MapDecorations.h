#pragma once
// What surrounds the cells of a map: the frame with its ticks and axis titles, the colour bar,
// the north arrow, the scale bar and the "no data" key. Each draws into a layout's room.

#include <QColor>
#include <QPainter>
#include <QString>
#include <vector>

#include "mapping/ColourScale.h"
#include "render/MapLayout.h"
#include "render/ViewTransform.h"

namespace zelvane {

// Inks of the maps: text, secondary text, and the frame and ticks.
inline const QColor kInk(0x22, 0x22, 0x22);
inline const QColor kSecondaryInk(0x5A, 0x5A, 0x5A);
inline const QColor kFrameInk(0x33, 0x33, 0x33);

struct ScaleBar {
  double metres = 0;  // a round length: 1, 2 or 5 x 10^n
  double lengthPx = 0;
  QString label;  // "20 m", "1 km"
};

// The largest round length up to a quarter of the frame's width in metres.
ScaleBar ScaleBarFor(const MapLayout& layout, const ViewTransform& view);
// The right end of what DrawScaleBar draws (its bar or its length's label), pixels.
double ScaleBarRightPx(const MapLayout& layout, const ScaleBar& bar);

struct ColourTicks {
  std::vector<double> values;  // value units, low to high
  int decimals = 0;
};

// Ticks of the colour bar: a round step, about one per 3.2 label heights of the bar; a finer
// one where that leaves a single tick and the bar has room for two labels apart.
ColourTicks ColourBarTicks(const ValueRange& range, double barHeightPx, const QFont& font);
// The widest tick label the bar can carry at any height, pixels.
int WidestColourLabelPx(const ValueRange& range, const QFont& font);

// The frame around the map's pixels (just outside them), with outward ticks and labels along
// the bottom (X) and left (Y) edges and the two axis titles. A label that would stand out
// past the end of its edge is left off (its tick stays).
void DrawFrameAndAxes(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
                      const QString& xTitle, const QString& yTitle);

// The colour bar with its ticks and units. Triangles at the ends in the end colours say that
// values run beyond the scale there (they are drawn in the end colour).
void DrawColourBar(QPainter& painter, const MapLayout& layout, const ColourScale& scale,
                   const QString& units, bool valuesBelowScale, bool valuesAboveScale);

void DrawNoDataKey(QPainter& painter, const MapLayout& layout, const QColor& noDataColour);

// A north arrow for grid north (up), half dark and half light, with an "N" above it.
void DrawNorthArrow(QPainter& painter, const MapLayout& layout);

// Two halves, dark and light, "0" above the left end and the length above the right end.
void DrawScaleBar(QPainter& painter, const MapLayout& layout, const ScaleBar& bar);

}  // namespace zelvane
