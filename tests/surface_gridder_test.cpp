// The interpolating gridder against a field known in closed form: a cart of twelve sensors
// driven in adjacent passes over buried vertical dipoles, its readings with 1 nT of noise and
// rounded to whole nanotesla as the logs hold them. The grid must follow the true field between
// the sensors' tracks better than the usual alternatives on the same points (GDAL's inverse
// distance and linear gridders, run as gdal_grid), fill the seams between passes and leave a
// missing pass blank.

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "interpolation/GmtSurface.h"
#include "mapping/CellCentroids.h"
#include "mapping/FinishGrid.h"
#include "mapping/GridOptions.h"
#include "mapping/SurveyGrid.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr int kSensors = 12;
constexpr double kLateralM = 0.3;                 // between neighbouring sensors' tracks
constexpr double kSwathM = kSensors * kLateralM;  // one pass covers this much across
constexpr double kAlongM = 0.1;                   // between samples along a pass
constexpr double kPassLengthM = 24.0;

struct Dipole {
  double x, y, depth, moment;  // depth below the sensors, metres; moment nT m^3
};

// The vertical field of vertical dipoles, as a sensor right above reads it.
double TrueField(const std::vector<Dipole>& dipoles, double x, double y) {
  double field = 0;
  for (const Dipole& d : dipoles) {
    const double rho2 = (x - d.x) * (x - d.x) + (y - d.y) * (y - d.y);
    const double r2 = rho2 + d.depth * d.depth;
    field += d.moment * (2 * d.depth * d.depth - rho2) / (r2 * r2 * std::sqrt(r2));
  }
  return field;
}

struct Reading {
  double x, y;
  int value;
};

// Passes driven north then south in turn, each kSwathM east of the last, the cart swaying
// a few centimetres; `skipPass` is left undriven (a missing strip).
struct Survey {
  std::vector<Dipole> dipoles;
  int passes = 5;
  int skipPass = -1;
  std::vector<Reading> readings;

  double PassCentre(int pass) const { return (pass + 0.5) * kSwathM; }
  // Within the swath of a driven pass, clear of its ends.
  bool Covered(double x, double y) const {
    const int pass = static_cast<int>(std::floor(x / kSwathM));
    if (pass < 0 || pass >= passes || pass == skipPass) return false;
    return std::fabs(x - PassCentre(pass)) <= (kSwathM - kLateralM) / 2 && y >= 0.5 &&
           y <= kPassLengthM - 0.5;
  }
};

// Objects from 0.4 to 1.4 m below the sensors, anomalies of 1800 to 3700 nT.
const std::vector<Dipole> kShallowObjects = {{4.1, 7.3, 0.6, 400},
                                             {9.7, 15.2, 1.0, 1500},
                                             {13.3, 5.5, 0.4, 120},
                                             {2.2, 19.8, 1.4, -2500},
                                             {16.5, 18.1, 0.8, 700}};
// Objects from 1 to 2 m below the sensors, anomalies of 40 to 300 nT.
const std::vector<Dipole> kDeeperObjects = {
    {4.1, 7.3, 1.2, 150}, {9.7, 15.2, 2.0, 1200}, {13.3, 5.5, 1.0, 20}, {16.5, 18.1, 1.5, 400}};

Survey MakeSurvey(int skipPass = -1, const std::vector<Dipole>& dipoles = kShallowObjects) {
  Survey survey;
  survey.skipPass = skipPass;
  survey.dipoles = dipoles;
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 1.0);
  const int samples = static_cast<int>(kPassLengthM / kAlongM) + 1;
  for (int pass = 0; pass < survey.passes; ++pass) {
    if (pass == skipPass) continue;
    for (int i = 0; i < samples; ++i) {
      const double along = i * kAlongM;
      const double y = pass % 2 == 0 ? along : kPassLengthM - along;
      const double sway = 0.04 * std::sin(along * 0.7 + pass);
      for (int s = 0; s < kSensors; ++s) {
        const double x = pass * kSwathM + (s + 0.5) * kLateralM + sway;
        const double value = TrueField(survey.dipoles, x, y) + noise(random);
        survey.readings.push_back({x, y, static_cast<int>(std::lround(value))});
      }
    }
  }
  return survey;
}

// `atCentroids`: each block mean at its readings' mean place; otherwise at its cell's centre.
Grid GridOf(const Survey& survey, Gridder gridder, double cellM, std::optional<double> blankM,
            bool atCentroids = true) {
  GridSettings settings;
  settings.cellM = cellM;
  settings.cellFromUser = true;
  settings.blankM = blankM;
  settings.gridder = gridder;
  SurveyGrid grid(settings);
  CellCentroids centroids(cellM);
  for (const Reading& r : survey.readings) {
    const auto cell = grid.CellOf(r.x, r.y);
    grid.AddToCell(*cell, r.value);
    centroids.Add(*cell, r.x, r.y);
  }
  std::vector<Grid> grids = FinishGrids(std::span<const SurveyGrid>(&grid, 1), kGridCellBudget,
                                        atCentroids ? &centroids : nullptr);
  return std::move(grids[0]);
}

struct Accuracy {
  double rms = 0;
  std::size_t covered = 0;  // cells inside the covered area
  std::size_t blank = 0;    // of them, without a value
};

// Against the true field at the centres of the covered cells.
Accuracy AccuracyOf(const Survey& survey, const Grid& grid) {
  Accuracy accuracy;
  double squares = 0;
  std::size_t valued = 0;
  for (std::size_t row = 0; row < grid.rows; ++row)
    for (std::size_t column = 0; column < grid.columns; ++column) {
      const double x = grid.CentreX(column), y = grid.CentreY(row);
      if (!survey.Covered(x, y)) continue;
      ++accuracy.covered;
      const float value = grid.MeanAt(column, row);
      if (std::isnan(value)) {
        ++accuracy.blank;
        continue;
      }
      const double error = value - TrueField(survey.dipoles, x, y);
      squares += error * error;
      ++valued;
    }
  accuracy.rms = valued > 0 ? std::sqrt(squares / static_cast<double>(valued)) : NAN;
  return accuracy;
}

// gdal_grid with `algorithm` on the same readings, over the same cells.
Grid GdalGrid(const Survey& survey, const Grid& like, const std::string& algorithm,
              const TempDir& dir) {
  const fs::path csv = dir.Path() / "points.csv";
  const fs::path vrt = dir.Path() / "points.vrt";
  const fs::path tif = dir.Path() / "gdal.tif";
  {
    std::ofstream out(csv);
    out << "x,y,z\n";
    out.precision(17);
    for (const Reading& r : survey.readings) out << r.x << ',' << r.y << ',' << r.value << '\n';
    std::ofstream layer(vrt);
    layer << "<OGRVRTDataSource><OGRVRTLayer name=\"points\"><SrcDataSource>" << csv.string()
          << "</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
             "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/>"
             "</OGRVRTLayer></OGRVRTDataSource>\n";
  }
  char extent[256];
  std::snprintf(extent, sizeof extent, "-txe %.17g %.17g -tye %.17g %.17g -outsize %zu %zu",
                like.westM, like.westM + static_cast<double>(like.columns) * like.cellM,
                like.NorthM(), like.southM, like.columns, like.rows);
  const std::string command = "gdal_grid -q -ot Float32 -a " + algorithm + " " + extent +
                              " -l points " + vrt.string() + " " + tif.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  Grid grid = like;
  grid.mean.assign(like.columns * like.rows, NAN);
  GDALAllRegister();
  GDALDataset* data = static_cast<GDALDataset*>(GDALOpen(tif.string().c_str(), GA_ReadOnly));
  if (data == nullptr) {
    ADD_FAILURE() << "gdal_grid wrote no grid";
    return grid;
  }
  GDALRasterBand* band = data->GetRasterBand(1);
  int hasNoData = 0;
  const double noData = band->GetNoDataValue(&hasNoData);
  EXPECT_EQ(
      band->RasterIO(GF_Read, 0, 0, static_cast<int>(like.columns), static_cast<int>(like.rows),
                     grid.mean.data(), static_cast<int>(like.columns), static_cast<int>(like.rows),
                     GDT_Float32, 0, 0),
      CE_None);
  GDALClose(data);
  if (hasNoData)
    for (float& value : grid.mean)
      if (value == static_cast<float>(noData)) value = NAN;
  return grid;
}

class SurfaceGridder : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGmtSurface(); }
};

TEST_F(SurfaceGridder, FollowsTheTrueFieldBetweenTheTracksBetterThanTheUsualGridders) {
  const struct {
    const char* what;
    const std::vector<Dipole>& objects;
  } cases[] = {{"shallow objects", kShallowObjects}, {"deeper objects", kDeeperObjects}};
  const double lateral[kSensors] = {0, 0.3, 0.6, 0.9, 1.2, 1.5, 1.8, 2.1, 2.4, 2.7, 3.0, 3.3};
  const double cellM = SurfaceCellSize(lateral, kAlongM);
  ASSERT_DOUBLE_EQ(cellM, 0.075);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Survey survey = MakeSurvey(-1, c.objects);
    const Grid surface = GridOf(survey, Gridder::Surface, cellM, kLateralM);
    const Grid mean = GridOf(survey, Gridder::Mean, surface.cellM, std::nullopt);
    EXPECT_EQ(surface.gridder, Gridder::Surface);
    EXPECT_EQ(mean.gridder, Gridder::Mean);
    TempDir dir;
    const std::string radius = std::to_string(kLateralM);
    const Accuracy got = AccuracyOf(survey, surface);
    const Accuracy bins = AccuracyOf(survey, mean);
    const Accuracy atCentres =
        AccuracyOf(survey, GridOf(survey, Gridder::Surface, cellM, kLateralM, false));
    const Accuracy inverse = AccuracyOf(
        survey,
        GdalGrid(survey, surface, "invdist:power=2:radius1=" + radius + ":radius2=" + radius, dir));
    const Accuracy linear = AccuracyOf(survey, GdalGrid(survey, surface, "linear", dir));
    const std::string figures =
        std::string(c.what) + ": RMS error, nT: surface " + std::to_string(got.rms) +
        ", cell means " + std::to_string(bins.rms) + ", block means at cell centres " +
        std::to_string(atCentres.rms) + ", inverse distance " + std::to_string(inverse.rms) +
        ", linear " + std::to_string(linear.rms) + "; blank " + std::to_string(got.blank) + " of " +
        std::to_string(got.covered) + " covered cells";
    std::cout << figures << "\n";
    ASSERT_GT(got.covered, 10000u);
    EXPECT_LE(got.rms, 0.8 * inverse.rms) << figures;
    EXPECT_LE(got.rms, 0.8 * linear.rms) << figures;
    EXPECT_LT(got.rms, bins.rms) << figures;
    // A reading moved to its cell's centre misplaces the steep flanks of shallow sources.
    EXPECT_LT(got.rms, atCentres.rms) << figures;
    EXPECT_LE(static_cast<double>(got.blank), 0.001 * static_cast<double>(got.covered)) << figures;
  }
}

TEST_F(SurfaceGridder, FillsTheSeamsBetweenPassesAndLeavesAMissingPassBlank) {
  const Survey survey = MakeSurvey(/*skipPass=*/2);
  const Grid grid = GridOf(survey, Gridder::Surface, 0.1, kLateralM);
  const auto valueAt = [&](double x, double y) {
    const auto column = static_cast<std::size_t>((x - grid.westM) / grid.cellM);
    const auto row = static_cast<std::size_t>((grid.NorthM() - y) / grid.cellM);
    return grid.MeanAt(column, row);
  };
  const struct {
    const char* where;
    double x, y;
    bool blank;
  } cases[] = {
      // Between the last sensor of pass 0 and the first of pass 1: 0.3 m of no track.
      {"seam between passes 0 and 1", kSwathM, 12.05, false},
      {"between two sensors' tracks", 0.5 * kSwathM + 0.02, 9.95, false},
      {"middle of the missing pass", 2.5 * kSwathM, 12.05, true},
      {"a sensor spacing into the missing pass, 0.45 m from the tracks", 2 * kSwathM + 0.3, 12.05,
       true},
      {"within the blanking distance of pass 1's last track", 2 * kSwathM + 0.05, 12.05, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(std::isnan(valueAt(c.x, c.y)), c.blank) << valueAt(c.x, c.y);
  }
  const Accuracy accuracy = AccuracyOf(survey, grid);
  EXPECT_EQ(accuracy.blank, 0u);
}

TEST_F(SurfaceGridder, ANarrowStripOrAPictureLimitGivesAGridTheSurfaceCanSolve) {
  Survey strip;  // one sensor's track, two cells wide
  for (int i = 0; i < 200; ++i) strip.readings.push_back({0.05 + 0.1 * (i % 2), 0.1 * i, 7});
  const Grid narrow = GridOf(strip, Gridder::Surface, 0.1, kLateralM);
  EXPECT_EQ(narrow.gridder, Gridder::Mean);
  ASSERT_EQ(narrow.notes.size(), 1u);
  EXPECT_EQ(narrow.notes[0], "the readings cover less than 4 cells each way: cell means drawn");
  EXPECT_FLOAT_EQ(narrow.MeanAt(0, 0), 7.0f);

  // A survey drawn as a picture no wider than 100 cells: the cell grows by a whole factor.
  const Survey survey = MakeSurvey();
  GridSettings settings;
  settings.cellM = 0.075;
  settings.cellFromUser = true;
  settings.blankM = kLateralM;
  settings.gridder = Gridder::Surface;
  SurveyGrid grid(settings);
  CellCentroids centroids(settings.cellM);
  for (const Reading& r : survey.readings) {
    const auto cell = grid.CellOf(r.x, r.y);
    grid.AddToCell(*cell, r.value);
    centroids.Add(*cell, r.x, r.y);
  }
  const Grid picture = std::move(
      FinishGrids(std::span<const SurveyGrid>(&grid, 1), kGridCellBudget, &centroids, 100)[0]);
  EXPECT_EQ(picture.gridder, Gridder::Surface);
  EXPECT_LE(std::max(picture.columns, picture.rows), 100u);
  EXPECT_GT(std::max(picture.columns, picture.rows), 50u);
  EXPECT_NEAR(picture.cellM, 0.075 * 4, 1e-12);  // about 320 cells along the passes: 4-fold
  EXPECT_TRUE(picture.notes.empty());
  // Coarse cells hold readings well beyond the 0.3 m blanking distance from their centres:
  // none of the covered ones is blank.
  EXPECT_EQ(AccuracyOf(survey, picture).blank, 0u);
}

TEST(SurfaceCellSize, IsTheAlongTrackSpacingHeldByTheLateralOne) {
  const double cart[] = {-1.65, -1.35, -1.05, -0.75, -0.45, -0.15,
                         0.15,  0.45,  0.75,  1.05,  1.35,  1.65};
  const double stacked[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const struct {
    const char* what;
    std::span<const double> lateral;
    std::optional<double> along;
    double cell;
  } cases[] = {
      {"along-track spacing between the bounds", cart, 0.05, 0.05},
      {"dense samples: an eighth of the lateral spacing", cart, 0.01, 0.0375},
      {"sparse samples: a quarter of the lateral spacing", cart, 0.1, 0.075},
      {"no encoder: a quarter of the lateral spacing", cart, std::nullopt, 0.075},
      {"sensors stacked: the along-track spacing", stacked, 0.2, 0.2},
      {"nothing to go by", stacked, std::nullopt, kFallbackCellM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(SurfaceCellSize(c.lateral, c.along), c.cell, 1e-12);
  }
}

TEST(GridSettings, TheSurfaceGriddersBlankingDefaultsToTheLateralSpacing) {
  const double cart[] = {-1.65, -1.35, -1.05, -0.75, -0.45, -0.15,
                         0.15,  0.45,  0.75,  1.05,  1.35,  1.65};
  const struct {
    const char* what;
    GridOptions options;
    bool surfaceBuilt;
    Gridder gridder;
    double cell;
    std::optional<double> blank;
  } cases[] = {
      {"default where built", {}, true, Gridder::Surface, 0.075, 0.3},
      {"default where not built", {}, false, Gridder::Mean, 0.075, std::nullopt},
      {"mean asked for",
       {std::nullopt, std::nullopt, Gridder::Mean},
       true,
       Gridder::Mean,
       0.075,
       std::nullopt},
      {"user's cell and blanking kept",
       {0.2, 0.5, Gridder::Surface},
       true,
       Gridder::Surface,
       0.2,
       0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GridSettings settings = ResolveGridSettings(c.options, cart, 0.1, c.surfaceBuilt);
    EXPECT_EQ(settings.gridder, c.gridder);
    EXPECT_NEAR(settings.cellM, c.cell, 1e-12);
    EXPECT_EQ(settings.blankM.has_value(), c.blank.has_value());
    if (settings.blankM && c.blank) {
      EXPECT_NEAR(*settings.blankM, *c.blank, 1e-12);
    }
  }
}

}  // namespace
}  // namespace zelvane
