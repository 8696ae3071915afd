#pragma once
// Bins placed readings into a regular grid of square cells while they stream past, holding per
// cell only the sum and the count, never the readings. Cells live in tiles of 64 x 64 that
// appear where readings fall, so no extent is needed in advance: a folder run's extent is known
// only at its end. FinishGrid (FinishGrid.h) turns the sums into a dense Grid.
//
// A cell takes 4 bytes, one word holding a 24-bit sum and an 8-bit count, enough for the few
// readings of a fine cell; a reading touches one word, not a sum and a count apart. A cell
// whose totals would overflow them moves them into a 64-bit sum and 32-bit count kept aside for
// its tile (made when first needed), so the totals stay exact.
//
// Frame: X and Y in metres of the placed readings' frame (projected GPS positions, or the
// encoder frame: X across the profiles, Y along them). Cell (column, row) covers
// [EdgeM(column), EdgeM(column + 1)) x [EdgeM(row), EdgeM(row + 1)) of the grid's CellLattice,
// with row growing northward: a grid made from settings has its cells centred on the cell's
// multiples, column = floor(X / cell + 1/2) and row = floor(Y / cell + 1/2), and a coarsened
// one keeps those edges.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mapping/CellExtent.h"
#include "mapping/CellLattice.h"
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

  // The cell of a position, as the readings' cells are found.
  struct CellIndex {
    std::int64_t column = 0;
    std::int64_t row = 0;
  };
  // The cell (xM, yM) metres falls in; nullopt for a NaN or infinite coordinate, or one with
  // a cell index beyond 2^52. Grids of the same lattice agree on it.
  std::optional<CellIndex> CellOf(double xM, double yM) const {
    const double columnQ = lattice_.Quotient(xM);
    const double rowQ = lattice_.Quotient(yM);
    if (!(std::fabs(columnQ) <= kMaxCellIndex && std::fabs(rowQ) <= kMaxCellIndex))
      return std::nullopt;
    return CellIndex{Floor(columnQ), Floor(rowQ)};
  }

  // One placed reading at (xM, yM) metres with its value (nT or nT/m). A reading with a NaN
  // or infinite coordinate, or with |coordinate / cell| beyond 2^52, is ignored and counted.
  void Add(double xM, double yM, std::int32_t value) {
    if (const std::optional<CellIndex> cell = CellOf(xM, yM)) {
      AddToCell(*cell, value);
    } else {
      Ignore(xM, yM);
    }
  }
  // One reading in a cell that CellOf of a grid of this cell size gave.
  void AddToCell(const CellIndex& at, std::int32_t value) {
    AddToTileCell(TileAt(at.column >> kTileShift, at.row >> kTileShift),
                  CellInTile(at.column, at.row), value);
  }
  // One reading's values, values[g] into grids[g], all in the cell that CellOf of a grid of
  // their cell size gave: the tables of a placement, whose cells are the same.
  static void AddToCellOfEach(std::span<SurveyGrid> grids, const CellIndex& at,
                              const std::int32_t* values) {
    const std::int64_t tileColumn = at.column >> kTileShift;
    const std::int64_t tileRow = at.row >> kTileShift;
    const int cell = CellInTile(at.column, at.row);
    const auto add = [&](std::size_t g) {
      grids[g].AddToTileCell(grids[g].TileAt(tileColumn, tileRow), cell, values[g]);
    };
    // A placement has one to three tables: each count a loop of its own, unrolled.
    switch (grids.size()) {
      case 3:
        add(0), add(1), add(2);
        return;
      case 2:
        add(0), add(1);
        return;
      default:
        for (std::size_t g = 0; g < grids.size(); ++g) add(g);
    }
  }
  // A reading CellOf found no cell for: ignored and counted.
  void Ignore(double xM, double yM);

  // Totals of cell (column, row); zero for a cell no reading fell in.
  CellTotals At(std::int64_t column, std::int64_t row) const;

  // Bounds of the cells that hold readings; nullopt while none does.
  std::optional<CellExtent> Extent() const;

  // The same readings binned in cells `factor` times as wide (factor >= 1): coarse cell
  // (c, r) holds the exact totals of fine cells factor*c .. factor*c + factor - 1 in each
  // direction, and the lattice keeps its edges. The settings keep cellFromUser and blankM; the
  // cell is cellM * factor.
  SurveyGrid Coarsened(std::int64_t factor) const;

  // Calls visit(column, row, totals) once per cell that holds readings, tile by tile from
  // the north-west tile eastward, then southward: the order of a dense grid with row 0 north,
  // which is then written a band of 64 rows at a time rather than all over.
  template <typename Visit>
  void ForEachOccupiedCell(Visit&& visit) const {
    for (const auto& [key, tile] : TilesNorthWestFirst()) {
      const auto visitCell = [&, &key = key](int cell, const CellTotals& totals) {
        visit((key.column << kTileShift) + (cell & (kTileSide - 1)),
              (key.row << kTileShift) + (cell >> kTileShift), totals);
      };
      if (!tile->wide) {
        for (int cell = 0; cell < kTileCells; ++cell)
          if (tile->cells[cell] != 0)
            visitCell(cell, CellTotals{static_cast<double>(NarrowSum(tile->cells[cell])),
                                       NarrowCount(tile->cells[cell])});
        continue;
      }
      for (int cell = 0; cell < kTileCells; ++cell)
        if (tile->Occupied(cell)) visitCell(cell, tile->Totals(cell));
    }
  }

  // The tables of one placement (SurveyGridConsumer: every reading adds a value to each at the
  // same cell) have the same cells with the same counts. Calls visit(column, row, count, sums)
  // once per cell holding readings, in the order of ForEachOccupiedCell, with sums[g] the sum
  // of grids[g] (at most kMaxJointGrids). Grids whose cells or counts differ are a logic error.
  static constexpr std::size_t kMaxJointGrids = 3;
  template <typename Visit>
  static void ForEachOccupiedCellOfAll(std::span<const SurveyGrid> grids, Visit&& visit) {
    if (grids.empty()) return;
    CheckJoint(grids);
    double sums[kMaxJointGrids] = {};
    for (const auto& [key, first] : grids[0].TilesNorthWestFirst()) {
      const Tile* tiles[kMaxJointGrids] = {first};
      bool narrow = first->wide == nullptr;
      for (std::size_t g = 1; g < grids.size(); ++g) {
        tiles[g] = &grids[g].JointTile(key);
        narrow = narrow && tiles[g]->wide == nullptr;
      }
      const auto visitCell = [&, &key = key](int cell, std::uint32_t count) {
        visit((key.column << kTileShift) + (cell & (kTileSide - 1)),
              (key.row << kTileShift) + (cell >> kTileShift), count,
              static_cast<const double*>(sums));
      };
      if (narrow) {
        // Every total in the cells' words: no look aside per cell.
        for (int cell = 0; cell < kTileCells; ++cell) {
          if (first->cells[cell] == 0) continue;
          const std::uint32_t count = NarrowCount(first->cells[cell]);
          for (std::size_t g = 0; g < grids.size(); ++g) {
            const std::int32_t word = tiles[g]->cells[cell];
            if (NarrowCount(word) != count) JointMismatch();
            sums[g] = static_cast<double>(NarrowSum(word));
          }
          visitCell(cell, count);
        }
        continue;
      }
      for (int cell = 0; cell < kTileCells; ++cell) {
        if (!first->Occupied(cell)) continue;
        const std::uint32_t count = first->Totals(cell).count;
        for (std::size_t g = 0; g < grids.size(); ++g) {
          const CellTotals totals = tiles[g]->Totals(cell);
          if (totals.count != count) JointMismatch();
          sums[g] = totals.sum;
        }
        visitCell(cell, count);
      }
    }
  }

  const GridSettings& Settings() const { return settings_; }
  // Where the cells lie: the edges of cell 0 and the cell (settings' cellM).
  const CellLattice& Lattice() const { return lattice_; }
  std::uint64_t Readings() const { return readings_; }
  std::uint64_t IgnoredNonFinite() const { return ignoredNonFinite_; }
  std::uint64_t IgnoredOutOfReach() const { return ignoredOutOfReach_; }
  std::size_t TileCount() const { return tiles_.size(); }
  // Cells that hold readings.
  std::uint64_t OccupiedCells() const;
  // The ground the readings cover, in cells: those that hold readings and the empty ones
  // between two that do, one cell either side in a row or a column (a sensor line that
  // misses a cell now and then still covers it).
  std::uint64_t SwathCells() const;

 private:
  static constexpr int kTileShift = 6;
  static constexpr int kTileSide = 1 << kTileShift;  // cells along a tile's side
  static constexpr int kTileCells = kTileSide * kTileSide;

  // A cell's word: sum * 256 + count, count 0 .. 255 and sum -2^23 .. 2^23 - 1. An empty
  // cell's word is 0; an occupied one's count is never 0, unless its totals moved aside.
  static constexpr std::int32_t kCountScale = 256;
  static constexpr std::int32_t kCountMask = 0xFF;
  static constexpr std::int32_t kNarrowSumMin = -(1 << 23);
  static constexpr std::int32_t kNarrowSumMax = (1 << 23) - 1;
  static std::int64_t NarrowSum(std::int32_t word) { return word >> 8; }  // arithmetic shift
  static std::uint32_t NarrowCount(std::int32_t word) {
    return static_cast<std::uint32_t>(word & kCountMask);
  }

  // Totals that outgrew a cell's narrow ones; a cell's totals are the sum of both.
  struct WideTotals {
    std::int64_t sum[kTileCells] = {};  // exact: 2^32 readings of 2^31 stay below 2^63
    std::uint32_t count[kTileCells] = {};
  };
  struct Tile {
    std::int32_t cells[kTileCells] = {};  // sum * 256 + count
    std::unique_ptr<WideTotals> wide;

    bool Occupied(int cell) const { return cells[cell] != 0 || (wide && wide->count[cell] != 0); }
    CellTotals Totals(int cell) const {
      std::int64_t total = NarrowSum(cells[cell]);
      std::uint32_t readings = NarrowCount(cells[cell]);
      if (wide) {
        total += wide->sum[cell];
        readings += wide->count[cell];
      }
      return {static_cast<double>(total), readings};
    }
  };
  struct TileKey {
    std::int64_t column = 0;  // floor(cell column / 64)
    std::int64_t row = 0;
    bool operator==(const TileKey&) const = default;
  };
  struct TileKeyHash {
    std::size_t operator()(const TileKey& key) const noexcept;
  };

  // floor(q) for |q| <= 2^52, without the library call floor is on baseline x86-64.
  static std::int64_t Floor(double q) {
    const auto truncated = static_cast<std::int64_t>(q);
    return static_cast<double>(truncated) > q ? truncated - 1 : truncated;
  }
  static int CellInTile(std::int64_t column, std::int64_t row) {
    return static_cast<int>(((row & (kTileSide - 1)) << kTileShift) | (column & (kTileSide - 1)));
  }
  // Readings come along profiles, so most fall in the tile of the reading before, or, where
  // the sensors' line crosses a tile's edge, in the one before that.
  Tile& TileAt(std::int64_t tileColumn, std::int64_t tileRow) {
    if (tileColumn == recent_[0].key.column && tileRow == recent_[0].key.row)
      return *recent_[0].tile;
    if (tileColumn == recent_[1].key.column && tileRow == recent_[1].key.row)
      return *recent_[1].tile;
    return FindOrMakeTile(tileColumn, tileRow);
  }
  // A reading into cell `cell` of `tile`.
  void AddToTileCell(Tile& tile, int cell, std::int32_t value) {
    // The value into the sum's bits and one more reading into the count's: the word
    // overflows exactly when the 24-bit sum would.
    std::int32_t next;
    if (value < kNarrowSumMin || value > kNarrowSumMax ||
        (tile.cells[cell] & kCountMask) == kCountMask ||
        __builtin_add_overflow(tile.cells[cell], value * kCountScale + 1, &next)) [[unlikely]] {
      MoveToWide(tile, cell, value, 1);
    } else {
      tile.cells[cell] = next;
    }
    ++readings_;
  }
  Tile& FindOrMakeTile(std::int64_t tileColumn, std::int64_t tileRow);
  std::vector<std::pair<TileKey, const Tile*>> TilesNorthWestFirst() const;
  // For ForEachOccupiedCellOfAll: same settings, readings and tiles, or JointMismatch.
  static void CheckJoint(std::span<const SurveyGrid> grids);
  const Tile& JointTile(const TileKey& key) const;
  [[noreturn]] static void JointMismatch();
  // Adds `sum` and `count` to a cell, moving its totals aside when the narrow ones would
  // overflow.
  static void AddToTile(Tile& tile, int cell, std::int64_t sum, std::uint32_t count);
  // The cell's narrow totals and the new ones into the wide totals; the narrow ones restart.
  static void MoveToWide(Tile& tile, int cell, std::int64_t sum, std::uint32_t count);
  void AddTotals(std::int64_t column, std::int64_t row, std::int64_t sum, std::uint32_t count);

  GridSettings settings_;
  CellLattice lattice_;
  std::unordered_map<TileKey, std::unique_ptr<Tile>, TileKeyHash> tiles_;
  struct RecentTile {
    // No tile's: tile columns stay within 2^46 of 0 (CellOf's reach over 64).
    TileKey key{std::numeric_limits<std::int64_t>::min(), 0};
    Tile* tile = nullptr;
  };
  RecentTile recent_[2];  // the tiles found last, the latest first
  std::uint64_t readings_ = 0;
  std::uint64_t ignoredNonFinite_ = 0;
  std::uint64_t ignoredOutOfReach_ = 0;
};

}  // namespace zelvane
