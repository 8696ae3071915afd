#include "mapping/BlankByDistance.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zelvane {
namespace {

constexpr double kFar = std::numeric_limits<double>::infinity();
constexpr std::int32_t kNone = -1;

// The lower envelope of the parabolas (q - p)^2 + f[p] over the sites p with a finite f:
// for each q, the p that gives the least value (kNone when no site exists).
void NearestSites(const std::vector<double>& f, std::vector<std::int32_t>& nearest,
                  std::vector<std::int32_t>& sites, std::vector<double>& bounds) {
  const auto n = static_cast<std::int32_t>(f.size());
  sites.clear();
  bounds.clear();
  for (std::int32_t q = 0; q < n; ++q) {
    if (f[static_cast<std::size_t>(q)] == kFar) continue;
    const double fq = f[static_cast<std::size_t>(q)];
    while (!sites.empty()) {
      const std::int32_t p = sites.back();
      const double fp = f[static_cast<std::size_t>(p)];
      // Where the parabola of q comes below that of p.
      const double s =
          ((fq + static_cast<double>(q) * q) - (fp + static_cast<double>(p) * p)) / (2.0 * (q - p));
      if (!bounds.empty() && s <= bounds.back()) {
        sites.pop_back();
        bounds.pop_back();
        continue;
      }
      bounds.push_back(s);
      break;
    }
    sites.push_back(q);
  }
  std::size_t k = 0;
  for (std::int32_t q = 0; q < n; ++q) {
    if (sites.empty()) {
      nearest[static_cast<std::size_t>(q)] = kNone;
      continue;
    }
    while (k < bounds.size() && bounds[k] < q) ++k;
    nearest[static_cast<std::size_t>(q)] = sites[k];
  }
}

}  // namespace

void BlankByDistance(std::span<Grid> grids, std::span<const PlacedBlock> blocks, double blankM) {
  if (grids.empty()) return;
  const Grid& geometry = grids[0];
  const std::size_t columns = geometry.columns;
  const std::size_t rows = geometry.rows;
  const std::size_t cells = columns * rows;
  // The block of each cell that holds one.
  std::vector<std::int32_t> blockOf(cells, kNone);
  for (std::size_t b = 0; b < blocks.size(); ++b)
    blockOf[blocks[b].row * columns + blocks[b].column] = static_cast<std::int32_t>(b);

  // Down each column: the nearest row holding a block, forward and back.
  std::vector<std::int32_t> nearestRow(cells, kNone);
  for (std::size_t column = 0; column < columns; ++column) {
    std::int32_t last = kNone;
    for (std::size_t row = 0; row < rows; ++row) {
      if (blockOf[row * columns + column] != kNone) last = static_cast<std::int32_t>(row);
      nearestRow[row * columns + column] = last;
    }
    last = kNone;
    for (std::size_t row = rows; row-- > 0;) {
      const std::size_t i = row * columns + column;
      if (blockOf[i] != kNone) last = static_cast<std::int32_t>(row);
      const std::int32_t before = nearestRow[i];
      const auto r = static_cast<std::int32_t>(row);
      if (last != kNone && (before == kNone || last - r < r - before)) nearestRow[i] = last;
    }
  }

  // Along each row: the column whose nearest block row lies nearest, then the distance to
  // that block's mean place.
  std::vector<double> f(columns);
  std::vector<std::int32_t> nearestColumn(columns);
  std::vector<std::int32_t> sites;
  std::vector<double> bounds;
  const double blank2 = blankM * blankM;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < columns; ++column) {
      const std::int32_t r = nearestRow[row * columns + column];
      const double dy = static_cast<double>(r) - static_cast<double>(row);
      f[column] = r == kNone ? kFar : dy * dy;
    }
    NearestSites(f, nearestColumn, sites, bounds);
    const double y = geometry.CentreY(row);
    for (std::size_t column = 0; column < columns; ++column) {
      // A cell holding readings is never blank, whatever rounding says of its block's place.
      if (blockOf[row * columns + column] != kNone) continue;
      bool far = true;
      if (const std::int32_t c = nearestColumn[column]; c != kNone) {
        const auto seedRow = static_cast<std::size_t>(nearestRow[row * columns + c]);
        const PlacedBlock& block = blocks[static_cast<std::size_t>(
            blockOf[seedRow * columns + static_cast<std::size_t>(c)])];
        const double dx = block.xM - geometry.CentreX(column);
        const double dy = block.yM - y;
        far = dx * dx + dy * dy > blank2;
      }
      if (!far) continue;
      for (Grid& grid : grids)
        grid.mean[row * columns + column] = std::numeric_limits<float>::quiet_NaN();
    }
  }
}

}  // namespace zelvane
