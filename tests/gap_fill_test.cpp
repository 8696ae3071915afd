// Filling the gaps of a finished grid and blanking the cells far from any reading.
//
// Every expected value is an inverse-distance mean (weight 1/d^2, d in cells between centres)
// worked out by hand; the sums are written out beside each case.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "mapping/FinishGrid.h"
#include "mapping/GapFill.h"
#include "mapping/SurveyGrid.h"

namespace zelvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct CellReading {
  int column;  // cell indices at 1 m cells; the reading sits at the cell's centre
  int row;
  std::int32_t value;
};

Grid Finished(const std::vector<CellReading>& readings, double cellM = 1,
              std::optional<double> blankM = std::nullopt) {
  GridSettings settings;
  settings.cellM = cellM;
  settings.blankM = blankM;
  SurveyGrid grid(settings);
  for (const CellReading& r : readings)
    grid.Add(r.column * cellM, r.row * cellM, r.value);  // the cell's centre
  return FinishGrid(grid);
}

// Cell (column, row) of the SurveyGrid's frame, row growing north, in the dense grid.
float MeanOfCell(const Grid& grid, int column, int row, int minColumn = 0, int maxRow = 0) {
  return grid.MeanAt(static_cast<std::size_t>(column - minColumn),
                     static_cast<std::size_t>(maxRow - row));
}

TEST(FillGaps, EmptyCellTakesInverseDistanceMeanOfReadingsWithinTwoCells) {
  // Columns 0..4, rows 0..2 (row 2 north). The hole (2, 1) has four readings at d = 1, one at
  // d = sqrt(2) and one at d = 2; (4, 2) lies at d = sqrt(5), beyond the fill radius.
  const std::vector<CellReading> readings = {
      {1, 1, 10}, {3, 1, 20}, {2, 2, 30}, {2, 0, 40}, {1, 2, 50}, {0, 1, 60}, {4, 2, 70},
  };
  const Grid grid = Finished(readings);
  ASSERT_EQ(grid.columns, 5u);
  ASSERT_EQ(grid.rows, 3u);
  const struct {
    int column, row;
    double mean;
  } cases[] = {
      // (10 + 20 + 30 + 40) / 1 + 50 / 2 + 60 / 4 over 4 + 1/2 + 1/4.
      {2, 1, 140.0 / 4.75},
      // (0, 0): 60 at d = 1, 10 at sqrt(2), 40 at 2; the filled cells around it are no source.
      {0, 0, (60 + 10 / 2.0 + 40 / 4.0) / 1.75},
      // (4, 0): 20 at sqrt(2), 40 at 2, 70 at 2.
      {4, 0, (20 / 2.0 + 40 / 4.0 + 70 / 4.0) / 1.0},
      // (3, 2): 30 and 70 and 20 at d = 1, 50 at 2, 40 at sqrt(5) is out.
      {3, 2, (30 + 70 + 20 + 50 / 4.0) / 3.25},
      // A cell with readings keeps their mean.
      {1, 1, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cell " << c.column << ", " << c.row);
    EXPECT_FLOAT_EQ(MeanOfCell(grid, c.column, c.row, 0, 2), static_cast<float>(c.mean));
  }
  EXPECT_EQ(grid.CountAt(2, 1), 0u);  // filled, not measured
  EXPECT_EQ(grid.CountAt(1, 1), 1u);
}

TEST(FillGaps, BlanksCellsBeyondTheBlankingDistance) {
  // One row of cells, 100 in cell 0 and 300 in cell 6: cell 3 lies 3 cells from both.
  const struct {
    const char* label;
    double cellM;
    std::optional<double> blankM;
    std::vector<float> row;
  } cases[] = {
      {"default: two cells", 1, std::nullopt, {100, 100, 100, kNaN, 300, 300, 300}},
      {"default at 0.1 m cells", 0.1, std::nullopt, {100, 100, 100, kNaN, 300, 300, 300}},
      {"blank 0 fills nothing", 1, 0.0, {100, kNaN, kNaN, kNaN, kNaN, kNaN, 300}},
      {"blank 1 cell", 1, 1.0, {100, 100, kNaN, kNaN, kNaN, 300, 300}},
      {"blank 1.9 cells", 1, 1.9, {100, 100, kNaN, kNaN, kNaN, 300, 300}},
      // 0.3 / 0.1 is 2.9999999999999996: the distance written must still reach cell 3.
      // Cell 3 takes 100 and 300 at d = 1 and d = 2 from the filled cells: (400 + 400/4) / 2.5.
      {"blank 0.3 m at 0.1 m cells", 0.1, 0.3, {100, 100, 100, 200, 300, 300, 300}},
      {"blank 0.29 m at 0.1 m cells", 0.1, 0.29, {100, 100, 100, kNaN, 300, 300, 300}},
      {"blank 3 cells", 1, 3.0, {100, 100, 100, 200, 300, 300, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Grid grid = Finished({{0, 0, 100}, {6, 0, 300}}, c.cellM, c.blankM);
    ASSERT_EQ(grid.rows, 1u);
    ASSERT_EQ(grid.columns, c.row.size());
    for (std::size_t column = 0; column < c.row.size(); ++column) {
      SCOPED_TRACE(::testing::Message() << "column " << column);
      if (std::isnan(c.row[column]))
        EXPECT_TRUE(std::isnan(grid.MeanAt(column, 0))) << grid.MeanAt(column, 0);
      else
        EXPECT_FLOAT_EQ(grid.MeanAt(column, 0), c.row[column]);
    }
    EXPECT_EQ(grid.CountAt(0, 0), 1u);
    EXPECT_EQ(grid.CountAt(3, 0), 0u);
  }
}

TEST(FillGaps, BlankingMeasuresEuclideanDistanceInBothDirections) {
  // One reading in the middle of a 9 x 9 grid held open by readings in its corners; with the
  // default two cells, a cell is filled exactly when dx^2 + dy^2 <= 4 from some reading.
  const std::vector<CellReading> readings = {
      {4, 4, 50}, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, {8, 8, 1},
  };
  const Grid grid = Finished(readings);
  ASSERT_EQ(grid.columns, 9u);
  ASSERT_EQ(grid.rows, 9u);
  const struct {
    int dx, dy;
    bool filled;
  } offsets[] = {
      {1, 0, true}, {2, 0, true},  {3, 0, false},   {0, -2, true}, {0, 3, false},
      {1, 1, true}, {2, 1, false}, {-1, -2, false}, {2, 2, false}, {-1, 1, true},
  };
  for (const auto& o : offsets) {
    SCOPED_TRACE(::testing::Message() << "offset " << o.dx << ", " << o.dy);
    const float mean = MeanOfCell(grid, 4 + o.dx, 4 + o.dy, 0, 8);
    EXPECT_EQ(!std::isnan(mean), o.filled) << mean;
    if (o.filled) {
      EXPECT_FLOAT_EQ(mean, 50.0f);
    }
  }
}

TEST(FillGaps, FarCellsFillOutwardFromTheReadings) {
  // Blank 5 cells along one row, 0 in cell 0 and 120 in cell 14: the cells beyond the fill
  // radius take their value from the filled cells nearer the reading, the middle stays blank.
  const Grid grid = Finished({{0, 0, 0}, {14, 0, 120}}, 1, 5.0);
  ASSERT_EQ(grid.columns, 15u);
  const std::vector<float> expected = {0,    0,   0,   0,   0,   0,   kNaN, kNaN,
                                       kNaN, 120, 120, 120, 120, 120, 120};
  for (std::size_t column = 0; column < expected.size(); ++column) {
    SCOPED_TRACE(::testing::Message() << "column " << column);
    if (std::isnan(expected[column]))
      EXPECT_TRUE(std::isnan(grid.MeanAt(column, 0))) << grid.MeanAt(column, 0);
    else
      EXPECT_FLOAT_EQ(grid.MeanAt(column, 0), expected[column]);
  }
}

TEST(FillGaps, HugeBlankingDistanceIsHeldAndNoted) {
  const Grid grid = Finished({{0, 0, 5}, {3, 0, 5}}, 0.5, 1e6);
  EXPECT_EQ(grid.notes,
            std::vector<std::string>{"blanking distance of 1000000 m held to 2048 m (4096 cells)"});
  EXPECT_FLOAT_EQ(grid.MeanAt(1, 0), 5.0f);
}

// A slow exact oracle: the squared distance from (column, row) to the nearest cell with
// readings, by looking at every cell.
double NearestReading2(const Grid& grid, std::size_t column, std::size_t row) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t r = 0; r < grid.rows; ++r)
    for (std::size_t c = 0; c < grid.columns; ++c) {
      if (grid.CountAt(c, r) == 0) continue;
      const double dx = static_cast<double>(c) - static_cast<double>(column);
      const double dy = static_cast<double>(r) - static_cast<double>(row);
      best = std::min(best, dx * dx + dy * dy);
    }
  return best;
}

TEST(FillGaps, AgreesWithABruteForceSearchOnScatteredReadings) {
  // Seeded scattered readings, from sparse to dense, so that nearest readings lie in other
  // rows and columns at every angle and along every border.
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    for (const double blankCells : {0.5, 1.0, 1.5, 2.0, 3.5, 6.0}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", blank " << blankCells);
      std::mt19937 random(seed);
      std::uniform_int_distribution<int> column(0, 39);
      std::uniform_int_distribution<int> row(0, 29);
      std::uniform_int_distribution<std::int32_t> value(-500, 500);
      std::vector<CellReading> readings = {{0, 0, 1}, {39, 29, 2}};  // the full extent
      for (int i = 0; i < 25 << seed; ++i)
        readings.push_back({column(random), row(random), value(random)});
      const Grid grid = Finished(readings, 1, blankCells);
      ASSERT_EQ(grid.columns, 40u);
      ASSERT_EQ(grid.rows, 30u);

      const double reach2 = blankCells * blankCells;
      for (std::size_t r = 0; r < grid.rows; ++r) {
        for (std::size_t c = 0; c < grid.columns; ++c) {
          if (grid.CountAt(c, r) > 0) continue;
          const double nearest2 = NearestReading2(grid, c, r);
          const float mean = grid.MeanAt(c, r);
          ASSERT_EQ(!std::isnan(mean), nearest2 <= reach2)
              << "column " << c << " row " << r << " nearest^2 " << nearest2;
          if (std::isnan(mean) || nearest2 > 4) continue;
          // Within the fill radius: the inverse-distance mean of the readings within 2 cells.
          double weighted = 0;
          double weights = 0;
          for (std::size_t r2 = 0; r2 < grid.rows; ++r2)
            for (std::size_t c2 = 0; c2 < grid.columns; ++c2) {
              const double dx = static_cast<double>(c2) - static_cast<double>(c);
              const double dy = static_cast<double>(r2) - static_cast<double>(r);
              const double d2 = dx * dx + dy * dy;
              if (grid.CountAt(c2, r2) == 0 || d2 > 4) continue;
              weighted += grid.MeanAt(c2, r2) / d2;
              weights += 1 / d2;
            }
          ASSERT_NEAR(mean, weighted / weights, 1e-3) << "column " << c << " row " << r;
        }
      }
    }
  }
}

TEST(FillGaps, BlankingDistanceStaysInMetresWhenTheCellGrows) {
  // 100 x 100 cells of 1 m grow to 2 m under a budget of 2500 cells. Readings in 2 m cells 0
  // and 6 of the southern row; a blank of 4 m is two grown cells, so cell 3 stays blank.
  const struct {
    const char* label;
    std::optional<double> blankM;
    std::vector<bool> southRowFilled;  // grown cells 0 .. 6
  } cases[] = {
      {"blank 4 m", 4.0, {true, true, true, false, true, true, true}},
      {"blank 5.9 m", 5.9, {true, true, true, false, true, true, true}},
      {"blank 6 m", 6.0, {true, true, true, true, true, true, true}},
      {"default: two cells of the grown cell",
       std::nullopt,
       {true, true, true, false, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    GridSettings settings;
    settings.cellM = 1;
    settings.blankM = c.blankM;
    SurveyGrid accumulated(settings);
    accumulated.Add(0, 0, 10);
    accumulated.Add(12, 0, 30);
    accumulated.Add(99, 99, 50);
    const Grid grid = FinishGrid(accumulated, 2500);
    ASSERT_EQ(grid.cellM, 2.0);
    ASSERT_EQ(grid.rows, 50u);
    for (std::size_t column = 0; column < c.southRowFilled.size(); ++column) {
      SCOPED_TRACE(::testing::Message() << "column " << column);
      EXPECT_EQ(!std::isnan(grid.MeanAt(column, grid.rows - 1)), c.southRowFilled[column]);
    }
  }
}

TEST(FillGaps, LeavesAGridWithoutGapsAlone) {
  Grid grid;
  grid.columns = 2;
  grid.rows = 1;
  grid.cellM = 1;
  grid.mean = {3, 4};
  grid.count = {1, 2};
  FillGaps(grid, 2);
  EXPECT_EQ(grid.mean, (std::vector<float>{3, 4}));
  EXPECT_EQ(grid.count, (std::vector<std::uint32_t>{1, 2}));

  Grid empty;
  FillGaps(empty, 2);  // nothing to do, nothing to crash on
  EXPECT_TRUE(empty.Empty());
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// The tables of one placement finished together: each grid exactly as it is finished alone,
// over the fill within two cells, the fill outward beyond them, blanking and a grown cell.
TEST(FinishGrids, EachGridAsItIsFinishedAlone) {
  const struct {
    const char* name;
    std::optional<double> blankM;
    std::uint64_t budget;
    int readings;  // scattered over 40 x 30 m
  } cases[] = {
      {"default blanking", std::nullopt, kGridCellBudget, 300},
      {"no fill", 0.0, kGridCellBudget, 300},
      {"one cell", 1.0, kGridCellBudget, 300},
      {"fill outward to 6 cells", 6.0, kGridCellBudget, 300},
      {"cell grown to fit 150 cells", 4.0, 150, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridSettings settings;
    settings.blankM = c.blankM;
    settings.cellM = 1;
    std::vector<SurveyGrid> tables;
    for (int t = 0; t < 3; ++t) tables.emplace_back(settings);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, 40), y(-10, 20);
    std::uniform_int_distribution<std::int32_t> value(-500'000, 500'000);
    for (int i = 0; i < c.readings; ++i) {
      const double xM = x(random), yM = y(random);
      // A wide value now and then moves a cell's totals aside in one table only.
      for (SurveyGrid& table : tables)
        table.Add(xM, yM, i % 50 == 0 ? 2'000'000'000 : value(random));
    }
    const std::vector<Grid> together = FinishGrids(tables, c.budget);
    ASSERT_EQ(together.size(), 3u);
    for (std::size_t t = 0; t < 3; ++t) {
      SCOPED_TRACE(t);
      const Grid alone = FinishGrid(tables[t], c.budget);
      const Grid& joint = together[t];
      ASSERT_EQ(joint.columns, alone.columns);
      ASSERT_EQ(joint.rows, alone.rows);
      EXPECT_EQ(joint.cellM, alone.cellM);
      EXPECT_EQ(joint.westM, alone.westM);
      EXPECT_EQ(joint.southM, alone.southM);
      // The counts, alike in every grid, are kept in the first.
      if (t == 0) {
        EXPECT_EQ(joint.count, alone.count);
      } else {
        EXPECT_TRUE(joint.count.empty());
      }
      EXPECT_EQ(joint.notes, alone.notes);
      EXPECT_EQ(joint.readings, alone.readings);
      std::size_t filled = 0;
      for (std::size_t i = 0; i < alone.mean.size(); ++i) {
        // Bit for bit, NaN for NaN.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(joint.mean[i]),
                  std::bit_cast<std::uint32_t>(alone.mean[i]))
            << "cell " << i;
        filled += alone.count[i] == 0 && !std::isnan(alone.mean[i]);
      }
      if (c.blankM != 0.0) {
        EXPECT_GT(filled, 0u);
      }
    }
  }
}

TEST(FinishGrids, RefusesGridsOfDifferentPlacements) {
  GridSettings settings;
  std::vector<SurveyGrid> tables;
  for (int t = 0; t < 2; ++t) tables.emplace_back(settings);
  tables[0].Add(1, 1, 5);
  tables[1].Add(1, 1, 5);
  tables[1].Add(3, 1, 5);  // a cell the first has not
  EXPECT_THROW(FinishGrids(tables), std::logic_error);
  tables[0].Add(1, 3, 5);  // as many readings, in another cell
  EXPECT_THROW(FinishGrids(tables), std::logic_error);
}

}  // namespace
}  // namespace zelvane
