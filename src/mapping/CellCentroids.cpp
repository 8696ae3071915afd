/*
 * Sums reading positions per cell in tiles created on first use, and turns them into mean places
 * on request. Counts are not kept here: Centroid divides by the count its caller passes, which
 * must match the readings added to that cell. All sums are relative to origin_, so a coarsened
 * copy must share it for the sums to add up directly.
 */
#include "mapping/CellCentroids.h"

#include <functional>
#include <stdexcept>

namespace zelvane {
std::size_t CellCentroids::KeyHash::operator()(const Key& key) const noexcept {
  // The multiplication keeps mirrored keys apart: a plain XOR would give (1, 2) and (2, 1) the
  // same hash.
  return std::hash<std::int64_t>()(key.column * 0x9E3779B97F4A7C15LL ^ key.row);
}

CellCentroids::Tile& CellCentroids::TileAt(const Key& key) {
  // Shortcut past the map for runs of readings in one tile. The pointer survives a rehash because
  // the map owns tiles through unique_ptr, and no tile is ever erased.
  if (recent_ != nullptr && key == recentKey_) return *recent_;
  std::unique_ptr<Tile>& tile = tiles_[key];
  if (!tile) {
    tile = std::make_unique<Tile>();
    tile->fill(0);
  }
  recentKey_ = key;
  recent_ = tile.get();
  return *tile;
}

void CellCentroids::AddSums(std::int64_t column, std::int64_t row, double sumX, double sumY) {
  // The shift rounds down and the mask stays in 0 to 63, for negative indices too: column 70, row
  // -1 is tile (1, -1), offsets 6 and 63, cell 63 * 64 + 6 = 4038.
  Tile& tile = TileAt(Key{column >> kTileShift, row >> kTileShift});
  const auto cell = static_cast<std::size_t>(((row & (kTileSide - 1)) << kTileShift) |
                                             (column & (kTileSide - 1)));
  tile[cell] += sumX;
  tile[kTileCells + cell] += sumY;
}

void CellCentroids::Add(const SurveyGrid::CellIndex& cell, double xM, double yM) {
  if (!origin_) origin_ = MetricPoint{xM, yM};
  AddSums(cell.column, cell.row, xM - origin_->xM, yM - origin_->yM);
}

MetricPoint CellCentroids::Centroid(std::int64_t column, std::int64_t row,
                                    std::uint32_t count) const {
  const auto found = tiles_.find(Key{column >> kTileShift, row >> kTileShift});
  // A missing tile or a zero count falls back to the cell's centre, which also avoids dividing by
  // zero.
  if (found == tiles_.end() || count == 0 || !origin_)
    return {lattice_.CentreM(column), lattice_.CentreM(row)};
  const auto cell = static_cast<std::size_t>(((row & (kTileSide - 1)) << kTileShift) |
                                             (column & (kTileSide - 1)));
  const Tile& tile = *found->second;
  return {origin_->xM + tile[cell] / count, origin_->yM + tile[kTileCells + cell] / count};
}

CellCentroids CellCentroids::Coarsened(std::int64_t factor) const {
  if (factor < 1) throw std::invalid_argument("centroid coarsening factor below 1");
  CellCentroids coarse(lattice_.cellM);
  coarse.lattice_ = lattice_.Coarsened(factor);
  coarse.origin_ = origin_;
  // With factor 4, fine tile column 5 covers columns 320 to 383, which become 80 to 95, all in
  // coarse tile column 1.
  const bool nested = kTileSide % factor == 0;
  for (const auto& [key, tile] : tiles_) {
    // Where tiles nest, a fine tile's cells all fall in one coarse tile, found once.
    Tile* into = nested
                     ? &coarse.TileAt(Key{FloorDiv(key.column, factor), FloorDiv(key.row, factor)})
                     : nullptr;
    for (int cell = 0; cell < kTileCells; ++cell) {
      const double sumX = (*tile)[static_cast<std::size_t>(cell)];
      const double sumY = (*tile)[static_cast<std::size_t>(kTileCells + cell)];
      // Undoes the split made in AddSums: tile -1 with offset 63 gives -64 + 63 = -1.
      const std::int64_t column = (key.column << kTileShift) + (cell & (kTileSide - 1));
      const std::int64_t row = (key.row << kTileShift) + (cell >> kTileShift);
      if (into == nullptr) {
        // Zero sums are added too: the first reading's own cell sums to zero, and its tile
        // must still be found.
        coarse.AddSums(FloorDiv(column, factor), FloorDiv(row, factor), sumX, sumY);
        continue;
      }
      if (sumX == 0 && sumY == 0) continue;  // the coarse tile is there already
      const auto at =
          static_cast<std::size_t>(((FloorDiv(row, factor) & (kTileSide - 1)) << kTileShift) |
                                   (FloorDiv(column, factor) & (kTileSide - 1)));
      (*into)[at] += sumX;
      (*into)[kTileCells + at] += sumY;
    }
  }
  return coarse;
}

}  // namespace zelvane
