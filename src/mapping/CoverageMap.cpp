#include "mapping/CoverageMap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <utility>

#include "mapping/GridError.h"
#include "survey/NumberParsing.h"

namespace zelvane {

namespace {

constexpr float kFar = std::numeric_limits<float>::infinity();
// Tiles the bits may hold before their cell is doubled while the readings stream.
constexpr std::size_t kMaxTiles = 2 * kCoverageCellBudget / 4096;
// How far, in tolerances, a bay open to the outside must reach into the survey to be a gap.
constexpr double kBayDepthTolerances = 3;

bool Positive(double value) { return std::isfinite(value) && value > 0; }

// The lower envelope of the parabolas (q - p)^2 + f(p) over the finite f(p): f and out are n
// values `stride` apart; v and z are scratch of n and n + 1.
void DistanceAlong(const float* f, float* out, std::size_t n, std::size_t stride,
                   std::vector<std::ptrdiff_t>& v, std::vector<double>& z,
                   std::vector<float>& column) {
  for (std::size_t q = 0; q < n; ++q) column[q] = f[q * stride];
  std::ptrdiff_t k = -1;
  for (std::size_t qi = 0; qi < n; ++qi) {
    if (!std::isfinite(column[qi])) continue;
    const auto q = static_cast<std::ptrdiff_t>(qi);
    const double fq =
        static_cast<double>(column[qi]) + static_cast<double>(q) * static_cast<double>(q);
    double s = -std::numeric_limits<double>::infinity();
    while (k >= 0) {
      const std::ptrdiff_t p = v[static_cast<std::size_t>(k)];
      const double fp = static_cast<double>(column[static_cast<std::size_t>(p)]) +
                        static_cast<double>(p) * static_cast<double>(p);
      s = (fq - fp) / (2.0 * static_cast<double>(q - p));
      if (s > z[static_cast<std::size_t>(k)]) break;
      --k;
    }
    if (k < 0) s = -std::numeric_limits<double>::infinity();
    ++k;
    v[static_cast<std::size_t>(k)] = q;
    z[static_cast<std::size_t>(k)] = s;
  }
  if (k < 0) {
    for (std::size_t q = 0; q < n; ++q) out[q * stride] = kFar;
    return;
  }
  z[static_cast<std::size_t>(k) + 1] = std::numeric_limits<double>::infinity();
  std::size_t j = 0;
  for (std::size_t qi = 0; qi < n; ++qi) {
    const double q = static_cast<double>(qi);
    while (z[j + 1] < q) ++j;
    const double d = q - static_cast<double>(v[j]);
    out[qi * stride] =
        static_cast<float>(d * d + static_cast<double>(column[static_cast<std::size_t>(v[j])]));
  }
}

// A raster of the marked cells' extent with a margin, south row first.
struct Frame {
  std::int64_t column0 = 0;  // cell index of column 0
  std::int64_t row0 = 0;     // cell index of row 0
  std::size_t columns = 0;
  std::size_t rows = 0;
};

// The rings of one gap traced along its cells' edges, the gap on the left of every edge, in
// corner coordinates (corner (c, r) is the south-west corner of cell (c, r)).
class RingTracer {
 public:
  RingTracer(const std::vector<std::uint8_t>& raster, std::size_t columns, std::size_t rows,
             std::uint8_t mark)
      : raster_(raster), columns_(columns), rows_(rows), mark_(mark) {}

  std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> Trace(
      const std::vector<std::size_t>& cells) {
    // Directions: 0 east, 1 north, 2 west, 3 south.
    for (std::size_t cell : cells) {
      const auto c = static_cast<std::int64_t>(cell % columns_);
      const auto r = static_cast<std::int64_t>(cell / columns_);
      if (!In(c, r - 1)) AddEdge(c, r, 0);
      if (!In(c + 1, r)) AddEdge(c + 1, r, 1);
      if (!In(c, r + 1)) AddEdge(c + 1, r + 1, 2);
      if (!In(c - 1, r)) AddEdge(c, r + 1, 3);
    }
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> rings;
    for (std::size_t first = 0; first < edges_.size(); ++first) {
      if (edges_[first].used) continue;
      std::vector<std::pair<std::int64_t, std::int64_t>> ring;
      std::size_t e = first;
      for (;;) {
        Edge& edge = edges_[e];
        edge.used = true;
        const auto [ex, ey] = End(edge);
        const std::size_t next = NextEdge(ex, ey, edge.direction, first);
        if (next == first || next == kNone) break;  // back at the first edge
        if (edges_[next].direction != edge.direction) ring.emplace_back(ex, ey);
        e = next;
      }
      // The ring closes at the first edge's start: a corner unless the last edge runs on.
      if (edges_[e].direction != edges_[first].direction)
        ring.emplace_back(edges_[first].x, edges_[first].y);
      rings.push_back(std::move(ring));
    }
    return rings;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Edge {
    std::int64_t x, y;
    int direction;
    bool used = false;
  };

  bool In(std::int64_t c, std::int64_t r) const {
    if (c < 0 || r < 0 || c >= static_cast<std::int64_t>(columns_) ||
        r >= static_cast<std::int64_t>(rows_))
      return false;
    return raster_[static_cast<std::size_t>(r) * columns_ + static_cast<std::size_t>(c)] == mark_;
  }
  static std::pair<std::int64_t, std::int64_t> End(const Edge& e) {
    static constexpr int dx[4] = {1, 0, -1, 0};
    static constexpr int dy[4] = {0, 1, 0, -1};
    return {e.x + dx[e.direction], e.y + dy[e.direction]};
  }
  static std::uint64_t Key(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
           static_cast<std::uint32_t>(y);
  }
  void AddEdge(std::int64_t x, std::int64_t y, int direction) {
    starts_[Key(x, y)].push_back(edges_.size());
    edges_.push_back(Edge{x, y, direction});
  }
  // The unused edge leaving (x, y) after one arriving in `direction`: a left turn first, so
  // that two cells touching only at a corner are not joined (the gap is 4-connected).
  // The ring's first edge counts as free: reaching it closes the ring.
  std::size_t NextEdge(std::int64_t x, std::int64_t y, int direction, std::size_t first) const {
    const auto found = starts_.find(Key(x, y));
    if (found == starts_.end()) return kNone;
    for (int turn : {1, 0, 3})
      for (std::size_t e : found->second)
        if ((!edges_[e].used || e == first) && edges_[e].direction == (direction + turn) % 4)
          return e;
    return kNone;
  }

  const std::vector<std::uint8_t>& raster_;
  std::size_t columns_, rows_;
  std::uint8_t mark_;
  std::vector<Edge> edges_;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> starts_;
};

double SignedArea(const CoverageRing& ring) {
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const MetricPoint& a = ring[i];
    const MetricPoint& b = ring[(i + 1) % ring.size()];
    twice += a.xM * b.yM - b.xM * a.yM;
  }
  return twice / 2;
}

}  // namespace

std::vector<float> SquaredDistanceTransform(const std::vector<std::uint8_t>& source,
                                            std::size_t columns, std::size_t rows) {
  // Along the columns the sources are points: the distance to the nearest one in the column,
  // in two sweeps over whole rows; then the lower envelope of parabolas along each row.
  std::vector<float> d(source.size());
  const std::size_t W = columns;
  for (std::size_t c = 0; c < W && c < d.size(); ++c) d[c] = source[c] ? 0.0f : kFar;
  for (std::size_t i = W; i < d.size(); ++i) d[i] = source[i] ? 0.0f : d[i - W] + 1.0f;
  for (std::size_t r = rows; r-- > 1;)
    for (std::size_t i = (r - 1) * W; i < r * W; ++i) d[i] = std::min(d[i], d[i + W] + 1.0f);
  for (float& v : d) v *= v;
  std::vector<std::ptrdiff_t> v(columns);
  std::vector<double> z(columns + 1);
  std::vector<float> line(columns);
  for (std::size_t r = 0; r < rows; ++r)
    DistanceAlong(d.data() + r * W, d.data() + r * W, columns, 1, v, z, line);
  return d;
}

double SwathWidth(std::span<const double> lateralOffsetsM) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (double x : lateralOffsetsM)
    if (std::isfinite(x)) {
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  if (!(hi >= lo)) return 0;
  return hi - lo + MedianLateralSpacing(lateralOffsetsM).value_or(0);
}

CoverageMap::CoverageMap(const CoverageSettings& settings) : settings_(settings) {
  if (!Positive(settings_.toleranceM))
    throw std::invalid_argument("coverage tolerance must be a positive number of metres");
  if (!Positive(settings_.outlineRadiusM))
    throw std::invalid_argument("coverage outline radius must be a positive number of metres");
  if (settings_.cellM && !Positive(*settings_.cellM))
    throw std::invalid_argument("coverage cell must be a positive number of metres");
  cellM_ = settings_.cellM.value_or(settings_.toleranceM / kCoverageCellsPerTolerance);
  perCell_ = 1 / cellM_;
}

void CoverageMap::Clear() {
  tiles_.clear();
  lastTile_ = nullptr;
  readings_ = 0;
  cellM_ = settings_.cellM.value_or(settings_.toleranceM / kCoverageCellsPerTolerance);
  perCell_ = 1 / cellM_;
}

std::uint64_t CoverageMap::KeyOf(std::int64_t tileX, std::int64_t tileY) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(tileX)) << 32) |
         static_cast<std::uint32_t>(tileY);
}

void CoverageMap::Add(double xM, double yM) {
  const double fx = std::floor(xM * perCell_);
  const double fy = std::floor(yM * perCell_);
  // Tile indices must fit 32 bits: 2^37 cells either way of the origin.
  constexpr double kReach = 0x1.0p37;
  if (!(std::abs(fx) < kReach && std::abs(fy) < kReach)) return;
  const auto cx = static_cast<std::int64_t>(fx);
  const auto cy = static_cast<std::int64_t>(fy);
  const std::uint64_t key = KeyOf(cx >> 6, cy >> 6);
  if (lastTile_ == nullptr || key != lastKey_) {
    if (tiles_.size() >= kMaxTiles && tiles_.find(key) == tiles_.end()) {
      Coarsen();
      Add(xM, yM);
      return;
    }
    lastTile_ = &tiles_.try_emplace(key).first->second;
    lastKey_ = key;
  }
  (*lastTile_)[static_cast<std::size_t>(cy & 63)] |= std::uint64_t{1} << (cx & 63);
  ++readings_;
}

namespace {

// Bits 2i and 2i + 1 of `bits` or-ed into bit i of the result (32 bits).
std::uint64_t PairsOred(std::uint64_t bits) {
  std::uint64_t x = (bits | (bits >> 1)) & 0x5555555555555555u;
  x = (x | (x >> 1)) & 0x3333333333333333u;
  x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0Fu;
  x = (x | (x >> 4)) & 0x00FF00FF00FF00FFu;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFu;
  return (x | (x >> 16)) & 0x00000000FFFFFFFFu;
}

}  // namespace

void CoverageMap::Coarsen() {
  // Each tile becomes a quarter of the tile of half its indices (rounded down): its rows two
  // by two, its columns two by two.
  std::unordered_map<std::uint64_t, Tile> coarse;
  coarse.reserve(tiles_.size() / 2 + 1);
  for (const auto& [key, tile] : tiles_) {
    const auto tx = static_cast<std::int64_t>(static_cast<std::int32_t>(key >> 32));
    const auto ty = static_cast<std::int64_t>(static_cast<std::int32_t>(key & 0xffffffffu));
    Tile& target = coarse[KeyOf(tx >> 1, ty >> 1)];
    const int shift = (tx & 1) ? 32 : 0;
    const std::size_t row0 = (ty & 1) ? 32 : 0;
    for (std::size_t r = 0; r < 64; r += 2)
      target[row0 + r / 2] |= PairsOred(tile[r] | tile[r + 1]) << shift;
  }
  tiles_ = std::move(coarse);
  lastTile_ = nullptr;
  cellM_ *= 2;
  perCell_ = 1 / cellM_;
}

CoverageResult CoverageMap::Compute() const {
  CoverageResult result;
  result.toleranceM = settings_.toleranceM;
  result.cellM = cellM_;
  result.readings = readings_;
  if (tiles_.empty()) return result;

  // The extent of the marked cells, cell indices.
  std::int64_t minX = std::numeric_limits<std::int64_t>::max(), maxX = -minX;
  std::int64_t minY = minX, maxY = -minX;
  for (const auto& [key, tile] : tiles_) {
    const auto tx = static_cast<std::int64_t>(static_cast<std::int32_t>(key >> 32));
    const auto ty = static_cast<std::int64_t>(static_cast<std::int32_t>(key & 0xffffffffu));
    std::uint64_t any = 0;
    for (std::int64_t r = 0; r < 64; ++r) {
      const std::uint64_t bits = tile[static_cast<std::size_t>(r)];
      if (bits == 0) continue;
      any |= bits;
      minY = std::min(minY, ty * 64 + r);
      maxY = std::max(maxY, ty * 64 + r);
    }
    if (any == 0) continue;
    minX = std::min(minX, tx * 64 + std::countr_zero(any));
    maxX = std::max(maxX, tx * 64 + 63 - std::countl_zero(any));
  }
  const double radiusCells = settings_.outlineRadiusM / cellM_;
  const double toleranceCells = settings_.toleranceM / cellM_;
  const auto margin = static_cast<std::int64_t>(std::ceil(radiusCells + toleranceCells)) + 2;
  Frame frame;
  frame.column0 = minX - margin;
  frame.row0 = minY - margin;
  const double columns = static_cast<double>(maxX - minX + 1 + 2 * margin);
  const double rows = static_cast<double>(maxY - minY + 1 + 2 * margin);
  if (columns * rows > static_cast<double>(kCoverageCellBudget)) {
    CoverageMap coarse(*this);
    coarse.Coarsen();
    return coarse.Compute();
  }
  frame.columns = static_cast<std::size_t>(columns);
  frame.rows = static_cast<std::size_t>(rows);
  const std::size_t cells = frame.columns * frame.rows;
  const std::size_t W = frame.columns;

  // The marked cells.
  std::vector<std::uint8_t> a(cells, 0);
  for (const auto& [key, tile] : tiles_) {
    const auto tx = static_cast<std::int64_t>(static_cast<std::int32_t>(key >> 32));
    const auto ty = static_cast<std::int64_t>(static_cast<std::int32_t>(key & 0xffffffffu));
    for (std::int64_t r = 0; r < 64; ++r) {
      std::uint64_t bits = tile[static_cast<std::size_t>(r)];
      while (bits != 0) {
        const int c = std::countr_zero(bits);
        bits &= bits - 1;
        const auto column = static_cast<std::size_t>(tx * 64 + c - frame.column0);
        const auto row = static_cast<std::size_t>(ty * 64 + r - frame.row0);
        a[row * W + column] = 1;
      }
    }
  }
  // Covered: within the tolerance of a marked cell.
  std::vector<float> d = SquaredDistanceTransform(a, frame.columns, frame.rows);
  const auto tol2 = static_cast<float>(toleranceCells * toleranceCells);
  const auto radius2 = static_cast<float>(radiusCells * radiusCells);
  std::vector<std::uint8_t> covered(cells);
  for (std::size_t i = 0; i < cells; ++i) covered[i] = d[i] <= tol2 ? 1 : 0;
  // The outline: covered, dilated and eroded by the radius.
  d = SquaredDistanceTransform(covered, frame.columns, frame.rows);
  for (std::size_t i = 0; i < cells; ++i) a[i] = d[i] <= radius2 ? 0 : 1;  // outside the dilation
  d = SquaredDistanceTransform(a, frame.columns, frame.rows);
  // a: 0 outside the outline, 1 covered, 2 a gap.
  std::size_t outlineCells = 0, coveredCells = 0;
  for (std::size_t i = 0; i < cells; ++i) {
    const bool inside = d[i] > radius2;
    outlineCells += inside;
    coveredCells += covered[i];
    a[i] = !inside ? 0 : covered[i] ? 1 : 2;
  }
  covered = {};
  d = {};
  const double cellArea = cellM_ * cellM_;
  result.outlineM2 = static_cast<double>(outlineCells) * cellArea;
  result.coveredM2 = static_cast<double>(coveredCells) * cellArea;
  result.uncoveredM2 = result.outlineM2 - result.coveredM2;
  result.percent = outlineCells == 0 ? 0
                                     : 100.0 * static_cast<double>(coveredCells) /
                                           static_cast<double>(outlineCells);
  if (outlineCells == coveredCells) return result;

  const double minWidth = settings_.minGapWidthM.value_or(settings_.toleranceM - 1.5 * cellM_);
  const double bayDepthM = kBayDepthTolerances * settings_.toleranceM;
  const auto cornerX = [&](std::int64_t c) {
    return static_cast<double>(frame.column0 + c) * cellM_;
  };
  const auto cornerY = [&](std::int64_t r) { return static_cast<double>(frame.row0 + r) * cellM_; };
  std::vector<std::size_t> piece;
  std::vector<std::size_t> stack;
  std::vector<std::uint8_t> mask;
  for (std::size_t start = 0; start < cells; ++start) {
    if (a[start] != 2) continue;
    // One 4-connected gap, marked 3 while it is measured and traced and 4 once done.
    piece.clear();
    stack.assign(1, start);
    a[start] = 3;
    std::size_t mouthEdges = 0;  // cell edges the gap shares with the outline's outside
    std::size_t c0 = W, c1 = 0, r0 = frame.rows, r1 = 0;
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      piece.push_back(i);
      const std::size_t c = i % W;
      const std::size_t r = i / W;
      c0 = std::min(c0, c);
      c1 = std::max(c1, c);
      r0 = std::min(r0, r);
      r1 = std::max(r1, r);
      // The margin keeps every gap off the raster's edge.
      for (std::size_t n : {i - 1, i + 1, i - W, i + W}) {
        if (n >= cells || (n == i - 1 && c == 0) || (n == i + 1 && c + 1 == W)) continue;
        mouthEdges += a[n] == 0;
        if (a[n] == 2) {
          a[n] = 3;
          stack.push_back(n);
        }
      }
    }
    const double mouth = static_cast<double>(mouthEdges) * cellM_;
    // The gap's distances, worked out in a window around it: one cell past it for the widest
    // circle (the distance to the nearest cell not in the gap), and as far as the bay test
    // below asks for the distance to the outline's outside.
    const auto reach =
        static_cast<std::size_t>(std::ceil(std::max(bayDepthM, mouth / 3) / cellM_)) + 2;
    c0 = c0 > reach ? c0 - reach : 0;
    r0 = r0 > reach ? r0 - reach : 0;
    c1 = std::min(W - 1, c1 + reach);
    r1 = std::min(frame.rows - 1, r1 + reach);
    const std::size_t lw = c1 - c0 + 1;
    const std::size_t lh = r1 - r0 + 1;
    const auto localOf = [&](std::size_t i) { return (i / W - r0) * lw + (i % W - c0); };
    mask.assign(lw * lh, 0);
    for (std::size_t r = r0; r <= r1; ++r)
      for (std::size_t c = c0; c <= c1; ++c) mask[(r - r0) * lw + (c - c0)] = a[r * W + c] != 3;
    const std::vector<float> fromGround = SquaredDistanceTransform(mask, lw, lh);
    for (std::size_t r = r0; r <= r1; ++r)
      for (std::size_t c = c0; c <= c1; ++c) mask[(r - r0) * lw + (c - c0)] = a[r * W + c] == 0;
    // Beyond the window the distance to the outside is only known to pass what is asked.
    const std::vector<float> fromOutside = SquaredDistanceTransform(mask, lw, lh);
    float widest2 = 0;
    float deepest2 = 0;
    std::size_t widestCell = piece.front();
    for (std::size_t i : piece) {
      const std::size_t j = localOf(i);
      // Of the widest cells, the one deepest inside the outline.
      if (fromGround[j] > widest2 ||
          (fromGround[j] == widest2 && fromOutside[j] > fromOutside[localOf(widestCell)])) {
        widest2 = fromGround[j];
        widestCell = i;
      }
      deepest2 = std::max(deepest2, fromOutside[j]);
    }
    // The middle cell of a strip n cells across lies d cells from the ground around it, where
    // n = 2d - 1 when n is odd and 2d when it is even: half a cell between the two.
    const double width = (2.0 * std::sqrt(static_cast<double>(widest2)) - 0.5) * cellM_;
    // A bay of the outline reaching in less than a third as far as its mouth is long (edges of
    // cells: a strip open at both ends has two mouths), or whose widest circle lies less than
    // kBayDepthTolerances tolerances inside, is the survey's ragged edge (passes ending a
    // little apart), not ground left out.
    const double depth = (std::sqrt(static_cast<double>(deepest2)) - 0.5) * cellM_;
    const double widestDepth =
        (std::sqrt(static_cast<double>(fromOutside[localOf(widestCell)])) - 0.5) * cellM_;
    const bool bay = mouthEdges > 0 && (depth < mouth / 3 || widestDepth < bayDepthM);
    if (width + 1e-9 >= minWidth && !bay) {
      CoverageGap gap;
      gap.areaM2 = static_cast<double>(piece.size()) * cellArea;
      gap.widthM = width;
      gap.widest = {cornerX(static_cast<std::int64_t>(widestCell % W)) + cellM_ / 2,
                    cornerY(static_cast<std::int64_t>(widestCell / W)) + cellM_ / 2};
      RingTracer tracer(a, frame.columns, frame.rows, 3);
      for (const auto& corners : tracer.Trace(piece)) {
        CoverageRing ring;
        ring.reserve(corners.size());
        for (const auto& [x, y] : corners) ring.push_back({cornerX(x), cornerY(y)});
        gap.rings.push_back(std::move(ring));
      }
      // The outer ring (the one of largest area, counter-clockwise) first.
      std::stable_sort(gap.rings.begin(), gap.rings.end(),
                       [](const CoverageRing& x, const CoverageRing& y) {
                         return SignedArea(x) > SignedArea(y);
                       });
      result.gaps.push_back(std::move(gap));
    }
    for (std::size_t i : piece) a[i] = 4;
  }
  std::stable_sort(result.gaps.begin(), result.gaps.end(),
                   [](const CoverageGap& x, const CoverageGap& y) { return x.widthM > y.widthM; });
  return result;
}

double ParseCoverageTolerance(std::string_view text) {
  const std::optional<double> metres = TryParseNumber(text);
  if (!metres || !Positive(*metres))
    throw GridOptionError("coverage tolerance must be a positive number of metres, not " +
                          std::string(text));
  return *metres;
}

std::string CoverageSummaryText(const CoverageResult* gps, const CoverageResult* enc) {
  std::string text;
  for (const auto& [name, result] : {std::pair{"GPS", gps}, std::pair{"encoder", enc}}) {
    if (result == nullptr) continue;
    text += text.empty() ? "coverage: " : ", ";
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f %%", result->percent);
    text += std::string(name) + " " + percent + " (";
    const std::size_t gaps = result->gaps.size();
    if (gaps == 0) {
      text += "no gap)";
      continue;
    }
    char widest[32];
    std::snprintf(widest, sizeof widest, "%.1f m", result->gaps.front().widthM);
    text += gaps == 1 ? std::string("1 gap ") + widest + " wide)"
                      : std::to_string(gaps) + " gaps, widest " + widest + ")";
  }
  return text;
}

}  // namespace zelvane
