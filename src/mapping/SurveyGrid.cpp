/*
 * Keeps the tiled sums and counts of a survey grid and answers questions about its filled cells.
 * New readings enter through the header's inline code, which calls FindOrMakeTile for a tile it
 * has not just used and MoveToWide when a cell's word would overflow. Coarsened rebuilds the grid
 * in wider cells from the totals alone, through AddToTile. Two rules tie the methods together: a
 * tile is made only when totals are about to go in, and a cell's totals are the sum of its narrow
 * and wide parts.
 */
#include "mapping/SurveyGrid.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "mapping/GridError.h"

namespace zelvane {

SurveyGrid::SurveyGrid(const GridSettings& settings)
    : settings_(settings), lattice_(CellLattice::CentredOnMultiples(settings.cellM)) {
  CheckGridSettings(settings);
}

// The tiles sit on the heap behind unique_ptr, so the recent pointers taken over still point at
// them. Settings and lattice are copied, which leaves the source an empty grid of the same cells.
SurveyGrid::SurveyGrid(SurveyGrid&& other) noexcept
    : settings_(other.settings_),
      lattice_(other.lattice_),
      tiles_(std::move(other.tiles_)),
      recent_{std::exchange(other.recent_[0], {}), std::exchange(other.recent_[1], {})},
      readings_(std::exchange(other.readings_, 0)),
      ignoredNonFinite_(std::exchange(other.ignoredNonFinite_, 0)),
      ignoredOutOfReach_(std::exchange(other.ignoredOutOfReach_, 0)) {
  other.tiles_.clear();
}

SurveyGrid& SurveyGrid::operator=(SurveyGrid&& other) noexcept {
  if (this != &other) {
    settings_ = other.settings_;
    lattice_ = other.lattice_;
    tiles_ = std::move(other.tiles_);
    other.tiles_.clear();
    recent_[0] = std::exchange(other.recent_[0], {});
    recent_[1] = std::exchange(other.recent_[1], {});
    readings_ = std::exchange(other.readings_, 0);
    ignoredNonFinite_ = std::exchange(other.ignoredNonFinite_, 0);
    ignoredOutOfReach_ = std::exchange(other.ignoredOutOfReach_, 0);
  }
  return *this;
}

std::size_t SurveyGrid::TileKeyHash::operator()(const TileKey& key) const noexcept {
  // Mixes both indices through a multiply-xorshift so neighbouring tiles spread over buckets.
  std::uint64_t h = static_cast<std::uint64_t>(key.column) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(key.row) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

SurveyGrid::Tile& SurveyGrid::FindOrMakeTile(std::int64_t tileColumn, std::int64_t tileRow) {
  const TileKey key{tileColumn, tileRow};
  auto found = tiles_.find(key);
  if (found == tiles_.end()) found = tiles_.emplace(key, std::make_unique<Tile>()).first;
  // Only a miss in both entries gets here, so the older one drops out; a hit in TileAt leaves the
  // order as it is. The pointer stays good when the map rehashes, as the tile is a heap object of
  // its own.
  recent_[1] = recent_[0];
  recent_[0] = RecentTile{key, found->second.get()};
  return *recent_[0].tile;
}

std::vector<std::pair<SurveyGrid::TileKey, const SurveyGrid::Tile*>>
SurveyGrid::TilesNorthWestFirst() const {
  std::vector<std::pair<TileKey, const Tile*>> tiles;
  tiles.reserve(tiles_.size());
  for (const auto& [key, tile] : tiles_) tiles.emplace_back(key, tile.get());
  std::sort(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) {
    // Row numbers grow northward, so the higher row comes first: as (column, row), tiles (0, 0),
    // (1, 0), (0, 1) sort to (0, 1), (0, 0), (1, 0).
    return a.first.row != b.first.row ? a.first.row > b.first.row : a.first.column < b.first.column;
  });
  return tiles;
}

void SurveyGrid::CheckJoint(std::span<const SurveyGrid> grids) {
  // The limit guards the fixed arrays in ForEachOccupiedCellOfAll. Equal tile counts, with
  // JointTile finding each tile of the first grid, prove the same set of tiles. The counts per
  // cell are compared later, during the visit, so a mismatch can surface after some cells have
  // been visited.
  if (grids.size() > kMaxJointGrids) throw std::logic_error("too many grids visited together");
  for (const SurveyGrid& grid : grids)
    if (grid.lattice_ != grids[0].lattice_ || grid.readings_ != grids[0].readings_ ||
        grid.tiles_.size() != grids[0].tiles_.size())
      JointMismatch();
}

const SurveyGrid::Tile& SurveyGrid::JointTile(const TileKey& key) const {
  const auto found = tiles_.find(key);
  if (found == tiles_.end()) JointMismatch();
  return *found->second;
}

void SurveyGrid::JointMismatch() {
  throw std::logic_error("grids visited together hold readings in different cells");
}

void SurveyGrid::MoveToWide(Tile& tile, int cell, std::int64_t sum, std::uint32_t count) {
  // Made once per tile, all zero. A cell at count 255 and sum 1000 that gets one more reading of
  // 10 ends with 1010 and 256 in the wide totals and a word of 0; it can fill and move again,
  // hence the additions.
  if (!tile.wide) tile.wide = std::make_unique<WideTotals>();
  tile.wide->sum[cell] += NarrowSum(tile.cells[cell]) + sum;
  tile.wide->count[cell] += NarrowCount(tile.cells[cell]) + count;
  tile.cells[cell] = 0;
}

void SurveyGrid::AddToTile(Tile& tile, int cell, std::int64_t sum, std::uint32_t count) {
  const std::int64_t narrowSum = NarrowSum(tile.cells[cell]) + sum;
  const std::uint64_t narrowCount = std::uint64_t{NarrowCount(tile.cells[cell])} + count;
  if (narrowSum >= kNarrowSumMin && narrowSum <= kNarrowSumMax && narrowCount <= kCountMask) {
    // A sum of -3 with 2 readings packs to -3 * 256 + 2 = -766; the shift by 8 gives back -3 and
    // the mask 2.
    tile.cells[cell] =
        static_cast<std::int32_t>(narrowSum * kCountScale + static_cast<std::int64_t>(narrowCount));
  } else {
    MoveToWide(tile, cell, sum, count);
  }
}

void SurveyGrid::AddTotals(std::int64_t column, std::int64_t row, std::int64_t sum,
                           std::uint32_t count) {
  // The shift floors and the mask keeps the low six bits, so column -1 is cell 63 of tile -1.
  // readings_ is not touched; Coarsened sets it.
  AddToTile(TileAt(column >> kTileShift, row >> kTileShift), CellInTile(column, row), sum, count);
}

void SurveyGrid::Ignore(double xM, double yM) {
  if (std::isfinite(xM) && std::isfinite(yM))
    ++ignoredOutOfReach_;
  else
    ++ignoredNonFinite_;
}

SurveyGrid::CellTotals SurveyGrid::At(std::int64_t column, std::int64_t row) const {
  const auto found = tiles_.find(TileKey{column >> kTileShift, row >> kTileShift});
  if (found == tiles_.end()) return {};
  return found->second->Totals(CellInTile(column, row));
}

std::uint64_t SurveyGrid::OccupiedCells() const {
  std::uint64_t occupied = 0;
  for (const auto& [key, tile] : tiles_)
    for (int cell = 0; cell < kTileCells; ++cell) occupied += tile->Occupied(cell) ? 1 : 0;
  return occupied;
}

std::uint64_t SurveyGrid::SwathCells() const {
  std::uint64_t swath = 0;
  const auto occupied = [this](std::int64_t column, std::int64_t row) {
    return At(column, row).count != 0;
  };
  ForEachOccupiedCell([&](std::int64_t column, std::int64_t row, const CellTotals&) {
    ++swath;
    // Each gap is counted from the cell west of it, or else from the cell south of it.
    if (!occupied(column + 1, row) && occupied(column + 2, row)) ++swath;
    // A gap with filled cells to its west and east is already counted in its row: an empty cell
    // with all four neighbours filled adds one, not two.
    if (!occupied(column, row + 1) && occupied(column, row + 2) &&
        !(occupied(column - 1, row + 1) && occupied(column + 1, row + 1)))
      ++swath;
  });
  return swath;
}

std::optional<CellExtent> SurveyGrid::Extent() const {
  if (tiles_.empty()) return std::nullopt;
  // Every tile holds a reading, so the bounds lie in the tiles at the edges of the tiles'
  // extent: only their cells are looked at.
  CellExtent edges{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
  for (const auto& [key, tile] : tiles_) {
    edges.minColumn = std::min(edges.minColumn, key.column);
    edges.maxColumn = std::max(edges.maxColumn, key.column);
    edges.minRow = std::min(edges.minRow, key.row);
    edges.maxRow = std::max(edges.maxRow, key.row);
  }
  CellExtent extent{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
  for (const auto& [key, tile] : tiles_) {
    if (key.column != edges.minColumn && key.column != edges.maxColumn && key.row != edges.minRow &&
        key.row != edges.maxRow)
      continue;
    for (int cell = 0; cell < kTileCells; ++cell) {
      if (!tile->Occupied(cell)) continue;
      const std::int64_t column = (key.column << kTileShift) + (cell & (kTileSide - 1));
      const std::int64_t row = (key.row << kTileShift) + (cell >> kTileShift);
      extent.minColumn = std::min(extent.minColumn, column);
      extent.maxColumn = std::max(extent.maxColumn, column);
      extent.minRow = std::min(extent.minRow, row);
      extent.maxRow = std::max(extent.maxRow, row);
    }
  }
  return extent;
}

SurveyGrid SurveyGrid::Coarsened(std::int64_t factor) const {
  if (factor < 1) throw std::invalid_argument("grid coarsening factor below 1");
  GridSettings coarseSettings = settings_;
  coarseSettings.cellM = settings_.cellM * static_cast<double>(factor);
  SurveyGrid coarse(coarseSettings);
  // The constructor centres the coarse cells on multiples of the new cell; the lattice is replaced
  // so that their edges stay on fine ones, which adding up whole fine cells depends on.
  coarse.lattice_ = lattice_.Coarsened(factor);
  // True for 1, 2, 4 and so on up to 64; 3 or 128 take the cell-by-cell way below.
  if (kTileSide % factor == 0) {
    // Tiles nest: a fine tile's cells all fall in one coarse tile, in a block of
    // kTileSide / factor cells a side.
    const auto perTile = static_cast<int>(kTileSide / factor);
    // A divisor, not a bit count: the fine cells along a coarse cell's side.
    const auto shift = static_cast<int>(factor);
    for (const auto& [key, tile] : tiles_) {
      Tile& into = coarse.TileAt(FloorDiv(key.column, factor), FloorDiv(key.row, factor));
      // With factor 2, tile column -1 goes to coarse tile column -1 and starts at (-1 * 32) & 63 =
      // 32, its eastern half.
      const auto firstColumn = static_cast<int>((key.column * perTile) & (kTileSide - 1));
      const auto firstRow = static_cast<int>((key.row * perTile) & (kTileSide - 1));
      // The coarse column of each fine column of the tile (a division per column, not per
      // cell).
      int coarseColumn[kTileSide];
      for (int c = 0; c < kTileSide; ++c) coarseColumn[c] = firstColumn + c / shift;
      if (!tile->wide) {
        // The block's totals gathered first, without a test per fine cell, then added to
        // the coarse tile once per coarse cell.
        const int blockCells = perTile * perTile;
        std::int64_t blockSum[kTileCells];
        std::uint32_t blockCount[kTileCells];
        std::fill_n(blockSum, blockCells, 0);
        std::fill_n(blockCount, blockCells, 0u);
        for (int r = 0; r < kTileSide; ++r) {
          const int blockRow = (r / shift) * perTile;
          const std::int32_t* words = tile->cells + (r << kTileShift);
          for (int k = 0; k < perTile; ++k, words += shift) {
            // Summed in registers first: adding each fine cell to the block in memory would
            // wait on the store before.
            std::int64_t sum = 0;
            std::uint32_t count = 0;
            for (int j = 0; j < shift; ++j) {
              sum += NarrowSum(words[j]);
              count += NarrowCount(words[j]);
            }
            blockSum[blockRow + k] += sum;
            blockCount[blockRow + k] += count;
          }
        }
        for (int b = 0; b < blockCells; ++b) {
          if (blockCount[b] == 0) continue;
          // For factor 2, b = 33 is block row 1, column 1; with firstRow 0 and firstColumn 32 that
          // is cell 64 + 32 + 1 = 97.
          const int cell = ((firstRow + b / perTile) << kTileShift) + firstColumn + b % perTile;
          AddToTile(into, cell, blockSum[b], blockCount[b]);
        }
        continue;
      }
      for (int r = 0; r < kTileSide; ++r) {
        const int rowBase = (firstRow + r / shift) << kTileShift;
        const int fineBase = r << kTileShift;
        for (int c = 0; c < kTileSide; ++c) {
          const int fine = fineBase + c;
          if (!tile->Occupied(fine)) continue;
          const int cell = rowBase + coarseColumn[c];
          // Narrow and wide parts go in separately; a cell may hold both, as its word starts again
          // from 0 after a move.
          AddToTile(into, cell, NarrowSum(tile->cells[fine]), NarrowCount(tile->cells[fine]));
          if (tile->wide) AddToTile(into, cell, tile->wide->sum[fine], tile->wide->count[fine]);
        }
      }
    }
  } else {
    // Here a coarse cell can span fine tiles: with factor 3, coarse column 21 holds fine columns
    // 63, 64 and 65, from tile columns 0 and 1. So each fine cell looks up its own target.
    for (const auto& [key, tile] : tiles_) {
      for (int fine = 0; fine < kTileCells; ++fine) {
        if (!tile->Occupied(fine)) continue;
        const std::int64_t column = (key.column << kTileShift) + (fine & (kTileSide - 1));
        const std::int64_t row = (key.row << kTileShift) + (fine >> kTileShift);
        coarse.AddTotals(FloorDiv(column, factor), FloorDiv(row, factor),
                         NarrowSum(tile->cells[fine]), NarrowCount(tile->cells[fine]));
        if (tile->wide)
          coarse.AddTotals(FloorDiv(column, factor), FloorDiv(row, factor), tile->wide->sum[fine],
                           tile->wide->count[fine]);
      }
    }
  }
  // AddToTile and AddTotals do not count readings, so the counters are carried over whole;
  // CheckJoint compares readings_ between grids.
  coarse.readings_ = readings_;
  coarse.ignoredNonFinite_ = ignoredNonFinite_;
  coarse.ignoredOutOfReach_ = ignoredOutOfReach_;
  return coarse;
}

}  // namespace zelvane
