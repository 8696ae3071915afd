#pragma once
// Value -> colour for the map of a grid: a palette stretched over a value range.

#include <span>

#include "mapping/Palettes.h"
#include "mapping/ValueRange.h"

namespace zelvane {

enum class Palette { Viridis, BlueWhiteRed };

struct ColourScale {
  Palette palette = Palette::Viridis;
  ValueRange range;

  // low and below give the palette's first colour, high and above its last, NaN (no data)
  // kNoDataColour.
  Rgba operator()(double value) const;
};

// Viridis over the 2nd to 98th percentile of the finite cell means: raw fields.
ColourScale SequentialScale(std::span<const float> cellMeans);
// The same from that range already found (RobustRange of the cell means).
ColourScale SequentialScale(const ValueRange& robustRange);

// Blue-white-red over -m .. m, m = max(|2nd percentile|, |98th percentile|), white at 0:
// levelled data, whose sign matters.
ColourScale DivergingScale(std::span<const float> cellMeans);
// The same from the robust range already found (RobustRange of the cell means).
ColourScale DivergingScale(const ValueRange& robustRange);

}  // namespace zelvane
