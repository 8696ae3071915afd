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
// Filled cells this close to the finite ones copy the nearest cell: the holes between a mean
// gridder's tracks, where a local mean would flatten a strong anomaly.
constexpr std::uint32_t kNearCells = 2;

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

  // Beyond the nearest cells a fill copies the local mean of the finite cells, not one cell:
  // a single noisy cell at a corner would otherwise cover a whole quadrant of the margin and
  // come back as an anomaly. Means over squares of side 2 reach + 1, from summed areas.
  const std::size_t reach = std::max<std::size_t>(1, taperCells / 4);
  std::vector<double> sum((columns + 1) * (rows + 1), 0.0), count(sum.size(), 0.0);
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < columns; ++column) {
      const double value = values[row * columns + column];
      const bool finite = std::isfinite(value);
      const std::size_t at = (row + 1) * (columns + 1) + column + 1;
      sum[at] =
          (finite ? value : 0.0) + sum[at - 1] + sum[at - columns - 1] - sum[at - columns - 2];
      count[at] =
          (finite ? 1.0 : 0.0) + count[at - 1] + count[at - columns - 1] - count[at - columns - 2];
    }
  }
  const auto localMean = [&](std::size_t column, std::size_t row) {
    const std::size_t c0 = column > reach ? column - reach : 0;
    const std::size_t r0 = row > reach ? row - reach : 0;
    const std::size_t c1 = std::min(columns, column + reach + 1);
    const std::size_t r1 = std::min(rows, row + reach + 1);
    const auto box = [&](const std::vector<double>& t) {
      return t[r1 * (columns + 1) + c1] - t[r0 * (columns + 1) + c1] - t[r1 * (columns + 1) + c0] +
             t[r0 * (columns + 1) + c0];
    };
    return box(sum) / box(count);  // the cell itself is finite: never 0 / 0
  };

  // Distance in cells (chessboard) to the nearest finite cell, by a breadth-first sweep out
  // from all of them at once; each filled cell copies the value of the cell it was reached
  // from: the finite cell's own value within kNearCells, its local mean farther out.
  std::vector<std::uint32_t> distance(out.values.size(), kUnreached);
  std::vector<double> farValue(out.values.size(), 0.0);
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
    // A finite cell next to a blank one gets its local mean on first use.
    if (next < finiteCount) {
      bool edge = false;
      for (int dr = -1; dr <= 1 && !edge; ++dr)
        for (int dc = -1; dc <= 1 && !edge; ++dc)
          edge = distance[(row + dr) * width + column + dc] == kUnreached;
      if (!edge) continue;
      farValue[at] = localMean(column - out.columnOffset, row - out.rowOffset);
    }
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dc = -1; dc <= 1; ++dc) {
        if ((dr < 0 && row == 0) || (dr > 0 && row + 1 == out.rows) || (dc < 0 && column == 0) ||
            (dc > 0 && column + 1 == width))
          continue;
        const std::size_t near = (row + dr) * width + column + dc;
        if (distance[near] != kUnreached) continue;
        distance[near] = distance[at] + 1;
        out.values[near] = distance[near] <= kNearCells ? out.values[at] : farValue[at];
        farValue[near] = farValue[at];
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
