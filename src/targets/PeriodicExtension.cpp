#include "targets/PeriodicExtension.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>

namespace zelvane::targets {
namespace {

constexpr std::uint32_t kFinite = 0;
constexpr std::uint32_t kUnreached = UINT32_MAX;

// Smoothing passes over the filled cells: enough to round off the seams between the regions
// that took their value from different cells, too few to matter to the cost.
constexpr int kSmoothingPasses = 24;

}  // namespace

std::size_t FourierFriendlySize(std::size_t n) {
  for (std::size_t size = std::max<std::size_t>(n, 1);; ++size) {
    std::size_t rest = size;
    for (const std::size_t factor : {2, 3, 5, 7})
      while (rest % factor == 0) rest /= factor;
    if (rest == 1) return size;
  }
}

PeriodicExtension ExtendPeriodically(const std::vector<double>& values, std::size_t columns,
                                     std::size_t rows, std::size_t taperCells) {
  PeriodicExtension out;
  out.columns = FourierFriendlySize(columns + 2 * taperCells);
  out.rows = FourierFriendlySize(rows + 2 * taperCells);
  out.columnOffset = taperCells;
  out.rowOffset = taperCells;
  const std::size_t width = out.columns;
  out.values.assign(width * out.rows, 0.0);

  // Distance in cells (chessboard) to the nearest finite cell, by a breadth-first sweep out
  // from all of them at once; each filled cell copies the value of the cell it was reached from.
  std::vector<std::uint32_t> distance(out.values.size(), kUnreached);
  std::vector<std::size_t> order;  // the cells in the order reached: finite ones first
  order.reserve(out.values.size());
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < columns; ++column) {
      const double value = values[row * columns + column];
      if (!std::isfinite(value)) continue;
      const std::size_t at = (row + out.rowOffset) * width + column + out.columnOffset;
      out.values[at] = value;
      distance[at] = kFinite;
      order.push_back(at);
    }
  }
  if (order.empty()) return out;
  const std::size_t finiteCount = order.size();
  for (std::size_t next = 0; next < order.size(); ++next) {
    const std::size_t at = order[next];
    const std::size_t row = at / width, column = at % width;
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dc = -1; dc <= 1; ++dc) {
        if ((dr < 0 && row == 0) || (dr > 0 && row + 1 == out.rows) ||
            (dc < 0 && column == 0) || (dc > 0 && column + 1 == width))
          continue;
        const std::size_t near = (row + dr) * width + column + dc;
        if (distance[near] != kUnreached) continue;
        distance[near] = distance[at] + 1;
        out.values[near] = out.values[at];
        order.push_back(near);
      }
    }
  }

  // Gauss-Seidel passes of the four-neighbour mean over the filled cells only, nearest first.
  const std::span<const std::size_t> filled(order.begin() + finiteCount, order.end());
  for (int pass = 0; pass < kSmoothingPasses; ++pass) {
    for (const std::size_t at : filled) {
      const std::size_t row = at / width, column = at % width;
      double sum = 0;
      int count = 0;
      if (row > 0) sum += out.values[at - width], ++count;
      if (row + 1 < out.rows) sum += out.values[at + width], ++count;
      if (column > 0) sum += out.values[at - 1], ++count;
      if (column + 1 < width) sum += out.values[at + 1], ++count;
      out.values[at] = sum / count;
    }
  }

  const double taperSpan = static_cast<double>(taperCells + 1);
  for (const std::size_t at : filled) {
    const double d = static_cast<double>(distance[at]);
    out.values[at] *= d >= taperSpan ? 0.0 : 0.5 * (1 + std::cos(std::numbers::pi * d / taperSpan));
  }
  return out;
}

}  // namespace zelvane::targets
