/*
 * Turns a cell value into a position t from 0 to 1 along its range and looks that up in the chosen
 * palette; the factories pair each palette with its range.
 */
#include "mapping/ColourScale.h"

#include <cmath>

namespace zelvane {

Rgba ColourScale::operator()(double value) const {
  // Tested first, since NaN fails both comparisons below and would reach the palette as t. When
  // low equals high, those comparisons catch every other value, so nothing divides by zero.
  if (std::isnan(value)) return kNoDataColour;
  // -inf and +inf clamp to the ends like any value beyond the range.
  const double t = value <= range.low    ? 0.0
                   : value >= range.high ? 1.0
                                         : (value - range.low) / (range.high - range.low);
  return palette == Palette::Viridis ? ViridisColour(t) : BlueWhiteRedColour(t);
}

ColourScale SequentialScale(std::span<const float> cellMeans) {
  return SequentialScale(RobustRange(cellMeans));
}

ColourScale SequentialScale(const ValueRange& robustRange) {
  return {Palette::Viridis, robustRange};
}

ColourScale DivergingScale(std::span<const float> cellMeans) {
  return DivergingScale(RobustRange(cellMeans));
}

ColourScale DivergingScale(const ValueRange& robustRange) {
  // A range of -2 to 5 becomes -5 to 5, which puts 0 at t = 0.5.
  return {Palette::BlueWhiteRed, SymmetricRange(robustRange)};
}

}  // namespace zelvane
