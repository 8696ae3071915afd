#include "mapping/SurveyGrid.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "mapping/GridError.h"

namespace zelvane {

SurveyGrid::SurveyGrid(const GridSettings& settings) : settings_(settings) {
  CheckGridOptions(GridOptions{settings.cellM, settings.blankM});
}

SurveyGrid::SurveyGrid(SurveyGrid&& other) noexcept
    : settings_(other.settings_),
      tiles_(std::move(other.tiles_)),
      lastKey_(other.lastKey_),
      lastTile_(std::exchange(other.lastTile_, nullptr)),
      readings_(std::exchange(other.readings_, 0)),
      ignoredNonFinite_(std::exchange(other.ignoredNonFinite_, 0)),
      ignoredOutOfReach_(std::exchange(other.ignoredOutOfReach_, 0)) {
  other.tiles_.clear();
}

SurveyGrid& SurveyGrid::operator=(SurveyGrid&& other) noexcept {
  if (this != &other) {
    settings_ = other.settings_;
    tiles_ = std::move(other.tiles_);
    other.tiles_.clear();
    lastKey_ = other.lastKey_;
    lastTile_ = std::exchange(other.lastTile_, nullptr);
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
  lastKey_ = key;
  lastTile_ = found->second.get();
  return *lastTile_;
}

void SurveyGrid::AddTotals(std::int64_t column, std::int64_t row, const CellTotals& totals) {
  Tile& tile = TileAt(column >> kTileShift, row >> kTileShift);
  const int cell = CellInTile(column, row);
  tile.sum[cell] += totals.sum;
  tile.count[cell] += totals.count;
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
  const int cell = CellInTile(column, row);
  return {found->second->sum[cell], found->second->count[cell]};
}

std::optional<CellExtent> SurveyGrid::Extent() const {
  std::optional<CellExtent> extent;
  ForEachOccupiedCell([&](std::int64_t column, std::int64_t row, const CellTotals&) {
    if (!extent) {
      extent = CellExtent{column, column, row, row};
      return;
    }
    extent->minColumn = std::min(extent->minColumn, column);
    extent->maxColumn = std::max(extent->maxColumn, column);
    extent->minRow = std::min(extent->minRow, row);
    extent->maxRow = std::max(extent->maxRow, row);
  });
  return extent;
}

SurveyGrid SurveyGrid::Coarsened(std::int64_t factor) const {
  if (factor < 1) throw std::invalid_argument("grid coarsening factor below 1");
  GridSettings coarseSettings = settings_;
  coarseSettings.cellM = settings_.cellM * static_cast<double>(factor);
  SurveyGrid coarse(coarseSettings);
  if (kTileSide % factor == 0) {
    // Tiles nest: a fine tile's cells all fall in one coarse tile, in a block of
    // kTileSide / factor cells a side.
    const auto perTile = static_cast<int>(kTileSide / factor);
    const auto shift = static_cast<int>(factor);
    for (const auto& [key, tile] : tiles_) {
      Tile& into = coarse.TileAt(FloorDiv(key.column, factor), FloorDiv(key.row, factor));
      const auto firstColumn = static_cast<int>((key.column * perTile) & (kTileSide - 1));
      const auto firstRow = static_cast<int>((key.row * perTile) & (kTileSide - 1));
      for (int r = 0; r < kTileSide; ++r) {
        const int rowBase = ((firstRow + r / shift) << kTileShift) + firstColumn;
        const int fineBase = r << kTileShift;
        for (int c = 0; c < kTileSide; ++c) {
          const std::uint32_t count = tile->count[fineBase + c];
          if (count == 0) continue;
          into.sum[rowBase + c / shift] += tile->sum[fineBase + c];
          into.count[rowBase + c / shift] += count;
        }
      }
    }
  } else {
    ForEachOccupiedCell([&](std::int64_t column, std::int64_t row, const CellTotals& totals) {
      coarse.AddTotals(FloorDiv(column, factor), FloorDiv(row, factor), totals);
    });
  }
  coarse.readings_ = readings_;
  coarse.ignoredNonFinite_ = ignoredNonFinite_;
  coarse.ignoredOutOfReach_ = ignoredOutOfReach_;
  return coarse;
}

}  // namespace zelvane
