#pragma once
// The type of the maps: one sans-serif family (DejaVu Sans, the Debian default, or the
// platform's sans-serif where it is missing) in sizes that grow with the picture.

#include <QFont>
#include <QSize>

namespace zelvane {

struct MapFonts {
  int basePx = 14;  // the unit of the layout's spacing, pixels
  QFont title;      // the log or combined name
  QFont subtitle;   // quantity, units, frame, cell, readings
  QFont label;      // axis titles, units, the colour bar's "no data", messages
  QFont tick;       // tick labels and the scale bar
};

// Sizes for a picture: the base is min(width, height) / 56, held within 10 .. 28 pixels.
MapFonts FontsForPicture(QSize picturePx);

}  // namespace zelvane
