#pragma once
// The peaks of a grid that stand on their own: flooding down from the highest cell, a peak
// whose region meets the region of a higher peak at a col (the saddle between them) has the
// prominence peak - col. A bump on the flank of a stronger anomaly, where the gridding of a
// strong field leaves a ripple, has little; a second source has a deep valley before the next.

#include <cstddef>
#include <vector>

#include "mapping/Grid.h"

namespace zelvane::targets {

struct Peak {
  std::size_t column = 0;
  std::size_t row = 0;
  float value = 0;
};

// The peaks of `grid` (cells no higher than none of their eight finite neighbours; of equal
// cells the first in row order) above `floor`, with a prominence of at least
// `relative` x (value - `base`). Only cells above `floor` are flooded, so a peak whose region
// reaches down to it without meeting a higher one counts as prominent: for that to hold for
// every peak above `lowest`, pass floor = base + (1 - relative) (lowest - base).
std::vector<Peak> ProminentPeaks(const Grid& grid, float floor, double base, double relative);

}  // namespace zelvane::targets
