#include "targets/ProminentPeaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace zelvane::targets {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

}  // namespace

std::vector<Peak> ProminentPeaks(const Grid& grid, float floor, double base, double relative) {
  // The cells above the floor, highest first (of equal ones the first in row order).
  std::vector<std::uint32_t> order;
  for (std::size_t at = 0; at < grid.mean.size(); ++at)
    if (grid.mean[at] > floor) order.push_back(static_cast<std::uint32_t>(at));
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return grid.mean[a] > grid.mean[b] || (grid.mean[a] == grid.mean[b] && a < b);
  });

  // Union-find over the flooded cells; each region's root remembers its peak.
  std::vector<std::uint32_t> region(grid.mean.size(), kNone);
  std::vector<std::uint32_t> parent, peakOf;
  std::vector<bool> prominent;  // per region: its peak kept so far
  const auto root = [&](std::uint32_t r) {
    while (parent[r] != r) r = parent[r] = parent[parent[r]];
    return r;
  };
  for (const std::uint32_t at : order) {
    const std::size_t row = at / grid.columns, column = at % grid.columns;
    const double level = grid.mean[at];
    std::uint32_t joined = kNone;
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dc = -1; dc <= 1; ++dc) {
        if ((dr < 0 && row == 0) || (dr > 0 && row + 1 == grid.rows) || (dc < 0 && column == 0) ||
            (dc > 0 && column + 1 == grid.columns))
          continue;
        const std::uint32_t near = region[(row + dr) * grid.columns + column + dc];
        if (near == kNone) continue;
        const std::uint32_t r = root(near);
        if (joined == kNone || r == joined) {
          joined = r;
          continue;
        }
        // Two regions meet at this cell, its col: the lower peak ends here. Regions are made
        // in flooding order, so the smaller number holds the higher peak.
        const std::uint32_t high = std::min(r, joined), low = std::max(r, joined);
        const double height = grid.mean[peakOf[low]];
        if (height - level < relative * (height - base)) prominent[low] = false;
        parent[low] = high;
        joined = high;
      }
    }
    if (joined == kNone) {
      joined = static_cast<std::uint32_t>(parent.size());
      parent.push_back(joined);
      peakOf.push_back(at);
      prominent.push_back(true);
    }
    region[at] = joined;
  }

  std::vector<Peak> peaks;
  for (std::size_t r = 0; r < peakOf.size(); ++r)
    if (prominent[r])
      peaks.push_back({peakOf[r] % grid.columns, peakOf[r] / grid.columns, grid.mean[peakOf[r]]});
  return peaks;
}

}  // namespace zelvane::targets
