#pragma once
// Bins placed readings into a regular grid of square cells while they stream past, holding per
// cell only the sum and the count, never the readings. Cells live in tiles of 64 x 64 that
// appear where readings fall, so no extent is needed in advance: a folder run's extent is known
// only at its end. FinishGrid (FinishGrid.h) turns the sums into a dense Grid.
//
// Frame: X and Y in metres of the placed readings' frame (projected GPS positions, or the
// encoder frame: X across the profiles, Y along them). Cell (column, row) covers
// [column * cell, (column + 1) * cell) x [row * cell, (row + 1) * cell), that is
// column = floor(X / cell) and row = floor(Y / cell), with row growing northward.

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "mapping/CellExtent.h"
#include "mapping/GridOptions.h"

namespace zelvane {

// |coordinate / cell| beyond this is refused: past 2^52 a double no longer tells neighbouring
// cells apart, and 64-bit indices stay far from overflow.
constexpr double kMaxCellIndex = 4503599627370496.0;  // 2^52

class SurveyGrid {
 public:
  // Sum and count of the readings of one cell. A cell holds at most 2^32 - 1 readings.
  struct CellTotals {
    double sum = 0;  // of the values, exact while it stays below 2^53
    std::uint32_t count = 0;
  };

  // Refuses a cell that is not a positive finite number of metres (GridOptionError).
  explicit SurveyGrid(const GridSettings& settings);
  // Moving leaves the source empty, without a pointer into the tiles it gave away.
  SurveyGrid(SurveyGrid&& other) noexcept;
  SurveyGrid& operator=(SurveyGrid&& other) noexcept;

  // One placed reading at (xM, yM) metres with its value (nT or nT/m). A reading with a NaN
  // or infinite coordinate, or with |coordinate / cell| beyond 2^52, is ignored and counted.
  void Add(double xM, double yM, std::int32_t value) {
    const double columnQ = xM / settings_.cellM;
    const double rowQ = yM / settings_.cellM;
    if (!(std::fabs(columnQ) <= kMaxCellIndex && std::fabs(rowQ) <= kMaxCellIndex)) {
      Ignore(xM, yM);
      return;
    }
    const auto column = static_cast<std::int64_t>(std::floor(columnQ));
    const auto row = static_cast<std::int64_t>(std::floor(rowQ));
    Tile& tile = TileAt(column >> kTileShift, row >> kTileShift);
    const int cell = CellInTile(column, row);
    tile.sum[cell] += value;
    ++tile.count[cell];
    ++readings_;
  }

  // Totals of cell (column, row); zero for a cell no reading fell in.
  CellTotals At(std::int64_t column, std::int64_t row) const;

  // Bounds of the cells that hold readings; nullopt while none does.
  std::optional<CellExtent> Extent() const;

  // The same readings binned in cells `factor` times as wide (factor >= 1): coarse cell
  // (c, r) holds the exact totals of fine cells factor*c .. factor*c + factor - 1 in each
  // direction. The settings keep cellFromUser and blankM; the cell is cellM * factor.
  SurveyGrid Coarsened(std::int64_t factor) const;

  // Calls visit(column, row, totals) once per cell that holds readings, in no fixed order.
  template <typename Visit>
  void ForEachOccupiedCell(Visit&& visit) const {
    for (const auto& [key, tile] : tiles_) {
      for (int cell = 0; cell < kTileCells; ++cell) {
        if (tile->count[cell] == 0) continue;
        visit((key.column << kTileShift) + (cell & (kTileSide - 1)),
              (key.row << kTileShift) + (cell >> kTileShift),
              CellTotals{tile->sum[cell], tile->count[cell]});
      }
    }
  }

  const GridSettings& Settings() const { return settings_; }
  std::uint64_t Readings() const { return readings_; }
  std::uint64_t IgnoredNonFinite() const { return ignoredNonFinite_; }
  std::uint64_t IgnoredOutOfReach() const { return ignoredOutOfReach_; }
  std::size_t TileCount() const { return tiles_.size(); }

 private:
  static constexpr int kTileShift = 6;
  static constexpr int kTileSide = 1 << kTileShift;  // cells along a tile's side
  static constexpr int kTileCells = kTileSide * kTileSide;

  struct Tile {
    double sum[kTileCells] = {};
    std::uint32_t count[kTileCells] = {};
  };
  struct TileKey {
    std::int64_t column = 0;  // floor(cell column / 64)
    std::int64_t row = 0;
    bool operator==(const TileKey&) const = default;
  };
  struct TileKeyHash {
    std::size_t operator()(const TileKey& key) const noexcept;
  };

  static int CellInTile(std::int64_t column, std::int64_t row) {
    return static_cast<int>(((row & (kTileSide - 1)) << kTileShift) | (column & (kTileSide - 1)));
  }
  // Readings come along profiles, so most fall in the tile of the reading before.
  Tile& TileAt(std::int64_t tileColumn, std::int64_t tileRow) {
    if (lastTile_ != nullptr && tileColumn == lastKey_.column && tileRow == lastKey_.row)
      return *lastTile_;
    return FindOrMakeTile(tileColumn, tileRow);
  }
  Tile& FindOrMakeTile(std::int64_t tileColumn, std::int64_t tileRow);
  void AddTotals(std::int64_t column, std::int64_t row, const CellTotals& totals);
  void Ignore(double xM, double yM);

  GridSettings settings_;
  std::unordered_map<TileKey, std::unique_ptr<Tile>, TileKeyHash> tiles_;
  TileKey lastKey_;
  Tile* lastTile_ = nullptr;
  std::uint64_t readings_ = 0;
  std::uint64_t ignoredNonFinite_ = 0;
  std::uint64_t ignoredOutOfReach_ = 0;
};

}  // namespace zelvane
