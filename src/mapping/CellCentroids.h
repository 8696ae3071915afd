#pragma once
// Where the readings of each cell of a SurveyGrid lie on average: the block reduction the
// interpolating gridder starts from. A reading's value is a cell's mean, its place the mean of
// the readings' places, not the cell's centre: a cell a tenth of a metre wide moves a reading up
// to five centimetres, which on the flank of a shallow source is many nanotesla.
//
// Kept beside the grids as they stream (SurveyGridConsumer), in tiles of 64 x 64 cells like
// theirs, and coarsened with them. Sums are of positions less the first reading's, so that a
// projected coordinate of millions of metres keeps its millimetres.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "mapping/CoordinateTransform.h"
#include "mapping/SurveyGrid.h"

namespace zelvane {

class CellCentroids {
 public:
  // Positions summed per cell of a grid of cellM metres (its cells centred on the cell's
  // multiples, as a SurveyGrid of that cell).
  explicit CellCentroids(double cellM) : lattice_(CellLattice::CentredOnMultiples(cellM)) {}

  double CellM() const { return lattice_.cellM; }

  // A reading at (xM, yM) that fell in `cell` (SurveyGrid::CellOf of a grid of this cell).
  void Add(const SurveyGrid::CellIndex& cell, double xM, double yM);

  // The mean place of the `count` readings of cell (column, row); the cell's centre when no
  // place was added there.
  MetricPoint Centroid(std::int64_t column, std::int64_t row, std::uint32_t count) const;

  // The same places summed in cells `factor` times as wide (factor >= 1), as
  // SurveyGrid::Coarsened bins the readings.
  CellCentroids Coarsened(std::int64_t factor) const;

 private:
  static constexpr int kTileShift = 6;
  static constexpr int kTileSide = 1 << kTileShift;
  static constexpr int kTileCells = kTileSide * kTileSide;
  struct Key {
    std::int64_t column = 0;
    std::int64_t row = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };
  // x sums of the tile's cells, then its y sums.
  using Tile = std::array<double, 2 * kTileCells>;

  Tile& TileAt(const Key& key);
  void AddSums(std::int64_t column, std::int64_t row, double sumX, double sumY);

  CellLattice lattice_;
  std::optional<MetricPoint> origin_;  // the first reading's place
  std::unordered_map<Key, std::unique_ptr<Tile>, KeyHash> tiles_;
  Key recentKey_{INT64_MIN, 0};
  Tile* recent_ = nullptr;
};

}  // namespace zelvane
