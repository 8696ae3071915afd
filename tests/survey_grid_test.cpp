// The survey grid: binning readings into cells, the dense grid with row 0 north, the memory
// budget and the readings it cannot place.
//
// Expected means, extents and factors are worked out by hand from the readings of each case.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mapping/CellExtent.h"
#include "mapping/FinishGrid.h"
#include "mapping/GridError.h"
#include "mapping/SurveyGrid.h"

namespace zelvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Reading {
  double xM;
  double yM;
  std::int32_t value;
};

GridSettings Settings(double cellM, std::optional<double> blankM = std::nullopt,
                      bool cellFromUser = false) {
  GridSettings s;
  s.cellM = cellM;
  s.blankM = blankM;
  s.cellFromUser = cellFromUser;
  return s;
}

// The cases give each reading's place from the south-west corner of cell (0, 0), as they lay
// readings out within cells: the grid's cells are centred on the cell's multiples, so that
// corner lies half a cell west and south of the origin.
SurveyGrid Fed(const GridSettings& settings, const std::vector<Reading>& readings) {
  SurveyGrid grid(settings);
  const double half = settings.cellM / 2;
  for (const Reading& r : readings) grid.Add(r.xM - half, r.yM - half, r.value);
  return grid;
}

// Means row by row, row 0 north; NaN compares equal to NaN here.
void ExpectMeans(const Grid& grid, const std::vector<std::vector<float>>& expected) {
  ASSERT_EQ(grid.rows, expected.size());
  for (std::size_t row = 0; row < grid.rows; ++row) {
    ASSERT_EQ(grid.columns, expected[row].size()) << "row " << row;
    for (std::size_t column = 0; column < grid.columns; ++column) {
      const float got = grid.MeanAt(column, row);
      const float want = expected[row][column];
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << "row " << row << " column " << column << ": " << got;
      else
        EXPECT_FLOAT_EQ(got, want) << "row " << row << " column " << column;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Binning

// Cells centred on the cell's multiples: the cell of X is floor(X / cell + 1/2), a reading on
// a multiple lies at a cell's centre, and one half a cell off it on the west or south edge of
// the next cell.
TEST(SurveyGridAdd, CellIsTheNearestMultipleOfTheCell) {
  const struct {
    double xM, yM;
    std::int64_t column, row;
  } cases[] = {
      {0.0, 0.0, 0, 0},         {0.1, 0.2, 0, 1},
      {0.1249, 0.0, 0, 0},      {0.125, 0.5, 1, 2},
      {-0.0, -0.0, 0, 0},       {-0.1, 0.1, 0, 0},
      {-0.13, -0.125, -1, 0},  // floor, not truncation toward zero
      {-0.25, -0.25, -1, -1},   {-0.38, -0.5, -2, -2},
      {-16.0, 15.875, -64, 64},  // tile boundaries on both sides of zero
      {-16.13, 15.87, -65, 63}, {1e9, -1e9, 4'000'000'000, -4'000'000'000},
      {0.3, 0.6, 1, 2},  // 0.3 / 0.25 is a little above 1.2 in binary, 0.6 / 0.25 below 2.4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.xM << ", " << c.yM << ")");
    SurveyGrid grid(Settings(0.25));
    grid.Add(c.xM, c.yM, 7);
    EXPECT_EQ(grid.At(c.column, c.row).count, 1u);
    EXPECT_EQ(grid.At(c.column, c.row).sum, 7.0);
    const std::optional<CellExtent> extent = grid.Extent();
    ASSERT_TRUE(extent.has_value());
    EXPECT_EQ(extent->minColumn, c.column);
    EXPECT_EQ(extent->maxColumn, c.column);
    EXPECT_EQ(extent->minRow, c.row);
    EXPECT_EQ(extent->maxRow, c.row);
  }
}

// The ground a log covers, in 1 m cells: cells with readings and single empty cells between
// two of them in a row or a column, each counted once.
TEST(SurveyGridSwath, ClosesSingleCellGapsOnly) {
  const struct {
    const char* name;
    std::vector<Reading> readings;  // at cell centres
    std::uint64_t occupied;
    std::uint64_t swath;
  } cases[] = {
      {"one cell", {{0.5, 0.5, 1}}, 1, 1},
      {"a gap in a row", {{0.5, 0.5, 1}, {2.5, 0.5, 1}}, 2, 3},
      {"a gap in a column, across a tile's edge", {{0.5, 62.5, 1}, {0.5, 64.5, 1}}, 2, 3},
      {"two empty cells stay open", {{0.5, 0.5, 1}, {3.5, 0.5, 1}}, 2, 2},
      {"a gap both ways counts once",
       {{0.5, 1.5, 1}, {2.5, 1.5, 1}, {1.5, 0.5, 1}, {1.5, 2.5, 1}},
       4,
       5},
      {"a row of sensors every second cell, negative coordinates",
       {{-7.5, -0.5, 1}, {-5.5, -0.5, 1}, {-3.5, -0.5, 1}, {-1.5, -0.5, 1}},
       4,
       7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SurveyGrid grid = Fed(Settings(1), c.readings);
    EXPECT_EQ(grid.OccupiedCells(), c.occupied);
    EXPECT_EQ(grid.SwathCells(), c.swath);
  }
}

TEST(SurveyGridAdd, SumsAndCountsPerCell) {
  const SurveyGrid grid = Fed(Settings(0.5), {
                                                 {0.1, 0.1, 10},
                                                 {0.4, 0.2, 30},
                                                 {0.3, 0.49, -5},
                                                 {0.6, 0.1, 2147483647},
                                                 {0.9, 0.4, 2147483647},
                                                 {-0.1, -0.1, -2147483647 - 1},
                                             });
  const struct {
    std::int64_t column, row;
    double sum;
    std::uint32_t count;
  } cells[] = {
      {0, 0, 35, 3}, {1, 0, 4294967294.0, 2}, {-1, -1, -2147483648.0, 1}, {0, 1, 0, 0},
      {2, 0, 0, 0},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(::testing::Message() << "cell " << c.column << ", " << c.row);
    EXPECT_EQ(grid.At(c.column, c.row).sum, c.sum);
    EXPECT_EQ(grid.At(c.column, c.row).count, c.count);
  }
  EXPECT_EQ(grid.Readings(), 6u);
}

// A placement's tables take a reading's values into the same cell at once: each ends as if
// fed alone, one to four tables, readings hopping between tiles (each tile 64 cells wide) and
// values past the narrow sums.
TEST(SurveyGridAdd, TablesFedTogetherEndAsFedAlone) {
  const std::vector<Reading> readings = {
      {0.5, 0.5, 7},     {64.5, 0.5, -3},      {0.5, 0.5, 11},      {130.2, 64.1, 2000000000},
      {64.7, 0.2, 5},    {-0.5, -63.9, -9},    {130.9, 64.9, 99},   {0.1, 0.9, -2147483647 - 1},
      {-0.5, -63.9, 40}, {64.5, 0.5, 8388607}, {0.5, 0.5, 8388608}, {200.5, 300.5, 1},
  };
  for (std::size_t tables = 1; tables <= 4; ++tables) {
    SCOPED_TRACE(::testing::Message() << tables << " tables");
    std::vector<SurveyGrid> together;
    std::vector<SurveyGrid> alone;
    for (std::size_t t = 0; t < tables; ++t) {
      together.emplace_back(Settings(1));
      alone.emplace_back(Settings(1));
    }
    for (const Reading& r : readings) {
      std::int32_t values[4];
      for (std::size_t t = 0; t < tables; ++t) {
        values[t] = r.value ^ static_cast<std::int32_t>(t);  // another value for each table
        alone[t].Add(r.xM, r.yM, values[t]);
      }
      SurveyGrid::AddToCellOfEach(together, *together[0].CellOf(r.xM, r.yM), values);
    }
    for (std::size_t t = 0; t < tables; ++t) {
      EXPECT_EQ(together[t].Readings(), readings.size());
      for (const Reading& r : readings) {
        const auto cell = *alone[t].CellOf(r.xM, r.yM);
        EXPECT_EQ(together[t].At(cell.column, cell.row).sum,
                  alone[t].At(cell.column, cell.row).sum);
        EXPECT_EQ(together[t].At(cell.column, cell.row).count,
                  alone[t].At(cell.column, cell.row).count);
      }
    }
  }
}

// Many readings in one cell, or large values: the totals stay exact past the narrow count and
// sum of a cell and past a sum of 2^31 either way, beside cells of the same tile that hold a
// few.
TEST(SurveyGridAdd, CellsWithManyReadingsKeepExactTotals) {
  const struct {
    const char* label;
    std::int32_t value;
    std::uint32_t readings;
    double sum;
  } cases[] = {
      {"more readings than 8 bits count", 2, 300, 600},
      {"more readings than 16 bits count", 1, 70'000, 70'000},
      {"largest 24-bit value", 8'388'607, 3, 25'165'821},
      {"just past 24 bits", 8'388'608, 3, 25'165'824},
      {"smallest 24-bit value", -8'388'608, 3, -25'165'824},
      {"sum past 2^31", 48'600, 70'000, 3'402'000'000.0},
      {"sum below -2^31", -50'000, 50'000, -2'500'000'000.0},
      {"largest values", 2147483647, 3, 6442450941.0},
      {"smallest values", -2147483647 - 1, 3, -6442450944.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SurveyGrid grid(Settings(1));
    grid.Add(1, 0, 9);  // a neighbour in the same tile
    for (std::uint32_t i = 0; i < c.readings; ++i) grid.Add(0, 0, c.value);
    grid.Add(1, 0, -4);
    EXPECT_EQ(grid.At(0, 0).sum, c.sum);
    EXPECT_EQ(grid.At(0, 0).count, c.readings);
    EXPECT_EQ(grid.At(1, 0).sum, 5);
    EXPECT_EQ(grid.At(1, 0).count, 2u);
    EXPECT_EQ(grid.Readings(), c.readings + 2);
    // Coarsening gathers both kinds of totals, by a factor that divides a tile's side and by
    // one that does not.
    for (std::int64_t factor : {2, 3}) {
      SCOPED_TRACE(::testing::Message() << "factor " << factor);
      const SurveyGrid coarse = grid.Coarsened(factor);
      EXPECT_EQ(coarse.At(0, 0).sum, c.sum + 5);
      EXPECT_EQ(coarse.At(0, 0).count, c.readings + 2);
    }
    const Grid finished = FinishGrid(grid);
    ASSERT_EQ(finished.columns, 2u);
    EXPECT_FLOAT_EQ(finished.MeanAt(0, 0), static_cast<float>(c.value));
    EXPECT_EQ(finished.CountAt(0, 0), c.readings);
    EXPECT_FLOAT_EQ(finished.MeanAt(1, 0), 2.5f);
  }
}

// Coarse cells that gather many full fine cells: the fine totals fit their narrow fields,
// their sum in a coarse cell does not.
TEST(SurveyGridCoarsened, GatheredTotalsPastTheNarrowFieldsStayExact) {
  SurveyGrid fine(Settings(1));
  // 4 x 4 fine cells of one coarse cell at factor 4, each with 40000 readings of 50000
  // (2e9 per fine cell, 3.2e10 in the coarse cell, 640000 readings).
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row)
      for (int i = 0; i < 40'000; ++i) fine.Add(column, row, 50'000);
  fine.Add(4, 0, 7);
  const SurveyGrid coarse = fine.Coarsened(4);
  EXPECT_EQ(coarse.At(0, 0).sum, 32'000'000'000.0);
  EXPECT_EQ(coarse.At(0, 0).count, 640'000u);
  EXPECT_EQ(coarse.At(1, 0).sum, 7);
  EXPECT_EQ(coarse.At(1, 0).count, 1u);
  const Grid finished = FinishGrid(coarse);
  ASSERT_EQ(finished.columns, 2u);
  EXPECT_FLOAT_EQ(finished.MeanAt(0, 0), 50'000.0f);
}

TEST(SurveyGridAdd, IgnoresAndCountsCoordinatesItCannotPlace) {
  constexpr double kNaNd = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* label;
    double cellM;
    double xM, yM;
    std::uint64_t nonFinite, outOfReach;
  } cases[] = {
      {"NaN x", 0.25, kNaNd, 0, 1, 0},
      {"NaN y", 0.25, 0, kNaNd, 1, 0},
      {"+inf x", 0.25, kInf, 0, 1, 0},
      {"-inf y", 0.25, 0, -kInf, 1, 0},
      {"both bad", 0.25, -kInf, kNaNd, 1, 0},
      {"1e9 m at 1e-8 m cells", 1e-8, 1e9, 0, 0, 1},
      {"-1e9 m at 1e-8 m cells", 1e-8, 0, -1e9, 0, 1},
      {"quotient overflows to inf", 1e-300, 1e300, 0, 0, 1},
      {"2^52 + 2 cells", 1.0, 4503599627370498.0, 0, 0, 1},
      {"2^52 cells, the last placed", 1.0, 4503599627370496.0, 0, 0, 0},
      {"1e9 m at 0.25 m cells", 0.25, 1e9, 1e9, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const SurveyGrid grid = Fed(Settings(c.cellM), {{c.xM, c.yM, 1}});
    EXPECT_EQ(grid.IgnoredNonFinite(), c.nonFinite);
    EXPECT_EQ(grid.IgnoredOutOfReach(), c.outOfReach);
    EXPECT_EQ(grid.Readings(), 1 - c.nonFinite - c.outOfReach);
    EXPECT_EQ(grid.Extent().has_value(), grid.Readings() == 1);
  }
}

TEST(SurveyGridAdd, RefusesCellsThatAreNotPositiveFiniteMetres) {
  for (double cellM : {0.0, -0.25, kInf, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(cellM);
    EXPECT_THROW(SurveyGrid{Settings(cellM)}, GridOptionError);
  }
}

TEST(SurveyGridAdd, MovedFromGridStartsEmpty) {
  SurveyGrid from = Fed(Settings(1), {{0.5, 0.5, 4}});
  SurveyGrid to = std::move(from);
  from.Add(0, 0, 100);  // must not reach the tile `to` now owns
  EXPECT_EQ(to.At(0, 0).sum, 4.0);
  EXPECT_EQ(to.At(0, 0).count, 1u);
  EXPECT_EQ(from.At(0, 0).sum, 100.0);
  EXPECT_EQ(from.Readings(), 1u);
}

// ---------------------------------------------------------------------------------------
// The dense grid

TEST(FinishGrid, LaysCellsOutWithRowZeroNorth) {
  const struct {
    const char* label;
    std::vector<Reading> readings;
    std::size_t columns, rows;
    double westM, southM;
    std::vector<std::vector<float>> means;  // row 0 north
  } cases[] = {
      {"two cells, one averaged",
       {{0.1, 0.1, 10}, {0.2, 0.2, 30}, {0.6, 0.35, -7}},
       3,
       2,
       -0.125,
       -0.125,
       {{kNaN, kNaN, -7}, {20, kNaN, kNaN}}},
      {"negative coordinates",
       {{-0.1, -0.3, 5}, {0.3, 0.1, 9}},
       3,
       3,
       -0.375,
       -0.625,
       {{kNaN, kNaN, 9}, {kNaN, kNaN, kNaN}, {5, kNaN, kNaN}}},
      {"one reading", {{12.3, -4.4, -42}}, 1, 1, 12.125, -4.625, {{-42}}},
      {"one column along Y",
       {{0.1, 0.1, 1}, {0.1, 0.6, 3}},
       1,
       3,
       -0.125,
       -0.125,
       {{3}, {kNaN}, {1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Grid grid = FinishGrid(Fed(Settings(0.25, 0.0), c.readings));
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_EQ(grid.westM, c.westM);
    EXPECT_EQ(grid.southM, c.southM);
    EXPECT_EQ(grid.cellM, 0.25);
    EXPECT_TRUE(grid.notes.empty());
    ExpectMeans(grid, c.means);
  }
}

TEST(FinishGrid, CountsAndCentresOfCells) {
  const Grid grid =
      FinishGrid(Fed(Settings(0.5, 0.0), {{-0.2, 0.9, 1}, {-0.3, 0.6, 2}, {0.7, 0.1, 3}}));
  ASSERT_EQ(grid.columns, 3u);
  ASSERT_EQ(grid.rows, 2u);
  const struct {
    std::size_t column, row;
    std::uint32_t count;
    double centreX, centreY;
  } cells[] = {
      {0, 0, 2, -0.5, 0.5},
      {2, 1, 1, 0.5, 0.0},
      {1, 0, 0, 0.0, 0.5},
      {0, 1, 0, -0.5, 0.0},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(::testing::Message() << "column " << c.column << " row " << c.row);
    EXPECT_EQ(grid.CountAt(c.column, c.row), c.count);
    EXPECT_EQ(grid.CentreX(c.column), c.centreX);
    EXPECT_EQ(grid.CentreY(c.row), c.centreY);
  }
  EXPECT_EQ(grid.NorthM(), 0.75);
  EXPECT_EQ(grid.readings, 3u);
}

TEST(FinishGrid, InputsWithoutAGridToDraw) {
  constexpr double kNaNd = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* label;
    std::vector<Reading> readings;
    std::vector<std::string> notes;
  } cases[] = {
      {"no readings", {}, {"no readings to grid: the grid is empty"}},
      {"only unplaceable coordinates",
       {{kNaNd, 0, 1}, {0, kInf, 2}, {1e300, 0, 3}},
       {"no readings to grid: the grid is empty",
        "2 readings with a NaN or infinite coordinate ignored",
        "1 reading too far from the origin for the cell size (|coordinate / cell| beyond "
        "2^52) ignored"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Grid grid = FinishGrid(Fed(Settings(1e-290), c.readings));
    EXPECT_TRUE(grid.Empty());
    EXPECT_EQ(grid.columns, 0u);
    EXPECT_EQ(grid.rows, 0u);
    EXPECT_TRUE(grid.mean.empty());
    EXPECT_TRUE(grid.count.empty());
    EXPECT_EQ(grid.notes, c.notes);
  }
}

TEST(FinishGrid, GoodReadingsBesideIgnoredOnesStillMakeAGrid) {
  const Grid grid = FinishGrid(
      Fed(Settings(1), {{std::numeric_limits<double>::quiet_NaN(), 0, 1}, {2.5, 3.5, 8}}));
  ASSERT_FALSE(grid.Empty());
  EXPECT_EQ(grid.columns, 1u);
  EXPECT_EQ(grid.rows, 1u);
  EXPECT_EQ(grid.MeanAt(0, 0), 8.0f);
  EXPECT_EQ(grid.ignoredNonFinite, 1u);
  EXPECT_EQ(grid.notes,
            std::vector<std::string>{"1 reading with a NaN or infinite coordinate ignored"});
}

TEST(FinishGrid, EqualReadingsGiveOneValueEverywhereTheyReach) {
  const Grid grid =
      FinishGrid(Fed(Settings(1), {{0.5, 0.5, 7}, {2.5, 0.5, 7}, {2.5, 2.5, 7}, {2.5, 2.4, 7}}));
  ASSERT_EQ(grid.columns, 3u);
  ASSERT_EQ(grid.rows, 3u);
  for (std::size_t i = 0; i < grid.mean.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(grid.mean[i], 7.0f);
  }
}

// ---------------------------------------------------------------------------------------
// The memory budget

TEST(FloorDiv, RoundsTowardMinusInfinity) {
  const struct {
    std::int64_t a, b, q;
  } cases[] = {
      {0, 5, 0},   {4, 5, 0},   {5, 5, 1},
      {-1, 2, -1}, {-2, 2, -1}, {-3, 2, -2},
      {-5, 5, -1}, {-6, 5, -2}, {-4503599627370496, 3, -1501199875790166},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(FloorDiv(c.a, c.b), c.q);
  }
}

TEST(GrowthFactor, SmallestFactorThatFits) {
  const struct {
    const char* label;
    CellExtent extent;
    std::uint64_t budget;
    std::int64_t factor;
  } cases[] = {
      {"fits", {0, 99, 0, 99}, 10000, 1},
      {"one cell over", {0, 99, 0, 99}, 9999, 2},
      {"halves fit exactly", {0, 99, 0, 99}, 2500, 2},
      {"thirds", {0, 99, 0, 99}, 1200, 3},           // 34 x 34 = 1156
      {"negative, unaligned", {-3, 3, 0, 0}, 4, 2},  // -2 .. 1
      {"a strip", {0, 31'999'999, 5, 5}, 32'000'000, 1},
      {"a strip one cell over", {0, 32'000'000, 5, 5}, 32'000'000, 2},
      {"2^52 either way",
       {-4503599627370496, 4503599627370496, 0, 0},
       4,
       2251799813685249},  // 2^51 + 1: columns -2 .. 1
      {"4e9 cells square", {0, 4'000'000'000, 0, 4'000'000'000}, 10000, 40'000'001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::int64_t factor = GrowthFactor(c.extent, c.budget);
    EXPECT_EQ(factor, c.factor);
    EXPECT_TRUE(c.extent.Coarsened(factor).FitsIn(c.budget));
  }
  EXPECT_THROW(GrowthFactor({0, 9, 0, 9}, 3), std::invalid_argument);
}

TEST(SurveyGridCoarsened, AddsFineCellsExactly) {
  const SurveyGrid fine = Fed(Settings(1), {
                                               {0.5, 0.5, 2147483647},
                                               {1.5, 0.5, 2147483647},
                                               {1.5, 0.5, 2147483646},
                                               {2.5, 2.5, 2147483645},
                                               {-0.5, -0.5, -3},
                                               {-2.5, 0.5, -5},
                                               {-2.5, 2.5, -6},
                                           });
  const SurveyGrid coarse = fine.Coarsened(3);
  EXPECT_EQ(coarse.Settings().cellM, 3.0);
  const struct {
    std::int64_t column, row;
    double sum;
    std::uint32_t count;
  } cells[] = {
      {0, 0, 8589934585.0, 4},  // fine columns 0..2, rows 0..2
      {-1, -1, -3, 1},          // fine -3..-1: floor, not truncation
      {-1, 0, -11, 2},
      {0, -1, 0, 0},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(::testing::Message() << "coarse cell " << c.column << ", " << c.row);
    EXPECT_EQ(coarse.At(c.column, c.row).sum, c.sum);
    EXPECT_EQ(coarse.At(c.column, c.row).count, c.count);
  }
  EXPECT_EQ(coarse.Readings(), 7u);
}

// Factors that divide a tile's side move whole tiles at once: readings on both sides of the
// origin and on tile edges (fine cells 63, 64, -64, -65) land in the coarse cells a floor
// division names.
TEST(SurveyGridCoarsened, WholeTileFactorsAddFineCellsExactly) {
  const std::vector<Reading> readings = {
      {0.5, 0.5, 10},     {63.5, 0.5, 20},         {64.5, 0.5, 40},         {-0.5, -0.5, -1},
      {-64.5, 63.5, -2},  {-63.5, -64.5, -4},      {-65.5, 127.5, 7},       {200.5, -130.5, 100},
      {200.5, -130.5, 1}, {5.5, 70.5, 2147483647}, {4.5, 71.5, 2147483646},
  };
  const SurveyGrid fine = Fed(Settings(1), readings);
  for (std::int64_t factor : {1, 2, 4, 16, 64}) {
    SCOPED_TRACE(::testing::Message() << "factor " << factor);
    const SurveyGrid coarse = fine.Coarsened(factor);
    EXPECT_EQ(coarse.Settings().cellM, static_cast<double>(factor));
    EXPECT_EQ(coarse.Readings(), readings.size());
    // Expected totals from the readings themselves, one coarse cell at a time.
    std::map<std::pair<std::int64_t, std::int64_t>, SurveyGrid::CellTotals> expected;
    for (const Reading& r : readings) {
      auto& cell = expected[{FloorDiv(static_cast<std::int64_t>(std::floor(r.xM)), factor),
                             FloorDiv(static_cast<std::int64_t>(std::floor(r.yM)), factor)}];
      cell.sum += r.value;
      ++cell.count;
    }
    std::size_t occupied = 0;
    coarse.ForEachOccupiedCell(
        [&](std::int64_t column, std::int64_t row, const SurveyGrid::CellTotals& totals) {
          ++occupied;
          SCOPED_TRACE(::testing::Message() << "coarse cell " << column << ", " << row);
          const auto found = expected.find({column, row});
          ASSERT_NE(found, expected.end());
          EXPECT_EQ(totals.sum, found->second.sum);
          EXPECT_EQ(totals.count, found->second.count);
        });
    EXPECT_EQ(occupied, expected.size());
  }
  // A few by hand: the two corners of one 2 m cell, and cells either side of the origin.
  const SurveyGrid byTwo = fine.Coarsened(2);
  EXPECT_EQ(byTwo.At(2, 35).sum, 4294967293.0);
  EXPECT_EQ(byTwo.At(2, 35).count, 2u);
  EXPECT_EQ(byTwo.At(32, 0).sum, 40);
  EXPECT_EQ(byTwo.At(31, 0).sum, 20);
  EXPECT_EQ(byTwo.At(-1, -1).sum, -1);
  EXPECT_EQ(byTwo.At(100, -66).count, 2u);
}

TEST(FinishGrid, DefaultCellGrowsToFitTheBudget) {
  // Cells (0,0) .. (99,99) at 1 m; the four cells of the south-west corner hold
  // 1, 2, 3 + 3 and 4: 13 over 5 readings once gathered in one 2 m cell.
  const std::vector<Reading> readings = {
      {0.5, 0.5, 1}, {1.5, 0.5, 2}, {0.5, 1.5, 3}, {0.5, 1.2, 3}, {1.5, 1.5, 4}, {99.5, 99.5, 50},
  };
  const struct {
    std::uint64_t budget;
    double cellM;
    std::size_t columns;
    float corner;  // mean of the south-west cell
    std::vector<std::string> notes;
  } cases[] = {
      {10000, 1, 100, 1, {}},
      {9999, 2, 50, 2.6f, {"grid of 10000 cells at 1 m passes the budget; cell grown to 2 m"}},
      {2500, 2, 50, 2.6f, {"grid of 10000 cells at 1 m passes the budget; cell grown to 2 m"}},
      {1200, 3, 34, 2.6f, {"grid of 10000 cells at 1 m passes the budget; cell grown to 3 m"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budget);
    const Grid grid = FinishGrid(Fed(Settings(1, 0.0), readings), c.budget);
    EXPECT_EQ(grid.cellM, c.cellM);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.columns);
    // A grown cell gathers whole cells of 1 m: its edges stay theirs, half a metre off the
    // multiples.
    EXPECT_EQ(grid.westM, -0.5);
    EXPECT_EQ(grid.southM, -0.5);
    EXPECT_FLOAT_EQ(grid.MeanAt(0, grid.rows - 1), c.corner);
    EXPECT_EQ(grid.MeanAt(grid.columns - 1, 0), 50.0f);
    EXPECT_EQ(grid.readings, 6u);
    EXPECT_EQ(grid.notes, c.notes);
  }
}

TEST(FinishGrid, HugeExtentGrowsWithoutOverflow) {
  // 1e9 m apart at 0.25 m: 4000000001 x 4000000001 cells.
  const Grid grid = FinishGrid(Fed(Settings(0.25), {{0, 0, 1}, {1e9, 1e9, 2}}), 10000);
  EXPECT_EQ(grid.cellM, 10000000.25);
  EXPECT_EQ(grid.columns, 100u);
  EXPECT_EQ(grid.rows, 100u);
  EXPECT_EQ(grid.CountAt(0, 99), 1u);
  EXPECT_EQ(grid.CountAt(99, 0), 1u);
  EXPECT_EQ(grid.notes,
            std::vector<std::string>{"grid of 16000000008000000001 cells at 0.25 m passes the "
                                     "budget; cell grown to 10000000.25 m"});
}

TEST(FinishGrid, RefusesAUserCellThatPassesTheBudget) {
  const struct {
    const char* label;
    double cellM;
    std::vector<Reading> readings;
    std::uint64_t budget;
    const char* message;
  } cases[] = {
      {"square",
       1,
       {{0.5, 0.5, 1}, {99.5, 99.5, 2}},
       2500,
       "grid of 10000 cells at 1 m passes the budget of 2500 cells; a cell of 2 m fits"},
      {"thirds",
       0.1,
       {{0.05, 0.05, 1}, {9.95, 9.95, 2}},
       1200,
       "grid of 10000 cells at 0.1 m passes the budget of 1200 cells; a cell of 0.3 m fits"},
      {"the real budget",
       1,
       {{0.5, 0.5, 1}, {32'000'000.5, 0.5, 2}},
       kGridCellBudget,
       "grid of 32000001 cells at 1 m passes the budget of 32000000 cells; a cell of 2 m fits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const SurveyGrid grid = Fed(Settings(c.cellM, std::nullopt, true), c.readings);
    try {
      FinishGrid(grid, c.budget);
      ADD_FAILURE() << "no GridTooLarge";
    } catch (const GridTooLarge& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace zelvane
