#include "mapping/GapFill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace zelvane {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Squared distance to the nearest source along one line, where f[q] is the squared distance
// already found across the line at q (infinite: none within reach): the lower envelope of
// the parabolas y -> f[q] + (y - q)^2 (Felzenszwalb and Huttenlocher), linear in the length.
class LowerEnvelope {
 public:
  explicit LowerEnvelope(std::size_t length)
      : vertex_(length), bound_(length + 1), result_(length) {}

  const std::vector<double>& Of(const std::vector<double>& f) {
    const std::size_t n = f.size();
    std::ptrdiff_t k = -1;  // index of the rightmost parabola of the envelope
    for (std::size_t q = 0; q < n; ++q) {
      if (f[q] == kInfinity) continue;
      const double fq = f[q] + Square(q);
      double crossing = -kInfinity;
      while (k >= 0) {
        const std::size_t v = vertex_[static_cast<std::size_t>(k)];
        crossing = (fq - (f[v] + Square(v))) / (2.0 * static_cast<double>(q - v));
        if (crossing > bound_[static_cast<std::size_t>(k)]) break;
        --k;
      }
      if (k < 0) crossing = -kInfinity;
      ++k;
      vertex_[static_cast<std::size_t>(k)] = q;
      bound_[static_cast<std::size_t>(k)] = crossing;
      bound_[static_cast<std::size_t>(k) + 1] = kInfinity;
    }
    if (k < 0) {
      std::fill(result_.begin(), result_.end(), kInfinity);
      return result_;
    }
    std::size_t j = 0;
    for (std::size_t y = 0; y < n; ++y) {
      while (bound_[j + 1] < static_cast<double>(y)) ++j;
      const double offset = static_cast<double>(y) - static_cast<double>(vertex_[j]);
      result_[y] = f[vertex_[j]] + offset * offset;
    }
    return result_;
  }

 private:
  static double Square(std::size_t q) { return static_cast<double>(q) * static_cast<double>(q); }

  std::vector<std::size_t> vertex_;
  std::vector<double> bound_;
  std::vector<double> result_;
};

enum class Sources { WithReadings, AnyValue };

// Inverse-distance mean (1/d^2) of the source cells within `radius` cells of (column, row):
// which cells hold readings from `pattern`'s counts, the values from `grid`'s means.
std::optional<double> InverseDistanceMean(const Grid& pattern, const Grid& grid, std::size_t column,
                                          std::size_t row, int radius, Sources sources) {
  double weighted = 0;
  double weights = 0;
  const auto c0 = static_cast<std::ptrdiff_t>(column);
  const auto r0 = static_cast<std::ptrdiff_t>(row);
  const auto columns = static_cast<std::ptrdiff_t>(grid.columns);
  const auto rows = static_cast<std::ptrdiff_t>(grid.rows);
  const std::ptrdiff_t radius2 = static_cast<std::ptrdiff_t>(radius) * radius;
  for (std::ptrdiff_t dy = -radius; dy <= radius; ++dy) {
    const std::ptrdiff_t r = r0 + dy;
    if (r < 0 || r >= rows) continue;
    for (std::ptrdiff_t dx = -radius; dx <= radius; ++dx) {
      const std::ptrdiff_t c = c0 + dx;
      const std::ptrdiff_t d2 = dx * dx + dy * dy;
      if (c < 0 || c >= columns || d2 == 0 || d2 > radius2) continue;
      const std::size_t i = static_cast<std::size_t>(r * columns + c);
      const bool source =
          sources == Sources::WithReadings ? pattern.count[i] > 0 : !std::isnan(grid.mean[i]);
      if (!source) continue;
      const double weight = 1.0 / static_cast<double>(d2);
      weighted += weight * grid.mean[i];
      weights += weight;
    }
  }
  if (weights == 0) return std::nullopt;
  return weighted / weights;
}

// The cells within the fill radius, nearest first, with their squared distances and weights
// 1/d^2.
struct Neighbour {
  int dx;
  int dy;
  double distance2;
  double weight;
};
constexpr std::array<Neighbour, 12> kFillDisc = {{
    {0, -1, 1.0, 1.0},
    {-1, 0, 1.0, 1.0},
    {1, 0, 1.0, 1.0},
    {0, 1, 1.0, 1.0},
    {-1, -1, 2.0, 0.5},
    {1, -1, 2.0, 0.5},
    {-1, 1, 2.0, 0.5},
    {1, 1, 2.0, 0.5},
    {0, -2, 4.0, 0.25},
    {-2, 0, 4.0, 0.25},
    {2, 0, 4.0, 0.25},
    {0, 2, 4.0, 0.25},
}};
static_assert(kFillRadiusCells == 2, "kFillDisc holds the disc of radius 2");

// InverseDistanceMean of the cells with readings within the fill radius, for a cell known to
// have one there; most cells lie clear of the border and skip the bounds checks.
double MeanOfReadingsNearby(const Grid& pattern, const Grid& grid, std::size_t column,
                            std::size_t row) {
  if (column < 2 || row < 2 || column + 2 >= grid.columns || row + 2 >= grid.rows)
    return *InverseDistanceMean(pattern, grid, column, row, kFillRadiusCells,
                                Sources::WithReadings);
  const auto columns = static_cast<std::ptrdiff_t>(grid.columns);
  const auto centre = static_cast<std::ptrdiff_t>(grid.Index(column, row));
  double weighted = 0;
  double weights = 0;
  for (const Neighbour& n : kFillDisc) {
    const auto i = static_cast<std::size_t>(centre + n.dy * columns + n.dx);
    if (pattern.count[i] == 0) continue;
    weighted += n.weight * grid.mean[i];
    weights += n.weight;
  }
  return weighted / weights;
}

// Squared distance (cells) to the nearest cell with readings within the fill radius of
// (column, row); infinite when there is none.
double NearestReadingWithinFillRadius2(const Grid& grid, std::size_t column, std::size_t row) {
  const auto c0 = static_cast<std::ptrdiff_t>(column);
  const auto r0 = static_cast<std::ptrdiff_t>(row);
  for (const Neighbour& n : kFillDisc) {
    const std::ptrdiff_t c = c0 + n.dx;
    const std::ptrdiff_t r = r0 + n.dy;
    if (c < 0 || r < 0 || c >= static_cast<std::ptrdiff_t>(grid.columns) ||
        r >= static_cast<std::ptrdiff_t>(grid.rows))
      continue;
    if (grid.count[static_cast<std::size_t>(r) * grid.columns + static_cast<std::size_t>(c)] > 0)
      return n.distance2;  // the disc lists the nearest cells first
  }
  return kInfinity;
}

// Bits set in 0 .. 15 (std::popcount is a library call on baseline x86-64).
constexpr int kBitsOfNibble[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// A blanking distance within the fill radius (the default is the fill radius itself): both
// whether an empty cell is filled and its value come from the disc of radius 2 around it, so
// one pass over the cells does it, without a distance transform. The sums of each ring
// (d^2 = 1, 2, 4) are added apart and then weighted, which keeps the chain of dependent
// additions short; the weights, small binary fractions, add up exactly in any order. Which
// neighbours hold readings is found once for all the grids, whose counts agree.
void FillWithinFillRadius(std::span<Grid> grids, double reach2) {
  const Grid& pattern = grids[0];
  const std::size_t columns = pattern.columns;
  const std::size_t rows = pattern.rows;
  const auto stride = static_cast<std::ptrdiff_t>(columns);
  const std::uint32_t* const count = pattern.count.data();
  // Offsets of each ring's four cells, in cells of the dense grid.
  const std::ptrdiff_t near[4] = {-stride, -1, 1, stride};
  const std::ptrdiff_t diagonal[4] = {-stride - 1, -stride + 1, stride - 1, stride + 1};
  const std::ptrdiff_t far[4] = {-2 * stride, -2, 2, 2 * stride};
  const std::ptrdiff_t disc[12] = {near[0],     near[1],     near[2],     near[3],
                                   diagonal[0], diagonal[1], diagonal[2], diagonal[3],
                                   far[0],      far[1],      far[2],      far[3]};
  // Which of the disc's twelve cells hold readings, bit k for disc[k].
  const auto sourcesAround = [&](std::size_t i) {
    unsigned mask = 0;
    for (int k = 0; k < 12; ++k)
      mask |= static_cast<unsigned>(count[static_cast<std::ptrdiff_t>(i) + disc[k]] != 0) << k;
    return mask;
  };
  // Sum of one ring's cells with readings (ring 0 near, 1 diagonal, 2 far) in one grid's
  // means, pairwise. Selections rather than branches: whether a neighbour holds readings
  // follows no pattern a branch predictor could learn.
  const auto ringSum = [&](const float* mean, std::size_t i, unsigned mask, int ring) {
    const int k = 4 * ring;
    const auto at = [&](int n) {
      return (mask >> (k + n)) & 1u
                 ? static_cast<double>(mean[static_cast<std::ptrdiff_t>(i) + disc[k + n]])
                 : 0.0;
    };
    return (at(0) + at(1)) + (at(2) + at(3));
  };
  for (std::size_t r = 0; r < rows; ++r) {
    const bool innerRow = r >= 2 && r + 2 < rows;
    for (std::size_t c = 0, i = r * columns; c < columns; ++c, ++i) {
      if (count[i] > 0) continue;
      if (!innerRow || c < 2 || c + 2 >= columns) {
        if (NearestReadingWithinFillRadius2(pattern, c, r) <= reach2)
          for (Grid& grid : grids)
            grid.mean[i] = static_cast<float>(MeanOfReadingsNearby(pattern, grid, c, r));
        continue;
      }
      const unsigned mask = sourcesAround(i);
      if (mask == 0) continue;  // nothing within the fill radius
      const int nearSources = kBitsOfNibble[mask & 0xFu];
      const int diagonalSources = kBitsOfNibble[(mask >> 4) & 0xFu];
      const int farSources = kBitsOfNibble[mask >> 8];
      const double nearest2 = nearSources > 0       ? 1.0
                              : diagonalSources > 0 ? 2.0
                              : farSources > 0      ? 4.0
                                                    : kInfinity;
      if (!(nearest2 <= reach2)) continue;
      const double weights = nearSources + 0.5 * diagonalSources + 0.25 * farSources;
      for (Grid& grid : grids) {
        const float* const mean = grid.mean.data();
        const double weighted = ringSum(mean, i, mask, 0) + 0.5 * ringSum(mean, i, mask, 1) +
                                0.25 * ringSum(mean, i, mask, 2);
        grid.mean[i] = static_cast<float>(weighted / weights);
      }
    }
  }
}

}  // namespace

void FillGaps(Grid& grid, double blankCells) { FillGaps(std::span<Grid>(&grid, 1), blankCells); }

void FillGaps(std::span<Grid> grids, double blankCells) {
  if (grids.empty() || grids[0].Empty() || !(blankCells > 0)) return;
  // 0.3 m / 0.1 m is 2.9999999999999996 cells: a distance the user wrote must reach the cell
  // it names.
  const double reach = std::min(blankCells, kMaxBlankCells) * (1 + 1e-9);
  if (reach < 1) return;
  const double reach2 = reach * reach;
  const double fillRadius2 = static_cast<double>(kFillRadiusCells) * kFillRadiusCells;
  if (reach2 < fillRadius2 + 1) {
    // No cell at d^2 = 5 (the nearest beyond the disc) is reached.
    FillWithinFillRadius(grids, reach2);
    return;
  }
  const Grid& pattern = grids[0];  // the counts all the grids share
  const auto cap = static_cast<std::uint16_t>(std::floor(reach) + 1);
  const std::size_t columns = pattern.columns;
  const std::size_t rows = pattern.rows;

  // Up and down each column: cells to the nearest cell with readings in that column, held at
  // cap. Swept row by row, so that memory is read in order.
  std::vector<std::uint16_t> vertical(columns * rows);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0, i = r * columns; c < columns; ++c, ++i) {
      const int above = r == 0 ? cap : vertical[i - columns] + 1;
      vertical[i] =
          pattern.count[i] > 0 ? 0 : static_cast<std::uint16_t>(std::min<int>(above, cap));
    }
  }
  for (std::size_t r = rows - 1; r-- > 0;) {
    for (std::size_t c = 0, i = r * columns; c < columns; ++c, ++i) {
      const int below = vertical[i + columns] + 1;
      if (below < vertical[i]) vertical[i] = static_cast<std::uint16_t>(below);
    }
  }

  // Along each row: the squared distance to the nearest cell with readings. Columns whose
  // nearest lies beyond the reach are left out; they cannot bring a cell within it. The
  // cells within the fill radius take their value from readings only, so they are filled
  // in any order; those beyond, from values already found, nearest to the readings first.
  LowerEnvelope envelope(columns);
  std::vector<double> down(columns);
  std::vector<std::size_t> withinFillRadius;
  std::vector<std::pair<double, std::size_t>> beyondFillRadius;  // (squared distance, index)
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t first = r * columns;
    for (std::size_t c = 0; c < columns; ++c) {
      const std::uint16_t d = vertical[first + c];
      down[c] = d < cap ? static_cast<double>(d) * d : kInfinity;
    }
    const std::vector<double>& distance2 = envelope.Of(down);
    for (std::size_t c = 0; c < columns; ++c) {
      const std::size_t i = first + c;
      if (pattern.count[i] > 0 || distance2[c] > reach2) continue;
      if (distance2[c] <= fillRadius2)
        withinFillRadius.push_back(i);
      else
        beyondFillRadius.emplace_back(distance2[c], i);
    }
  }
  std::sort(beyondFillRadius.begin(), beyondFillRadius.end());

  for (Grid& grid : grids) {
    for (const std::size_t i : withinFillRadius)
      grid.mean[i] =
          static_cast<float>(MeanOfReadingsNearby(pattern, grid, i % columns, i / columns));
    // Outward from the readings: each cell from the values already found around it.
    for (const auto& [distance2, i] : beyondFillRadius) {
      const std::size_t c = i % columns;
      const std::size_t r = i / columns;
      std::optional<double> value;
      for (int radius = kFillRadiusCells; !value; ++radius)
        value = InverseDistanceMean(pattern, grid, c, r, radius, Sources::AnyValue);
      grid.mean[i] = static_cast<float>(*value);
    }
  }
}

}  // namespace zelvane
