#pragma once
// Where a survey's readings cover the ground, and the gaps inside its outline that a surveyor
// should walk again.
//
// The readings' positions (metres of a grid frame) are marked in a fine raster of bits as they
// come. Computing the coverage then works on a dense raster of the marked cells' extent:
//
// - covered: a cell whose centre lies within the tolerance of a marked cell's centre (an exact
//   Euclidean distance transform);
// - the outline: the covered area closed by a disc of the outline radius (dilated, then eroded
//   by it), so that a strip narrower than twice the radius between covered ground lies inside
//   the survey, and bays wider than that stay outside;
// - gaps: the 4-connected pieces of the outline that are not covered. Each has its area, its
//   width (the diameter of the widest circle inside it) and its polygon traced along the cells'
//   edges, holes included (covered islands inside it).
//
// Gaps narrower than the reporting width (about the tolerance) are left out of the list, and so
// are the bays of the outline that reach into the survey less than a third as far as their
// mouth on the outside is long, or whose widest circle lies less than three tolerances inside (the
// ragged ends of passes that stop a little apart); their ground still counts as not covered in the
// percentage.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mapping/CoordinateTransform.h"
#include "mapping/GridOptions.h"

namespace zelvane {

// Cells the dense raster of a coverage may hold; past them its cell is doubled until it fits.
constexpr std::size_t kCoverageCellBudget = std::size_t{8} << 20;
// Cells of the raster across the tolerance (its cell side is the tolerance over this).
constexpr double kCoverageCellsPerTolerance = 4.0;
// The outline's radius in swath widths (the lateral extent of the sensors plus one spacing).
constexpr double kOutlineSwathWidths = 1.5;

struct CoverageSettings {
  double toleranceM = 0.5;      // a place this near a reading is covered
  double outlineRadiusM = 5.0;  // the closing radius of the outline
  // The raster's cell side; unset: the tolerance over kCoverageCellsPerTolerance.
  std::optional<double> cellM;
  // The narrowest gap listed, as measured; unset: the tolerance less one and a half cells
  // (what the raster may take off a width: its cells round the readings' places and the
  // tolerance), so that no gap wider than the tolerance goes unlisted.
  std::optional<double> minGapWidthM;
};

// A ring of a gap's polygon: metres, first vertex not repeated at the end.
using CoverageRing = std::vector<MetricPoint>;

struct CoverageGap {
  // The outer ring counter-clockwise (X east, Y north), then the holes clockwise.
  std::vector<CoverageRing> rings;
  double areaM2 = 0;   // the ground not covered (holes excluded)
  double widthM = 0;   // the diameter of the widest circle inside the gap
  MetricPoint widest;  // the centre of that circle
};

struct CoverageResult {
  double cellM = 0;        // the raster's cell side the figures were worked out on
  double toleranceM = 0;   // as set
  double outlineM2 = 0;    // the area inside the survey's outline
  double coveredM2 = 0;    // the covered part of it
  double uncoveredM2 = 0;  // the rest, listed gaps or not
  // coveredM2 over outlineM2, 0..100; 0 with no reading.
  double percent = 0;
  std::vector<CoverageGap> gaps;  // the widest first
  std::size_t readings = 0;       // the positions marked
};

class CoverageMap {
 public:
  // Refuses a tolerance, radius or cell that is not finite and positive (std::invalid_argument).
  explicit CoverageMap(const CoverageSettings& settings);

  // A reading at (xM, yM); a position that is not finite is ignored.
  void Add(double xM, double yM);
  std::size_t Readings() const { return readings_; }
  const CoverageSettings& Settings() const { return settings_; }
  double CellM() const { return cellM_; }
  void Clear();

  CoverageResult Compute() const;

 private:
  using Tile = std::array<std::uint64_t, 64>;  // 64 x 64 cells, one row a word
  static std::uint64_t KeyOf(std::int64_t tileX, std::int64_t tileY);
  // Doubles the cell, a marked cell marking the one it falls in.
  void Coarsen();

  CoverageSettings settings_;
  double cellM_;
  double perCell_;  // 1 / cellM_
  std::unordered_map<std::uint64_t, Tile> tiles_;
  std::uint64_t lastKey_ = 0;
  Tile* lastTile_ = nullptr;
  std::size_t readings_ = 0;
};

// The default tolerance of the coverage: MedianLateralSpacing (GridOptions.h), the grids'
// default blanking distance too.
// The width the sensors sweep: the spread of the lateral offsets plus the median spacing.
double SwathWidth(std::span<const double> lateralOffsetsM);

// The text of --coverage-tol: a decimal number of metres (as survey/NumberParsing reads one),
// finite and positive; GridOptionError otherwise, with the text as given.
double ParseCoverageTolerance(std::string_view text);

// "coverage: GPS 97.4 % (2 gaps, widest 3.3 m), encoder 98.1 % (1 gap 3.3 m wide)": the line
// a run ends with, for the modes that have a coverage (null: left out); empty with neither.
std::string CoverageSummaryText(const CoverageResult* gps, const CoverageResult* enc);

// The squared Euclidean distance transform of a raster, in cells squared: for every cell of the
// columns x rows raster (row-major), the squared distance from its centre to the nearest
// cell's centre where `source` is set; +infinity with no such cell.
std::vector<float> SquaredDistanceTransform(const std::vector<std::uint8_t>& source,
                                            std::size_t columns, std::size_t rows);

}  // namespace zelvane
