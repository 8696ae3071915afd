// Where a cell's readings lie on average, as cells are coarsened with their grid: the block
// reduction the surface gridder starts from.

#include <gtest/gtest.h>

#include <vector>

#include "mapping/CellCentroids.h"
#include "mapping/SurveyGrid.h"

namespace zelvane {
namespace {

struct Place {
  double x, y;
};

TEST(CellCentroids, AreTheMeanPlaceOfEachCellsReadingsBeforeAndAfterCoarsening) {
  const struct {
    const char* what;
    double cellM;
    std::int64_t factor;  // coarsened by this much before the centroid is asked for
    std::vector<Place> places;
    Place centroid;  // of the cell the first place falls in
  } cases[] = {
      {"one reading", 0.1, 1, {{0.23, 0.47}}, {0.23, 0.47}},
      {"two readings of a cell", 0.1, 1, {{0.16, 0.36}, {0.24, 0.38}}, {0.2, 0.37}},
      {"another cell's reading left out", 0.1, 1, {{0.21, 0.41}, {0.31, 0.41}}, {0.21, 0.41}},
      {"fine cells gathered by coarsening",
       0.1,
       4,
       {{0.0, 0.0}, {0.3, 0.0}, {0.2, 0.3}},
       {0.5 / 3, 0.1}},
      {"negative places, far from the first",
       0.25,
       2,
       {{-10.2, -20.2}, {-10.4, -20.4}},
       {-10.3, -20.3}},
      {"projected metres keep their millimetres",
       0.1,
       64,
       {{6500000.001, 4500000.002}, {6500000.003, 4500000.004}},
       {6500000.002, 4500000.003}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GridSettings settings;
    settings.cellM = c.cellM;
    SurveyGrid grid(settings);
    CellCentroids centroids(c.cellM);
    for (const Place& p : c.places) {
      const auto cell = grid.CellOf(p.x, p.y);
      ASSERT_TRUE(cell);
      grid.AddToCell(*cell, 1);
      centroids.Add(*cell, p.x, p.y);
    }
    const SurveyGrid coarse = grid.Coarsened(c.factor);
    const CellCentroids coarseCentroids = centroids.Coarsened(c.factor);
    EXPECT_DOUBLE_EQ(coarseCentroids.CellM(), coarse.Settings().cellM);
    const auto cell = coarse.CellOf(c.places[0].x, c.places[0].y);
    const std::uint32_t count = coarse.At(cell->column, cell->row).count;
    const MetricPoint at = coarseCentroids.Centroid(cell->column, cell->row, count);
    EXPECT_NEAR(at.xM, c.centroid.x, 1e-9);
    EXPECT_NEAR(at.yM, c.centroid.y, 1e-9);
  }
}

// Cells centred on the cell's multiples; coarse cells keep the fine cells' edges.
TEST(CellCentroids, ACellWithoutPlacesIsAtItsCentre) {
  const struct {
    std::int64_t factor;
    std::int64_t column, row;
    double x, y;
  } cases[] = {
      {1, -3, 4, -1.5, 2.0},
      {1, 0, 0, 0.0, 0.0},
      {4, 1, -1, 2.75, -1.25},  // 2 m cells from -0.25 m
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.factor << ": " << c.column << ", " << c.row);
    const CellCentroids centroids = CellCentroids(0.5).Coarsened(c.factor);
    const MetricPoint at = centroids.Centroid(c.column, c.row, 0);
    EXPECT_DOUBLE_EQ(at.xM, c.x);
    EXPECT_DOUBLE_EQ(at.yM, c.y);
  }
}

}  // namespace
}  // namespace zelvane
