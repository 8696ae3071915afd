// Surveys of ground whose buried dipoles are known (induced and remanent, 0.2 to 1.5 m below
// the sensors, 1 nT of noise), converted with --targets: the dig list finds the dipoles that
// stand out of the noise, where and as deep as they lie, in both modes and both variants, and
// finds nothing on ground without them.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ConverterRun.h"
#include "DigListScore.h"
#include "TestFiles.h"
#include "geo/Projection.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::RunConverter;
using testing::TempDir;

// The EPSG code of UTM zone 37 north on WGS 84. TruthOf projects into it, so the field generated
// here has to lie in that zone for the GPS distances to mean anything.
constexpr int kUtm37N = 32637;

// Writes a dig-list field of `profiles` logs `length` metres long into `folder`; its dipoles'
// truth into `truth` (none with `withDipoles` false).
void GenerateField(const fs::path& folder, const fs::path& truth, const char* variant, int profiles,
                   int length, bool withDipoles = true) {
  // The paths are quoted so that a folder name with spaces stays one argument. The fixed seed
  // gives the same field on every run, which the counts and error limits in the tests below rely
  // on. Standard output is discarded while error output stays visible in the test log.
  const std::string command = std::string("\"") + ZELVANE_GENERATE_LOGS + "\" --survey \"" +
                              folder.string() + "\" --variant " + variant + " --seed 21" +
                              " --profiles " + std::to_string(profiles) +
                              " --samples-per-profile 1000000 --gps-decimals 6 --field-length " +
                              std::to_string(length) + " --dipoles \"" + truth.string() + "\"" +
                              (withDipoles ? "" : " --no-dipoles") + " >/dev/null";
  // A gtest ASSERT needs a function returning void, and on failure it leaves this helper, not the
  // test that called it.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The truth of each dipole in both frames: the logs' encoder frame is the field's own, the GPS
// targets lie in the UTM zone of the track.
struct Truth {
  // Filled in step by TruthOf: the same index in both lists is the same dipole, with equal depth
  // and peak and only the position expressed differently.
  std::vector<testing::TruePlace> enc, gps;
};
Truth TruthOf(const fs::path& path) {
  Truth truth;
  Projection utm(kUtm37N);
  const std::string text = testing::ReadFile(path);
  for (const auto& row : testing::CsvRows(text)) {
    // Columns are read by position: 1 and 2 the place in the field's own frame, 3 latitude, 4
    // longitude, 5 depth, 11 peak.
    const double depth = testing::CsvNumber(row[5]), peak = testing::CsvNumber(row[11]);
    truth.enc.push_back({testing::CsvNumber(row[1]), testing::CsvNumber(row[2]), depth, peak});
    // Longitude goes first here although the file has latitude first; swapping the two would move
    // the GPS truth far away from the targets.
    const EastNorth at =
        utm.Forward(LonLat{testing::CsvNumber(row[4]), testing::CsvNumber(row[3])});
    truth.gps.push_back({at.east, at.north, depth, peak});
  }
  return truth;
}

// A folder run of the field's logs in `dir`/logs with its dig list into `targets`.
testing::RunResult ListTargets(const fs::path& dir, const char* variant, const fs::path& targets) {
  return RunConverter(
      {"--variant", variant, "--folder", (dir / "logs").string(), "--combined", "all",
       "--output-dir", (dir / "out").string(), "--targets", targets.string()},
      dir);
}

// Reads x, y, depth and fit by position, so a change of the dig list's columns must be followed
// here. The mode filter also drops a header row, whose second cell is "mode". File order is kept,
// and the comparison of the first target further down depends on that.
std::vector<testing::Pick> PicksOf(const std::string& csv, std::string_view mode) {
  std::vector<testing::Pick> picks;
  for (const auto& row : testing::CsvRows(csv))
    if (row[1] == mode)
      picks.push_back({testing::CsvNumber(row[2]), testing::CsvNumber(row[3]),
                       testing::CsvNumber(row[6]), testing::CsvNumber(row[8])});
  return picks;
}

TEST(DigListSurvey, FindsTheDipolesWhereAndAsDeepAsTheyLie) {
  for (const char* variant : {"3c", "gradiometer"}) {
    SCOPED_TRACE(variant);
    TempDir dir;
    GenerateField(dir.Path() / "logs", dir.Path() / "dipoles.csv", variant, 14, 45);
    const fs::path targets = dir.Path() / "targets.csv";
    const testing::RunResult run = ListTargets(dir.Path(), variant, targets);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string csv = testing::ReadFile(targets);
    // The header is checked before PicksOf picks its columns by number, so a reordered list fails
    // here with a clear message instead of as poor positions.
    ASSERT_EQ(csv.substr(0, csv.find('\n')),
              "id,mode,x,y,lon,lat,depth,moment,fit,amplitude,sigma_x,sigma_y,sigma_depth");
    const Truth truth = TruthOf(dir.Path() / "dipoles.csv");
    for (const char* mode : {"gps", "enc"}) {
      SCOPED_TRACE(mode);
      // Each mode is scored against the truth in its own frame: UTM metres for the GPS targets,
      // the field's metres for the encoder ones.
      const testing::DigListScore score = testing::ScoreDigList(
          std::string(mode) == "gps" ? truth.gps : truth.enc, PicksOf(csv, mode), 1.0);
      std::string misses;
      for (const std::string& miss : score.misses) misses += "\n  missed " + miss;
      // The minimum keeps the share below from resting on a handful of dipoles. With 8 detectable
      // ones a share of 0.9 allows no miss, since 7 of 8 is 0.875; with 10 it allows one.
      EXPECT_GE(score.detectable, 8);
      EXPECT_GE(score.FoundShare(), 0.9) << misses;
      EXPECT_LE(score.falsePicks, 1);
      EXPECT_LE(score.horizontalRmsM, 0.10);
      EXPECT_LE(score.medianDepthError, 0.15);
    }
  }
}

// The counterpart of the test above: same seed, size and variants, but no dipoles, so a target
// listed here can only come from the noise or the processing.
TEST(DigListSurvey, GroundWithoutDipolesGivesNoTarget) {
  for (const char* variant : {"3c", "gradiometer"}) {
    SCOPED_TRACE(variant);
    TempDir dir;
    GenerateField(dir.Path() / "logs", dir.Path() / "dipoles.csv", variant, 14, 45, false);
    const fs::path targets = dir.Path() / "targets.csv";
    const testing::RunResult run = ListTargets(dir.Path(), variant, targets);
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole file is compared, not just its row count: a run that finds nothing still writes
    // the list, with its header line alone.
    EXPECT_EQ(testing::ReadFile(targets),
              "id,mode,x,y,lon,lat,depth,moment,fit,amplitude,sigma_x,sigma_y,sigma_depth\n");
    EXPECT_NE(run.err.find("targets: GPS 0, encoder 0"), std::string::npos) << run.err;
  }
}

// A GeoTIFF's cells with their centres, metres.
struct Raster {
  // GDAL's geotransform: t[0] and t[3] are the outer corner of the first cell, t[1] the cell width
  // and t[5] the row step, negative when rows run southwards. X and Y leave out the rotation terms
  // t[2] and t[4], so they hold for unrotated grids.
  double t[6] = {};
  int columns = 0, rows = 0;
  // Row after row, columns values each; left empty when the file could not be opened or read.
  std::vector<float> cells;
  // The half cell leads from the corner to the centre: with t[0] = 100 and t[1] = 0.5, column 0
  // lies at 100.25.
  double X(int c) const { return t[0] + (c + 0.5) * t[1]; }
  double Y(int r) const { return t[3] + (r + 0.5) * t[5]; }
  // The largest finite value within `radius` of (x, y); the whole grid's without a radius.
  double Highest(double x = 0, double y = 0, double radius = HUGE_VAL) const {
    // Stays minus infinity when no finite cell lies within the radius, so a "greater than" check
    // on a place without data fails instead of passing.
    double highest = -HUGE_VAL;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        const float v = cells[static_cast<std::size_t>(r) * columns + c];
        if (std::isfinite(v) && std::hypot(X(c) - x, Y(r) - y) <= radius)
          highest = std::max(highest, double{v});
      }
    return highest;
  }
  // Cells without a finite value are skipped, as in Highest; plus infinity comes back when there
  // is none.
  double Lowest() const {
    double lowest = HUGE_VAL;
    for (float v : cells)
      if (std::isfinite(v)) lowest = std::min(lowest, double{v});
    return lowest;
  }
  double Median() const {
    // Works on a copy because nth_element reorders its input, and without the NaN cells because
    // they would break the ordering it needs. For an even count the upper middle value is taken:
    // 1, 2, 3, 4 gives 3.
    std::vector<float> finite;
    for (float v : cells)
      if (std::isfinite(v)) finite.push_back(v);
    if (finite.empty()) return 0;
    std::nth_element(finite.begin(), finite.begin() + finite.size() / 2, finite.end());
    return finite[finite.size() / 2];
  }
};
Raster RasterOf(const fs::path& tif) {
  // Drivers must be registered before the first Open; repeating the call is harmless.
  GDALAllRegister();
  GDALDatasetUniquePtr dataset(GDALDataset::Open(tif.c_str(), GDAL_OF_RASTER));
  Raster raster;
  if (!dataset) return raster;
  dataset->GetGeoTransform(raster.t);
  raster.columns = dataset->GetRasterXSize(), raster.rows = dataset->GetRasterYSize();
  raster.cells.resize(static_cast<std::size_t>(raster.columns) * raster.rows);
  // Window and buffer have the same size, so cells arrive without resampling, converted to float
  // whatever type the file stores. On failure the cells are cleared, so a partly filled buffer is
  // not mistaken for data.
  if (dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, raster.columns, raster.rows,
                                          raster.cells.data(), raster.columns, raster.rows,
                                          GDT_Float32, 0, 0) != CE_None)
    raster.cells.clear();
  return raster;
}

TEST(DigListSurvey, EnhancementGridsAndTargetLayersBesideTheOtherOutputs) {
  TempDir dir;
  GenerateField(dir.Path() / "logs", dir.Path() / "dipoles.csv", "gradiometer", 14, 45);
  const fs::path out = dir.Path() / "out";
  const testing::RunResult run = RunConverter({"--variant",    "gradiometer",
                                               "--folder",     (dir.Path() / "logs").string(),
                                               "--combined",   "all",
                                               "--output-dir", out.string(),
                                               "--grid",       (out / "grids").string(),
                                               "--preview",    (out / "maps").string(),
                                               "--enhance",    "tilt,as,vd",
                                               "--gpkg",       (out / "all.gpkg").string(),
                                               "--targets",    (out / "targets.csv").string(),
                                               "--report",     (out / "report.json").string()},
                                              dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> grids, maps;
  // Four tables, each plain and with three enhancements, make 16 names per folder. The folder
  // listings must match exactly, so a surplus file fails as well as an absent one.
  for (const char* table : {"ENC_ABS_all", "ENC_DIFF_all", "GPS_ABS_all", "GPS_DIFF_all"})
    for (const char* suffix : {"", "_AS", "_TILT", "_VD"}) {
      grids.push_back(std::string(table) + suffix + ".tif");
      maps.push_back(std::string(table) + suffix + ".png");
    }
  std::sort(grids.begin(), grids.end());
  std::sort(maps.begin(), maps.end());
  EXPECT_EQ(testing::ListNames(out / "grids"), grids);
  EXPECT_EQ(testing::ListNames(out / "maps"), maps);

  // The analytic signal stands high over the strong dipoles and is never negative; the tilt is
  // an angle.
  const Truth truth = TruthOf(dir.Path() / "dipoles.csv");
  // An encoder grid, because truth.enc can be compared with its coordinates directly, without a
  // projection.
  const Raster signal = RasterOf(out / "grids" / "ENC_ABS_all_AS.tif");
  ASSERT_FALSE(signal.cells.empty());
  EXPECT_GE(signal.Lowest(), 0);
  int strong = 0;
  for (const testing::TruePlace& dipole : truth.enc) {
    // The magnitude counts, since a dipole's peak may be negative. Weaker dipoles are left out, as
    // they need not rise so far above the background.
    if (std::fabs(dipole.peak) < 50) continue;
    ++strong;
    // The median serves as the background level because a few high cells over dipoles hardly move
    // it, unlike a mean. The search radius allows for the maximum lying somewhat beside the
    // dipole.
    EXPECT_GT(signal.Highest(dipole.x, dipole.y, 0.5), 20 * signal.Median())
        << dipole.x << ", " << dipole.y;
  }
  // Without this the loop could pass by having skipped every dipole.
  EXPECT_GE(strong, 3);
  const Raster tilt = RasterOf(out / "grids" / "ENC_ABS_all_TILT.tif");
  EXPECT_LE(tilt.Highest(), 90);
  EXPECT_GE(tilt.Lowest(), -90);

  // The dig list: the same targets in the CSV, the GeoPackage and the report.
  const std::string csv = testing::ReadFile(out / "targets.csv");
  const nlohmann::json report = nlohmann::json::parse(testing::ReadFile(out / "report.json"));
  // Opens without registering drivers itself: the RasterOf calls above have already done so.
  GDALDatasetUniquePtr gpkg(GDALDataset::Open((out / "all.gpkg").c_str(), GDAL_OF_VECTOR));
  ASSERT_TRUE(gpkg);
  for (const auto& [mode, layer] : {std::pair{"gps", "targets"}, std::pair{"enc", "enc_targets"}}) {
    SCOPED_TRACE(mode);
    const std::vector<testing::Pick> picks = PicksOf(csv, mode);
    EXPECT_GE(picks.size(), 8u);
    // The layer belongs to the dataset and must not be freed here; it is valid only while gpkg is
    // open.
    OGRLayer* points = gpkg->GetLayerByName(layer);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetFeatureCount(), static_cast<GIntBig>(picks.size()));
    EXPECT_EQ(report["targets"][mode]["targets"].size(), picks.size());
    // The first target of the list, in all three.
    OGRFeatureUniquePtr first(points->GetFeature(1));
    // Feature ids in the layer are expected to start at 1, so id 1 has to be the target at index 0
    // of the CSV and of the report.
    ASSERT_TRUE(first);
    const OGRPoint* at = first->GetGeometryRef()->toPoint();
    // The tolerance of a millimetre leaves room for the rounding of numbers written as text.
    EXPECT_NEAR(at->getX(), picks[0].x, 0.001);
    EXPECT_NEAR(at->getY(), picks[0].y, 0.001);
    EXPECT_NEAR(first->GetFieldAsDouble("depth_m"), picks[0].depth, 0.001);
    EXPECT_NEAR(report["targets"][mode]["targets"][0]["depth_m"].get<double>(), picks[0].depth,
                0.001);
  }
}

TEST(DigListSurvey, TargetOptionsAreCheckedBeforeAnythingIsRead) {
  TempDir dir;
  const fs::path logs = dir.Path() / "logs", scratch = dir.Path() / "scratch";
  fs::create_directories(logs);
  fs::create_directories(scratch);
  const std::string log = (logs / "run.csv").string();
  // The content is no survey log, so a run that read it before checking its options would have
  // something else to complain about. The same text shows at the end that the file was not
  // overwritten.
  testing::WriteFile(log, "not read\n");
  const struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--pick-threshold", "3"}, "--pick-threshold goes with --targets"},
      {{"--field-direction", "70,5"}, "--field-direction goes with --targets"},
      {{"--gradient-baseline", "0.6"}, "--gradient-baseline goes with --targets"},
      {{"--enhance", "as"}, "--enhance goes with --grid or --preview"},
      {{"--preview", "maps", "--enhance", "as,xy"},
       "--enhance: expected a list of as, vd and tilt, not 'as,xy'"},
      {{"--preview", "maps", "--enhance", "vd,tilt,vd"}, "--enhance: 'vd' is given twice"},
      {{"--preview", "maps", "--enhance", ""},
       "--enhance: expected a list of as, vd and tilt, not ''"},
      {{"--targets", "t.csv", "--field-direction", "95,0"},
       "--field-direction: expected INC,DEC in degrees (inclination -90 to 90, declination -180 "
       "to 360), not '95,0'"},
      {{"--targets", "t.csv", "--field-direction", "70"},
       "--field-direction: expected INC,DEC in degrees (inclination -90 to 90, declination -180 "
       "to 360), not '70'"},
      {{"--targets", "t.csv", "--gradient-baseline", "0"},
       "--gradient-baseline: expected the probes' separation in metres (more than 0, at most "
       "10), not '0'"},
      {{"--targets", "t.csv", "--pick-threshold", "-1"},
       "--pick-threshold: expected a positive analytic signal in nT/m, not '-1'"},
      {{"--targets", "t.csv", "--pick-threshold", "0x10"},
       "--pick-threshold: expected a positive analytic signal in nT/m, not '0x10'"},
      {{"--targets", (logs / "sub/").string()}, "--targets needs a file name"},
      {{"--targets", log}, "--targets: '" + log + "' would overwrite the log '" + log + "'"},
  };
  for (const Case& c : cases) {
    // The log goes last, after the options of the case, so each command line is complete except
    // for the one fault under test.
    std::vector<std::string> args = {"--variant", "3c"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(log);
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    const testing::RunResult r = RunConverter(args, scratch);
    EXPECT_EQ(r.status, 1);
    // rfind from position 0 tests for a prefix. The newline is part of it, so the first line must
    // be exactly this message, while further output such as a usage hint may follow.
    EXPECT_EQ(r.err.rfind("zelvane-convert: " + c.message + "\n", 0), 0u) << r.err;
  }
  // Checked after all cases, including the one that names the log itself as its target file: the
  // log keeps its text and nothing new appears beside it.
  EXPECT_EQ(testing::ReadFile(log), "not read\n");
  EXPECT_EQ(testing::ListNames(logs), std::vector<std::string>{"run.csv"});
}

}  // namespace
}  // namespace zelvane
