/*
 * Derives each font of a map from one base size taken from the picture's shorter side, so that
 * text and spacing grow together.
 */
#include "render/MapFonts.h"

#include <algorithm>
#include <cmath>

namespace zelvane {
namespace {

QFont SansSerif(double pixelSize, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setBold(bold);
  return font;
}

}  // namespace

MapFonts FontsForPicture(QSize picturePx) {
  // Whole-number division: 1200 x 800 gives 800 / 56 = 14, and a shorter side under 560 is held at
  // 10.
  const int base = std::clamp(std::min(picturePx.width(), picturePx.height()) / 56, 10, 28);
  MapFonts fonts;
  fonts.basePx = base;
  fonts.title = SansSerif(base * 1.45, true);
  fonts.subtitle = SansSerif(base * 0.95);
  fonts.label = SansSerif(base * 0.95);
  fonts.tick = SansSerif(base * 0.85);
  return fonts;
}

}  // namespace zelvane
