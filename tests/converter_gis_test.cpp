// zelvane-convert --grid, --gpkg, --utm and --enc-origin: GIS files beside unchanged point
// files, checked through GDAL and PROJ, and the refusals with their exit statuses.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "ConverterRun.h"
#include "LogText.h"
#include "ProjectedPointFiles.h"
#include "TestFiles.h"
#include "geo/Projection.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

const fs::path kGolden = fs::path(ZELVANE_TEST_DATA) / "golden";
const fs::path kRun101 = kGolden / "3c-plain" / "input" / "run101.csv";
// run101.csv lies near 156 E, 58 S: UTM zone 57 south.
constexpr int kRun101Epsg = 32757;
// A log whose grids at a cell of 1 mm pass the budget (run101.csv's fit).
const fs::path kWideRun =
    fs::path(ZELVANE_TEST_DATA) / ".." / ".." / "examples" / "3c" / "3c_run03.csv";

// Runs the converter; its standard error is kept in `scratch`/stderr.txt. The exit status.
int Convert(const std::vector<std::string>& args, const TempDir& scratch) {
  const RunResult r = RunConverter(args, scratch.Path());
  WriteFile(scratch.Path() / "stderr.txt", r.err);
  return r.status;
}

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  const std::string text = ReadFile(file);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Lines of a point file less its caption rows (a combined file has one per log).
std::size_t DataLines(const fs::path& file) {
  std::size_t count = 0;
  for (const std::string& line : Lines(file))
    if (!line.empty() && (line[0] == '-' || (line[0] >= '0' && line[0] <= '9'))) ++count;
  return count;
}

// The numbers of an "X;Y;value;" line (the C locale's '.', whatever the process locale).
std::vector<double> Cells(const std::string& line) {
  std::vector<double> cells;
  std::size_t start = 0;
  for (std::size_t semicolon; (semicolon = line.find(';', start)) != std::string::npos;
       start = semicolon + 1) {
    double value = 0;
    const auto result = std::from_chars(line.data() + start, line.data() + semicolon, value);
    EXPECT_EQ(result.ec, std::errc()) << line;
    cells.push_back(value);
  }
  return cells;
}

struct GdalCloser {
  void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<GDALDataset, GdalCloser>;

Dataset Open(const fs::path& path, unsigned kind) {
  GDALAllRegister();
  return Dataset(GDALDataset::Open(path.c_str(), kind | GDAL_OF_READONLY));
}

int EpsgOf(const OGRSpatialReference* srs) {
  if (srs == nullptr) return 0;
  const char* code = srs->GetAuthorityCode(nullptr);
  return code == nullptr ? 0 : std::atoi(code);
}

std::set<std::string> Features(OGRLayer& layer, const char* field) {
  std::set<std::string> values;
  layer.ResetReading();
  for (auto& feature : layer) values.insert(feature->GetFieldAsString(field));
  return values;
}

TEST(ConverterGis, MetresTextRoundsTheBinaryValueToMillimetres) {
  const struct {
    double metres;
    const char* text;
  } cases[] = {
      {0.0005, "0.001"},  // stored a little above the tie
      {1.0005, "1.000"},  // stored a little below it
      {2.0005, "2.001"},
      {1234567.0625, "1234567.062"},  // exactly halfway: to even
      {1234567.1875, "1234567.188"},
      {-0.0004, "0.000"},  // a zero carries no sign
      {-12.3456, "-12.346"},
      {500000, "500000.000"},
      {6543210.98765, "6543210.988"},
      {10000000.9999, "10000001.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = "x;";
    AppendMetres(text, c.metres);
    EXPECT_EQ(text, std::string("x;") + c.text);
  }
}

TEST(ConverterGis, ProjectedFilesArePrefixedByTheirCrs) {
  const struct {
    int epsg;
    const char* prefix;
  } cases[] = {
      {32601, "UTM_"},       {32637, "UTM_"},       {32660, "UTM_"},       {32701, "UTM_"},
      {32760, "UTM_"},       {32600, "EPSG32600_"}, {32661, "EPSG32661_"}, {32700, "EPSG32700_"},
      {32761, "EPSG32761_"}, {3857, "EPSG3857_"},   {25832, "EPSG25832_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.epsg);
    EXPECT_EQ(ProjectedFilePrefix(c.epsg), c.prefix);
  }
}

// Point files stay byte for byte the same when every GIS file is asked for, and the
// GeoPackage holds one feature per line of a point table.
TEST(ConverterGis, PointFilesUnchangedAndOneFeaturePerReading) {
  const struct {
    const char* name;
    const char* firstGpsTable;  // one table's lines count the readings
    const char* firstEncTable;
  } cases[] = {
      {"3c-plain", "GPS_HX_run101.txt", "ENC_HX_run101.txt"},
      {"grad-levels", nullptr, nullptr},
      {"3c-reversive-odd", nullptr, nullptr},
      {"folder-3c", "GPS_HX_day1.txt", "ENC_HX_day1.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args = GoldenArgs(c.name, dir / "out");
    args.insert(args.end(), {"--gpkg", dir / "run.gpkg", "--grid", dir / "grids", "--utm"});
    EXPECT_EQ(Convert(args, dir), std::stoi(ReadFile(kGolden / c.name / "status")))
        << ReadFile(dir / "stderr.txt");

    const fs::path expected = kGolden / c.name / "expected";
    std::vector<std::string> pointFiles;
    for (const std::string& name : ListNames(dir.Path() / "out"))
      if (name.rfind("UTM_", 0) != 0) pointFiles.push_back(name);
    EXPECT_EQ(pointFiles, ListNames(expected));
    for (const std::string& name : ListNames(expected)) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadFile(dir.Path() / "out" / name), ReadFile(expected / name));
    }
    // Every GPS table has its projected twin, and only the GPS tables.
    for (const std::string& name : ListNames(dir.Path() / "out"))
      if (name.rfind("UTM_", 0) == 0) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.rfind("UTM_GPS_", 0), 0u);
        EXPECT_TRUE(fs::exists(dir.Path() / "out" / name.substr(4)));
        EXPECT_EQ(DataLines(dir.Path() / "out" / name),
                  DataLines(dir.Path() / "out" / name.substr(4)));
      }

    if (c.firstGpsTable == nullptr) continue;
    const Dataset gpkg = Open(dir.Path() / "run.gpkg", GDAL_OF_VECTOR);
    ASSERT_TRUE(gpkg);
    OGRLayer* gps = gpkg->GetLayerByName("gps_readings");
    OGRLayer* enc = gpkg->GetLayerByName("enc_readings");
    ASSERT_NE(gps, nullptr);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(gps->GetFeatureCount(), DataLines(dir.Path() / "out" / c.firstGpsTable));
    EXPECT_EQ(enc->GetFeatureCount(), DataLines(dir.Path() / "out" / c.firstEncTable));
  }
}

// The GeoTIFF carries the run's UTM zone and covers the projected readings.
TEST(ConverterGis, GridInTheRunsProjectionCoveringItsReadings) {
  TempDir dir;
  ASSERT_EQ(Convert({"--variant", "3c", "--output-dir", dir / "out", "--grid", dir / "grids",
                     "--utm", kRun101.string()},
                    dir),
            0)
      << ReadFile(dir / "stderr.txt");
  EXPECT_EQ(
      ListNames(dir.Path() / "grids"),
      (std::vector<std::string>{"ENC_HX_run101.tif", "ENC_HY_run101.tif", "ENC_HZ_run101.tif",
                                "GPS_HX_run101.tif", "GPS_HY_run101.tif", "GPS_HZ_run101.tif"}));
  const Dataset tiff = Open(dir.Path() / "grids" / "GPS_HZ_run101.tif", GDAL_OF_RASTER);
  ASSERT_TRUE(tiff);
  EXPECT_EQ(EpsgOf(tiff->GetSpatialRef()), kRun101Epsg);
  double t[6] = {};
  ASSERT_EQ(tiff->GetGeoTransform(t), CE_None);
  const double east0 = t[0];
  const double east1 = t[0] + tiff->GetRasterXSize() * t[1];
  const double north0 = t[3] + tiff->GetRasterYSize() * t[5];
  const double north1 = t[3];
  EXPECT_GT(tiff->GetRasterXSize(), 10);
  EXPECT_GT(tiff->GetRasterYSize(), 10);
  const std::vector<std::string> lines = Lines(dir.Path() / "out" / "UTM_GPS_HZ_run101.txt");
  ASSERT_GT(lines.size(), 1u);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<double> cells = Cells(lines[i]);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_TRUE(cells[0] >= east0 && cells[0] <= east1) << lines[i];
    EXPECT_TRUE(cells[1] >= north0 && cells[1] <= north1) << lines[i];
  }
  // The encoder grids stay in the log's own frame.
  const Dataset enc = Open(dir.Path() / "grids" / "ENC_HZ_run101.tif", GDAL_OF_RASTER);
  ASSERT_TRUE(enc);
  EXPECT_EQ(EpsgOf(enc->GetSpatialRef()), 0);
  ASSERT_NE(enc->GetSpatialRef(), nullptr);
  EXPECT_NE(std::string(enc->GetSpatialRef()->GetName()).find("run101.csv"), std::string::npos);
}

// Encoder readings lie on multiples of the sensor spacing, which the cells divide: under GDAL's
// own pixel convention (floor of the offset from the origin over the cell) each falls inside the
// raster, in a cell that holds a value and half a cell from the edges of its column. Along the
// profiles a reading may still lie on the edge of two rows (the encoder's steps meet them),
// where either row is its own: the mean gridder's cells away from such readings hold exactly
// the mean of the readings GDAL finds in them.
TEST(ConverterGis, EncoderReadingsFallInTheirOwnCellsOfTheGeoTiff) {
  const fs::path survey = fs::path(ZELVANE_TEST_DATA) / ".." / ".." / "examples" / "survey-3c";
  const struct {
    const char* gridder;
    const char* cell;  // "" for the cell from the sensor spacing
  } cases[] = {
      {"surface", ""},
      {"mean", ""},
      {"mean", "0.1"},
      {"mean", "0.3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.gridder) + " " + c.cell);
    TempDir dir;
    std::vector<std::string> args{"--variant",  "3c",      "--folder",     survey.string(),
                                  "--combined", "survey",  "--output-dir", dir / "out",
                                  "--grid",     dir / "g", "--gridder",    c.gridder};
    if (*c.cell != '\0') args.insert(args.end(), {"--cell", c.cell});
    ASSERT_EQ(Convert(args, dir), 0) << ReadFile(dir / "stderr.txt");
    for (const char* table : {"HX", "HY", "HZ"}) {
      SCOPED_TRACE(table);
      const std::string name = std::string("ENC_") + table + "_survey";
      const Dataset tiff = Open(dir.Path() / "g" / (name + ".tif"), GDAL_OF_RASTER);
      ASSERT_TRUE(tiff);
      double t[6] = {};
      ASSERT_EQ(tiff->GetGeoTransform(t), CE_None);
      const int columns = tiff->GetRasterXSize();
      const int rows = tiff->GetRasterYSize();
      std::vector<float> cells(static_cast<std::size_t>(columns) * rows);
      ASSERT_EQ(tiff->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, columns, rows, cells.data(),
                                                 columns, rows, GDT_Float32, 0, 0),
                CE_None);
      // Within a micrometre of an edge: a reading there lies on it.
      const auto onEdge = [](double pixels, double cellM) {
        return std::fabs(pixels - std::round(pixels)) * cellM < 1e-6;
      };
      std::map<std::size_t, std::pair<double, int>> sums;  // pixel: sum, readings
      std::set<std::size_t> besideRowEdges;  // pixels a reading on a row edge may belong to
      std::size_t readings = 0, outside = 0, blank = 0, onColumnEdges = 0;
      for (const std::string& line : Lines(dir.Path() / "out" / (name + ".txt"))) {
        if (line.empty() || !(line[0] == '-' || (line[0] >= '0' && line[0] <= '9'))) continue;
        const std::vector<double> v = Cells(line);
        ASSERT_EQ(v.size(), 3u) << line;
        ++readings;
        const double columnQ = (v[0] - t[0]) / t[1];
        const double rowQ = (v[1] - t[3]) / t[5];
        if (onEdge(columnQ, t[1])) ++onColumnEdges;
        const double column = std::floor(columnQ);
        const double row = std::floor(rowQ);
        if (column < 0 || row < 0 || column >= columns || row >= rows) {
          ++outside;
          continue;
        }
        const auto pixel = static_cast<std::size_t>(row * columns + column);
        if (std::isnan(cells[pixel])) ++blank;
        sums[pixel].first += v[2];
        ++sums[pixel].second;
        if (onEdge(rowQ, t[1])) {
          const auto edge = static_cast<std::size_t>(std::round(rowQ));
          for (std::size_t r : {edge - 1, edge})
            besideRowEdges.insert(r * columns + static_cast<std::size_t>(column));
        }
      }
      EXPECT_EQ(readings, 46080u);
      EXPECT_EQ(outside, 0u);
      EXPECT_EQ(blank, 0u);
      EXPECT_EQ(onColumnEdges, 0u);
      if (std::string(c.gridder) != "mean") continue;
      std::size_t checked = 0, otherMean = 0;
      for (const auto& [pixel, sum] : sums) {
        if (besideRowEdges.contains(pixel)) continue;
        ++checked;
        const double mean = sum.first / sum.second;
        if (cells[pixel] != static_cast<float>(mean)) ++otherMean;
      }
      EXPECT_EQ(otherMean, 0u) << "of " << checked << " cells";
      EXPECT_GT(checked, sums.size() / 2);
    }
  }
}

// A CRS chosen far from the survey is warned about once, naming the CRS and its area; the run
// goes on. The example survey lies near 55.5 N 37.2 E, in UTM zone 37N.
TEST(ConverterGis, ACrsFarFromTheSurveyIsWarnedAbout) {
  const fs::path folder = fs::path(ZELVANE_TEST_DATA) / ".." / ".." / "examples" / "survey-3c";
  const std::string warned =
      "zelvane-convert: warning: EPSG:32610 (WGS 84 / UTM zone 10N) is meant "
      "for 0 N to 84 N, 126 W to 120 W (";
  const std::string where =
      "); the survey near 55.5 N 37.2 E lies far outside it: its maps are "
      "distorted\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* crs;
    std::size_t warnings;
  } cases[] = {
      {"a folder run in its own zone", {"--folder", folder.string()}, "EPSG:32637", 0},
      {"a folder run far away", {"--folder", folder.string()}, "EPSG:32610", 1},
      {"two logs far away",
       {(folder / "line_00.csv").string(), (folder / "line_01.csv").string()},
       "EPSG:32610",
       1},
      {"quiet", {"--quiet", "--folder", folder.string()}, "EPSG:32610", 0},
      {"the first log's UTM zone", {"--folder", folder.string()}, "utm", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<std::string> args{"--variant", "3c",      "--output-dir", dir / "out",
                                  "--grid",    dir / "g", "--crs",        c.crs};
    if (c.args[0] == "--quiet" || c.args[0] == "--folder")
      args.insert(args.end(), {"--combined", "s"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(Convert(args, dir), 0) << ReadFile(dir / "stderr.txt");
    const std::string err = ReadFile(dir / "stderr.txt");
    std::size_t warnings = 0;
    for (std::size_t at = err.find(warned); at != std::string::npos;
         at = err.find(warned, at + 1)) {
      ++warnings;
      EXPECT_NE(err.find(where, at), std::string::npos) << err;
    }
    EXPECT_EQ(warnings, c.warnings) << err;
    std::size_t anyWarnings = 0;
    for (std::size_t at = err.find("warning:"); at != std::string::npos;
         at = err.find("warning:", at + 1))
      ++anyWarnings;
    EXPECT_EQ(anyWarnings, c.warnings) << err;
    EXPECT_TRUE(fs::exists(dir.Path() / "g" / "GPS_HZ_s.tif") ||
                fs::exists(dir.Path() / "g" / "GPS_HZ_line_01.tif"));
  }
}

// The projected file's lines are the GPS file's positions through PROJ, to the millimetre.
// The projected files follow the placement of the maps (metre-true unless --geolocation legacy),
// the GPS point files the specified one unless --geolocation true: each projected line is its
// own run's GPS line of that placement, projected by PROJ.
TEST(ConverterGis, ProjectedLinesAgreeWithProj) {
  const struct {
    const char* label;
    std::vector<std::string> placement;  // options
  } runs[] = {
      {"default", {}},
      {"metre-true", {"--geolocation", "true"}},
      {"specified", {"--geolocation", "legacy"}},
  };
  std::map<std::string, std::pair<std::string, std::string>> files;  // GPS_ and UTM_ bytes
  for (const auto& run : runs) {
    SCOPED_TRACE(run.label);
    TempDir dir;
    std::vector<std::string> args{"--variant", "3c", "--output-dir", dir / "out", "--utm"};
    args.insert(args.end(), run.placement.begin(), run.placement.end());
    args.push_back(kRun101.string());
    ASSERT_EQ(Convert(args, dir), 0) << ReadFile(dir / "stderr.txt");
    files[run.label] = {ReadFile(dir.Path() / "out" / "GPS_HY_run101.txt"),
                        ReadFile(dir.Path() / "out" / "UTM_GPS_HY_run101.txt")};
    if (run.placement.empty()) continue;  // compared with the other two below
    const std::vector<std::string> degrees = Lines(dir.Path() / "out" / "GPS_HY_run101.txt");
    const std::vector<std::string> metres = Lines(dir.Path() / "out" / "UTM_GPS_HY_run101.txt");
    ASSERT_EQ(metres.size(), degrees.size());
    EXPECT_EQ(metres[0], "Easting,m;Northing,m;Hy,nT;");
    Projection utm(kRun101Epsg);
    for (std::size_t i : {std::size_t{1}, std::size_t{2}, degrees.size() - 1}) {
      SCOPED_TRACE(metres[i]);
      const std::vector<double> lonLat = Cells(degrees[i]);
      const std::vector<double> eastNorth = Cells(metres[i]);
      const EastNorth expected = utm.Forward(LonLat{lonLat[0], lonLat[1]});
      // The degree texts carry 8 decimals (a millimetre or so); the metres 3.
      EXPECT_NEAR(eastNorth[0], expected.east, 2e-3);
      EXPECT_NEAR(eastNorth[1], expected.north, 2e-3);
      EXPECT_EQ(eastNorth[2], lonLat[2]);
      // Three decimals, always.
      const std::size_t point = metres[i].find('.');
      ASSERT_NE(point, std::string::npos);
      EXPECT_EQ(metres[i].find(';'), point + 4);
    }
  }
  // By default the point files keep the specified placement, the projected files are true.
  EXPECT_EQ(files["default"].first, files["specified"].first);
  EXPECT_EQ(files["default"].second, files["metre-true"].second);
  EXPECT_NE(files["metre-true"].first, files["specified"].first);
}

// With an encoder origin the encoder layer lies in the projected CRS, shifted and rotated.
TEST(ConverterGis, EncoderOriginPlacesTheEncoderLayer) {
  const struct {
    const char* origin;
    double east, north, azimuthDeg;
  } cases[] = {
      {"500000,6000000,0", 500000, 6000000, 0},
      {"412345.5,3560000.25,30", 412345.5, 3560000.25, 30},
      {"0,0,-90", 0, 0, -90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    TempDir dir;
    ASSERT_EQ(Convert({"--variant", "3c", "--output-dir", dir / "out", "--gpkg", dir / "run.gpkg",
                       "--grid", dir / "grids", "--enc-origin", c.origin, kRun101.string()},
                      dir),
              0)
        << ReadFile(dir / "stderr.txt");
    const Dataset gpkg = Open(dir.Path() / "run.gpkg", GDAL_OF_VECTOR);
    ASSERT_TRUE(gpkg);
    OGRLayer* enc = gpkg->GetLayerByName("enc_readings");
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(EpsgOf(enc->GetSpatialRef()), kRun101Epsg);
    enc->ResetReading();
    std::unique_ptr<OGRFeature> first(enc->GetNextFeature());
    ASSERT_TRUE(first);
    const auto* point = first->GetGeometryRef()->toPoint();

    const std::vector<double> xy = Cells(Lines(dir.Path() / "out" / "ENC_HX_run101.txt")[1]);
    const double az = c.azimuthDeg * std::numbers::pi / 180;
    EXPECT_NEAR(point->getX(), c.east + xy[0] * std::cos(az) + xy[1] * std::sin(az), 1e-6);
    EXPECT_NEAR(point->getY(), c.north - xy[0] * std::sin(az) + xy[1] * std::cos(az), 1e-6);

    // The encoder grid is placed by the same motion: its first cell corner from the
    // geotransform lies where the motion takes the grid's north-west corner.
    const Dataset tiff = Open(dir.Path() / "grids" / "ENC_HX_run101.tif", GDAL_OF_RASTER);
    ASSERT_TRUE(tiff);
    EXPECT_EQ(EpsgOf(tiff->GetSpatialRef()), kRun101Epsg);
    double t[6] = {};
    ASSERT_EQ(tiff->GetGeoTransform(t), CE_None);
    const double cell = std::hypot(t[1], t[4]);
    EXPECT_NEAR(t[1], cell * std::cos(az), 1e-9);
    EXPECT_NEAR(t[4], -cell * std::sin(az), 1e-9);
    EXPECT_NEAR(t[2], -cell * std::sin(az), 1e-9);
    EXPECT_NEAR(t[5], -cell * std::cos(az), 1e-9);

    // Both files say how they were made.
    for (GDALDataset* file : {gpkg.get(), tiff.get()}) {
      const char* options = file->GetMetadataItem("ZELVANE_OPTIONS");
      ASSERT_NE(options, nullptr);
      EXPECT_NE(std::string(options).find(std::string("--enc-origin ") + c.origin),
                std::string::npos)
          << options;
      EXPECT_NE(file->GetMetadataItem("ZELVANE_VERSION"), nullptr);
    }
  }
}

// Every GIS file says which GPS placement made it, and over what distance the heading was
// smoothed when it was metre-true.
TEST(ConverterGis, FilesRecordTheirPlacement) {
  const struct {
    std::vector<std::string> options;
    const char* placement;
    const char* window;  // null: no such item
  } cases[] = {
      {{}, "true", "1.500"},
      {{"--heading-window", "0"}, "true", "0.000"},
      {{"--geolocation", "true", "--heading-window", "2.25"}, "true", "2.250"},
      {{"--geolocation", "legacy"}, "legacy", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placement + std::string(" ") + (c.window ? c.window : "-"));
    TempDir dir;
    std::vector<std::string> args{"--variant",      "3c",     "--output-dir", dir / "out", "--gpkg",
                                  dir / "run.gpkg", "--grid", dir / "grids"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(kRun101.string());
    ASSERT_EQ(Convert(args, dir), 0) << ReadFile(dir / "stderr.txt");
    const Dataset gpkg = Open(dir.Path() / "run.gpkg", GDAL_OF_VECTOR);
    const Dataset tiff = Open(dir.Path() / "grids" / "GPS_HZ_run101.tif", GDAL_OF_RASTER);
    ASSERT_TRUE(gpkg);
    ASSERT_TRUE(tiff);
    for (GDALDataset* file : {gpkg.get(), tiff.get()}) {
      const char* placement = file->GetMetadataItem("ZELVANE_GPS_PLACEMENT");
      ASSERT_NE(placement, nullptr);
      EXPECT_STREQ(placement, c.placement);
      const char* window = file->GetMetadataItem("ZELVANE_HEADING_WINDOW_M");
      if (c.window == nullptr) {
        EXPECT_EQ(window, nullptr);
      } else {
        ASSERT_NE(window, nullptr);
        EXPECT_STREQ(window, c.window);
      }
    }
  }
}

// Every feature carries its reading's quality flags, whatever the options: sensor 1 reads
// 5, 0, 7, 0, 0 (a copy mends the first gap, the last two stay "0").
TEST(ConverterGis, FeaturesCarryTheirQualityFlagsUnderEveryOption) {
  const char* sensor1[] = {"5", "0", "7", "0", "0"};
  std::vector<std::string> lines;
  for (int i = 0; i < 5; ++i) {
    std::vector<std::string> readings(36, std::to_string(48000 + i));
    readings[0] = readings[1] = readings[2] = sensor1[i];
    lines.push_back(DataLineCells("5530." + std::to_string(1000 + 60 * i), "3712.0000",
                                  std::to_string(100 + i), readings));
  }
  lines.push_back(DataLine(ConverterVariant::ThreeComponent, "5531.0000", "3712.0000", "999", "7"));
  const std::string log =
      LogText(ConverterVariant::ThreeComponent, RunValuesLine("0", "2.5", "0"), lines);
  const struct {
    const char* label;
    std::vector<std::string> options;
  } cases[] = {
      {"no option", {}},
      {"levels", {"--level-signals"}},
      {"despiking", {"--despike"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteFile(dir.Path() / "gap.csv", log);
    std::vector<std::string> args{"--variant", "3c"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(),
                {"--output-dir", dir / "out", "--gpkg", dir / "run.gpkg", dir / "gap.csv"});
    ASSERT_EQ(Convert(args, dir), 0) << ReadFile(dir / "stderr.txt");
    const Dataset gpkg = Open(dir.Path() / "run.gpkg", GDAL_OF_VECTOR);
    ASSERT_TRUE(gpkg);
    for (const char* name : {"gps_readings", "enc_readings"}) {
      SCOPED_TRACE(name);
      OGRLayer* layer = gpkg->GetLayerByName(name);
      ASSERT_NE(layer, nullptr);
      std::map<int, GIntBig> quality;  // of sensor 1, by log row
      layer->ResetReading();
      for (auto& feature : layer)
        if (feature->GetFieldAsInteger("sensor") == 1)
          quality[feature->GetFieldAsInteger("log_row")] = feature->GetFieldAsInteger64("quality");
      EXPECT_EQ(quality, (std::map<int, GIntBig>{{3, 0}, {4, 2}, {5, 0}, {6, 8}, {7, 8}}));
    }
  }
}

// Each GeoTIFF names the gridder that drew it, and draws at the cell the user set or the
// default one (the log's sensors 0.25 m apart, its samples farther apart than a quarter of
// that: a quarter for both gridders).
TEST(ConverterGis, GeoTiffsRecordTheirGridder) {
  const struct {
    std::vector<std::string> options;
    const char* gridder;
    double cellM;
  } cases[] = {
      {{}, "surface", 0.0625},
      {{"--gridder", "surface", "--cell", "0.2"}, "surface", 0.2},
      {{"--gridder", "mean"}, "mean", 0.0625},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gridder);
    TempDir dir;
    std::vector<std::string> args{"--variant", "3c",     "--output-dir",
                                  dir / "out", "--grid", dir / "grids"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(kRun101.string());
    ASSERT_EQ(Convert(args, dir), 0) << ReadFile(dir / "stderr.txt");
    for (const char* name : {"GPS_HZ_run101.tif", "ENC_HX_run101.tif"}) {
      SCOPED_TRACE(name);
      const Dataset tiff = Open(dir.Path() / "grids" / name, GDAL_OF_RASTER);
      ASSERT_TRUE(tiff);
      const char* gridder = tiff->GetMetadataItem("ZELVANE_GRIDDER");
      ASSERT_NE(gridder, nullptr);
      EXPECT_STREQ(gridder, c.gridder);
      double transform[6] = {};
      ASSERT_EQ(tiff->GetGeoTransform(transform), CE_None);
      EXPECT_NEAR(transform[1], c.cellM, 1e-9);
    }
  }
}

// A folder run puts every log into the one layer per mode, and projects the combined tables.
TEST(ConverterGis, FolderRunHasAllLogsInOneLayer) {
  TempDir dir;
  std::vector<std::string> args = GoldenArgs("folder-3c", dir / "out");
  args.insert(args.end(), {"--gpkg", dir / "day.gpkg", "--utm"});
  ASSERT_EQ(Convert(args, dir), 0) << ReadFile(dir / "stderr.txt");
  const Dataset gpkg = Open(dir.Path() / "day.gpkg", GDAL_OF_VECTOR);
  ASSERT_TRUE(gpkg);
  // The readings of both modes; the coverage check's gaps only with --coverage-tol.
  EXPECT_EQ(gpkg->GetLayerCount(), 2);
  for (const char* layer : {"gps_readings", "enc_readings"}) {
    SCOPED_TRACE(layer);
    OGRLayer* readings = gpkg->GetLayerByName(layer);
    ASSERT_NE(readings, nullptr);
    EXPECT_EQ(Features(*readings, "log"),
              (std::set<std::string>{"run01.csv", "run02.csv", "run03.csv"}));
  }
  EXPECT_EQ(DataLines(dir.Path() / "out" / "UTM_GPS_HZ_day1.txt"),
            DataLines(dir.Path() / "out" / "GPS_HZ_day1.txt"));
  EXPECT_EQ(Lines(dir.Path() / "out" / "UTM_GPS_HZ_day1.txt")[0], "Easting,m;Northing,m;Hz,nT;");
}

// --verbose counts the projected files among the files a run wrote.
TEST(ConverterGis, VerboseCountsTheProjectedFiles) {
  const struct {
    const char* label;
    std::vector<std::string> options;  // {dir} is the scratch folder
    std::string line;                  // {dir} as well
    std::size_t files;                 // in the output folder
  } cases[] = {
      {"one log", {kRun101.string()}, kRun101.string() + ": wrote 6 files into {dir}/out", 6},
      {"one log projected",
       {"--utm", kRun101.string()},
       kRun101.string() + ": wrote 9 files into {dir}/out",
       9},
      {"folder run",
       {"--folder", "{dir}/day", "--combined", "day"},
       "zelvane-convert: folder run finished: 1 log went into 7 combined files in {dir}/out",
       7},
      {"folder run projected",
       {"--utm", "--folder", "{dir}/day", "--combined", "day"},
       "zelvane-convert: folder run finished: 1 log went into 10 combined files in {dir}/out",
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    fs::create_directories(dir.Path() / "day");
    fs::copy_file(kRun101, dir.Path() / "day" / "run101.csv");
    const auto withDir = [&](std::string text) {
      for (std::size_t p = text.find("{dir}"); p != std::string::npos; p = text.find("{dir}"))
        text.replace(p, 5, dir.Path().string());
      return text;
    };
    std::vector<std::string> args{"--variant", "3c", "--verbose", "--output-dir", dir / "out"};
    for (const std::string& option : c.options) args.push_back(withDir(option));
    ASSERT_EQ(Convert(args, dir), 0) << ReadFile(dir / "stderr.txt");
    EXPECT_EQ(ReadFile(dir / "stderr.txt"), withDir(c.line) + "\n");
    EXPECT_EQ(ListNames(dir.Path() / "out").size(), c.files);
  }
}

// The GPS layer stays in WGS 84 whatever places the encoder frame, and the encoder frame's CRS
// has one name in the GeoPackage and the GeoTIFFs of a run: a folder run's combined name.
TEST(ConverterGis, GpsLayerStaysWgs84AndTheEncoderFrameHasOneName) {
  const struct {
    const char* label;
    std::vector<std::string> options;  // {dir} is the scratch folder
    int encEpsg;                       // of the encoder layer and grid; 0: the frame's own CRS
    const char* grid;                  // the encoder GeoTIFF
    const char* frame;                 // the frame's CRS names it, when it is the frame's own
  } cases[] = {
      {"one log", {kRun101.string()}, 0, "ENC_HX_run101.tif", "run101.csv"},
      {"one log placed",
       {"--enc-origin", "500000,6000000,0", kRun101.string()},
       kRun101Epsg,
       "ENC_HX_run101.tif",
       nullptr},
      {"folder run",
       {"--folder", "{dir}/day", "--combined", "day1"},
       0,
       "ENC_HX_day1.tif",
       "day1.txt"},
      {"folder run placed",
       {"--folder", "{dir}/day", "--combined", "day1", "--enc-origin", "0,0,30"},
       kRun101Epsg,
       "ENC_HX_day1.tif",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    fs::create_directories(dir.Path() / "day");
    for (const char* name : {"run101.csv", "run102.csv"})
      fs::copy_file(kRun101, dir.Path() / "day" / name);
    std::vector<std::string> args{"--variant",      "3c",     "--output-dir", dir / "out", "--gpkg",
                                  dir / "run.gpkg", "--grid", dir / "grids"};
    for (std::string option : c.options) {
      for (std::size_t p = option.find("{dir}"); p != std::string::npos; p = option.find("{dir}"))
        option.replace(p, 5, dir.Path().string());
      args.push_back(option);
    }
    ASSERT_EQ(Convert(args, dir), 0) << ReadFile(dir / "stderr.txt");
    const Dataset gpkg = Open(dir.Path() / "run.gpkg", GDAL_OF_VECTOR);
    const Dataset tiff = Open(dir.Path() / "grids" / c.grid, GDAL_OF_RASTER);
    ASSERT_TRUE(gpkg);
    ASSERT_TRUE(tiff);
    OGRLayer* gps = gpkg->GetLayerByName("gps_readings");
    OGRLayer* enc = gpkg->GetLayerByName("enc_readings");
    ASSERT_NE(gps, nullptr);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(EpsgOf(gps->GetSpatialRef()), 4326);
    EXPECT_STREQ(gpkg->GetMetadataItem("GPS_CRS"), "EPSG:4326");
    EXPECT_EQ(EpsgOf(enc->GetSpatialRef()), c.encEpsg);
    EXPECT_EQ(EpsgOf(tiff->GetSpatialRef()), c.encEpsg);
    if (c.frame == nullptr) continue;
    ASSERT_NE(enc->GetSpatialRef(), nullptr);
    ASSERT_NE(tiff->GetSpatialRef(), nullptr);
    const std::string name = std::string("Zelvane encoder frame: ") + c.frame;
    EXPECT_EQ(enc->GetSpatialRef()->GetName(), name);
    EXPECT_EQ(tiff->GetSpatialRef()->GetName(), name);
    EXPECT_EQ(gpkg->GetMetadataItem("ENC_CRS"), name);
  }
}

// The example survey of 11 passes side by side, 3.6 m apart, 60 m long (twelve sensors 0.3 m
// apart), written into `folder`.
void GenerateSurvey(const fs::path& folder) {
  const std::string command = std::string("\"") + ZELVANE_GENERATE_LOGS + "\" --survey \"" +
                              folder.string() + "\" --variant 3c --seed 7 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

struct GapFeature {
  std::string mode;
  double areaM2 = 0, widthM = 0;
  double polygonM2 = 0;  // the area of the polygon itself
  double centreX = 0;    // of the polygon's envelope
  bool valid = false;
};

std::vector<GapFeature> GapsOf(OGRLayer& layer) {
  std::vector<GapFeature> gaps;
  layer.ResetReading();
  for (auto& feature : layer) {
    GapFeature gap;
    gap.mode = feature->GetFieldAsString("mode");
    gap.areaM2 = feature->GetFieldAsDouble("area_m2");
    gap.widthM = feature->GetFieldAsDouble("width_m");
    const OGRGeometry* geometry = feature->GetGeometryRef();
    if (geometry != nullptr && wkbFlatten(geometry->getGeometryType()) == wkbPolygon) {
      gap.polygonM2 = geometry->toPolygon()->get_Area();
      gap.valid = geometry->IsValid();
      OGREnvelope envelope;
      geometry->getEnvelope(&envelope);
      gap.centreX = (envelope.MinX + envelope.MaxX) / 2;
    }
    gaps.push_back(gap);
  }
  return gaps;
}

// The coverage check in the GeoPackage: the survey with its fourth pass deleted has one gap
// in each mode, the strip between the third and the fifth pass: their nearest tracks 3.9 m
// apart less 0.3 m covered beside each, 3.3 m wide and about 60 m long. The survey whole has
// none.
TEST(ConverterGis, CoverageGapsLayerHoldsADeletedPass) {
  TempDir dir;
  GenerateSurvey(dir / "survey");
  const struct {
    bool deleted;
    std::size_t gaps;
  } cases[] = {{false, 0}, {true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deleted ? "pass deleted" : "survey whole");
    if (c.deleted) fs::remove(dir.Path() / "survey" / "line_03.csv");
    const fs::path gpkgPath = dir.Path() / (c.deleted ? "deleted.gpkg" : "whole.gpkg");
    ASSERT_EQ(
        Convert({"--variant", "3c", "--folder", dir / "survey", "--combined", "day", "--output-dir",
                 dir / "out", "--gpkg", gpkgPath.string(), "--coverage-tol", "0.3"},
                dir),
        0)
        << ReadFile(dir / "stderr.txt");
    const Dataset gpkg = Open(gpkgPath, GDAL_OF_VECTOR);
    ASSERT_TRUE(gpkg);
    OGRLayer* gpsGaps = gpkg->GetLayerByName("coverage_gaps");
    OGRLayer* encGaps = gpkg->GetLayerByName("enc_coverage_gaps");
    ASSERT_NE(gpsGaps, nullptr);
    ASSERT_NE(encGaps, nullptr);
    // The GPS gaps in the run's UTM zone (37 north), in metres.
    EXPECT_EQ(EpsgOf(gpsGaps->GetSpatialRef()), 32637);
    for (OGRLayer* layer : {gpsGaps, encGaps}) {
      const std::vector<GapFeature> gaps = GapsOf(*layer);
      ASSERT_EQ(gaps.size(), c.gaps);
      for (const GapFeature& gap : gaps) {
        EXPECT_EQ(gap.mode, layer == gpsGaps ? "gps" : "enc");
        EXPECT_TRUE(gap.valid);
        EXPECT_NEAR(gap.widthM, 3.3, 0.15);
        EXPECT_NEAR(gap.areaM2, 3.3 * 60, 0.05 * 3.3 * 60);
        EXPECT_NEAR(gap.polygonM2, gap.areaM2, 1e-3);
        // Encoder frame: the fourth pass's sensors from 11.1 to 14.4 m across.
        if (layer == encGaps) {
          EXPECT_NEAR(gap.centreX, 12.75, 0.2);
        }
      }
    }
    // The status line names the gap.
    EXPECT_NE(ReadFile(dir / "stderr.txt").find(c.deleted ? "(1 gap 3.3 m wide)" : "encoder 9"),
              std::string::npos)
        << ReadFile(dir / "stderr.txt");
  }
}

// The report's coverage section: per mode the tolerance, the percentage of the outline covered
// and every gap, here the deleted fourth pass's strip (3.3 m wide, about 60 m long).
TEST(ConverterGis, ReportListsTheCoverageOfEachMode) {
  TempDir dir;
  GenerateSurvey(dir / "survey");
  fs::remove(dir.Path() / "survey" / "line_03.csv");
  ASSERT_EQ(Convert({"--variant", "3c", "--folder", dir / "survey", "--combined", "day",
                     "--output-dir", dir / "out", "--report", dir / "report.json"},
                    dir),
            0)
      << ReadFile(dir / "stderr.txt");
  // Without --coverage-tol nor --verbose the run stays silent.
  EXPECT_EQ(ReadFile(dir / "stderr.txt"), "");
  const nlohmann::json report = nlohmann::json::parse(ReadFile(dir / "report.json"));
  ASSERT_TRUE(report.contains("coverage"));
  for (const char* mode : {"gps", "enc"}) {
    SCOPED_TRACE(mode);
    const nlohmann::json& coverage = report["coverage"][mode];
    // The default tolerance: the cart's sensors 0.3 m apart.
    EXPECT_NEAR(coverage["tolerance_m"].get<double>(), 0.3, 1e-12);
    EXPECT_EQ(coverage["frame"], std::string(mode) == "gps" ? "EPSG:32637" : "encoder frame");
    ASSERT_EQ(coverage["gaps"].size(), 1u);
    const double gapM2 = coverage["gaps"][0]["area_m2"].get<double>();
    EXPECT_NEAR(coverage["gaps"][0]["width_m"].get<double>(), 3.3, 0.15);
    EXPECT_NEAR(gapM2, 3.3 * 60, 0.05 * 3.3 * 60);
    // 10 passes of 3.6 m side by side and the strip: the gap is a tenth of the outline.
    const double outlineM2 = coverage["outline_m2"].get<double>();
    EXPECT_NEAR(coverage["percent"].get<double>(),
                100.0 * coverage["covered_m2"].get<double>() / outlineM2, 1e-9);
    EXPECT_NEAR(coverage["percent"].get<double>(), 100.0 * (1 - gapM2 / outlineM2), 1.0);
    EXPECT_NEAR(outlineM2, 11 * 3.6 * 60.6, 0.03 * 11 * 3.6 * 60.6);
  }
}

TEST(ConverterGis, CoverageToleranceMustBeAPositiveNumber) {
  TempDir dir;
  for (const char* bad : {"0", "-1", "0x1p-1", "nan", "1,5"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Convert({"--variant", "3c", "--coverage-tol", bad, kRun101.string(), "--output-dir",
                       dir / "out"},
                      dir),
              1);
    EXPECT_NE(ReadFile(dir / "stderr.txt")
                  .find(std::string("--coverage-tol: coverage tolerance must be a positive "
                                    "number of metres, not ") +
                        bad),
              std::string::npos)
        << ReadFile(dir / "stderr.txt");
    EXPECT_FALSE(fs::exists(dir.Path() / "out"));
  }
}

// Refused options and outputs that cannot be written: the exit status, and no GIS file
// (nor a temporary one) left behind.
TEST(ConverterGis, BadInputExitStatuses) {
  const struct {
    const char* what;
    std::vector<std::string> options;  // {dir} is the scratch folder
    int status;
    fs::path log = kRun101;
  } cases[] = {
      {"origin of two numbers", {"--gpkg", "{dir}/a.gpkg", "--enc-origin", "1,2"}, 1},
      {"origin not a number", {"--grid", "{dir}/g", "--enc-origin", "1,2,east"}, 1},
      {"origin alone", {"--enc-origin", "1,2,3"}, 1},
      {"origin beyond any projected CRS",
       {"--gpkg", "{dir}/a.gpkg", "--enc-origin", "0,1e308,0"},
       1},
      {"origin easting beyond any projected CRS",
       {"--grid", "{dir}/g", "--enc-origin", "-2e8,0,0"},
       1},
      {"azimuth of many turns", {"--gpkg", "{dir}/a.gpkg", "--enc-origin", "0,0,1e300"}, 1},
      {"empty grid folder", {"--grid", ""}, 1},
      {"empty GeoPackage name", {"--gpkg", ""}, 1},
      {"geographic CRS", {"--grid", "{dir}/g", "--crs", "EPSG:4326"}, 1},
      {"unknown CRS", {"--gpkg", "{dir}/a.gpkg", "--crs", "EPSG:999999"}, 1},
      {"GeoPackage in a missing folder", {"--gpkg", "{dir}/missing/a.gpkg"}, 3},
      {"grid folder is a file", {"--grid", "{dir}/file"}, 3},
      {"grid too large for the user's cell", {"--grid", "{dir}/g", "--cell", "0.001"}, 3, kWideRun},
      {"cell finer than a millimetre", {"--grid", "{dir}/g", "--cell", "1e-300"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.Path() / "file", "not a folder");
    std::vector<std::string> args = {"--variant", "3c", "--output-dir", dir / "out"};
    for (std::string option : c.options) {
      for (std::size_t p = option.find("{dir}"); p != std::string::npos; p = option.find("{dir}"))
        option.replace(p, 5, dir.Path().string());
      args.push_back(option);
    }
    args.push_back(c.log.string());
    EXPECT_EQ(Convert(args, dir), c.status) << ReadFile(dir / "stderr.txt");
    EXPECT_FALSE(fs::exists(dir.Path() / "a.gpkg"));
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

// GIS targets follow the rule of every output: a link is written through to its final target
// (the link stays a link), and a target that is not a regular file is refused before anything
// is written.
TEST(ConverterGis, GisTargetsFollowLinksAndRefuseWhatIsNotARegularFile) {
  TempDir dir;
  fs::create_directories(dir.Path() / "store");
  fs::create_directories(dir.Path() / "grids");
  WriteFile(dir.Path() / "store" / "day.gpkg", "earlier");
  WriteFile(dir.Path() / "store" / "grid.tif", "earlier");
  fs::create_symlink(dir.Path() / "store" / "day.gpkg", dir.Path() / "day.gpkg");
  fs::create_symlink("../store/grid.tif", dir.Path() / "grids" / "GPS_HZ_run101.tif");
  ASSERT_EQ(Convert({"--variant", "3c", "--output-dir", dir / "out", "--gpkg", dir / "day.gpkg",
                     "--grid", dir / "grids", kRun101.string()},
                    dir),
            0)
      << ReadFile(dir / "stderr.txt");
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "day.gpkg"));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "grids" / "GPS_HZ_run101.tif"));
  EXPECT_EQ(ReadFile(dir.Path() / "store" / "day.gpkg").rfind("SQLite format 3", 0), 0u);
  const std::string tiff = ReadFile(dir.Path() / "store" / "grid.tif");
  EXPECT_TRUE(tiff.rfind(std::string("II*\0", 4), 0) == 0 || tiff.rfind("II+", 0) == 0);
  for (const char* folder : {"", "store", "grids"})
    for (const std::string& name : ListNames(dir.Path() / folder))
      EXPECT_EQ(name.find(".zelvane-"), std::string::npos) << name;

  const fs::path fifo = dir.Path() / "pipe.gpkg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(Convert({"--variant", "3c", "--output-dir", dir / "out2", "--gpkg", fifo.string(),
                     kRun101.string()},
                    dir),
            3);
  EXPECT_NE(ReadFile(dir / "stderr.txt")
                .find("zelvane-convert: cannot replace " + fifo.string() + ": not a regular file"),
            std::string::npos)
      << ReadFile(dir / "stderr.txt");
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_FALSE(fs::exists(dir.Path() / "out2" / "GPS_HZ_run101.txt"));
}

// The --grid folder is made when the grids are written: a run that fails before leaves none.
TEST(ConverterGis, TheGridFolderIsMadeOnlyWhenGridsAreWritten) {
  TempDir dir;
  WriteFile(dir.Path() / "bad.csv", "1\n2\n3\n4\n5\n");
  EXPECT_EQ(Convert({"--variant", "3c", "--output-dir", dir / "out", "--grid", dir / "g",
                     dir / "bad.csv"},
                    dir),
            2);
  EXPECT_FALSE(fs::exists(dir.Path() / "g"));
  EXPECT_EQ(Convert({"--variant", "3c", "--output-dir", dir / "out", "--grid", dir / "g/h",
                     kRun101.string()},
                    dir),
            0)
      << ReadFile(dir / "stderr.txt");
  EXPECT_TRUE(fs::exists(dir.Path() / "g" / "h" / "GPS_HZ_run101.tif"));
}

// A small file system of its own, filled by the run: mounted where root may (a tmpfs), else
// the test is skipped (the file size limit and the writer's injected failure stand in).
class SmallFileSystem {
 public:
  SmallFileSystem(const fs::path& where, const char* size) : where_(where) {
    fs::create_directories(where);
    const std::string options = std::string("size=") + size;
    mounted_ =
        ::geteuid() == 0 && ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount(where_.c_str());
  }
  bool Mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

// A disk that fills: the GeoPackage's failure names the disk (SQLite's first word, not the
// "malformed database" that follows it, nor GDAL's raw "ERROR 1:" lines), exit 3; a folder
// run leaves its earlier combined files as they were. Nothing of the run is left on the disk.
TEST(ConverterGis, AFullDiskIsNamedAndLeavesEarlierFilesAsTheyWere) {
  TempDir dir;
  SmallFileSystem disk(dir.Path() / "disk", "3m");
  if (!disk.Mounted()) GTEST_SKIP() << "no file system of its own can be mounted here";
  fs::create_directories(dir.Path() / "logs");
  WriteLargeLog(dir.Path() / "logs" / "big.csv", 60000);
  const fs::path gpkg = dir.Path() / "disk" / "run.gpkg";
  EXPECT_EQ(Convert({"--variant", "3c", "--output-dir", dir / "out", "--gpkg", gpkg.string(),
                     dir / "logs/big.csv"},
                    dir),
            3);
  const std::string err = ReadFile(dir / "stderr.txt");
  EXPECT_EQ(err, "zelvane-convert: " + gpkg.string() +
                     ": cannot write a reading: failed to execute insert : database or disk is "
                     "full\n");
  EXPECT_TRUE(ListNames(dir.Path() / "disk").empty());

  const std::vector<std::string> combined = {"ALL_day.txt",    "ENC_HX_day.txt", "ENC_HY_day.txt",
                                             "ENC_HZ_day.txt", "GPS_HX_day.txt", "GPS_HY_day.txt",
                                             "GPS_HZ_day.txt"};
  for (const std::string& name : combined) WriteFile(dir.Path() / "disk" / name, "earlier\r\n");
  EXPECT_EQ(Convert({"--variant", "3c", "--folder", dir / "logs", "--combined", "day",
                     "--output-dir", dir / "disk"},
                    dir),
            3);
  EXPECT_NE(ReadFile(dir / "stderr.txt").find("No space left on device"), std::string::npos)
      << ReadFile(dir / "stderr.txt");
  EXPECT_EQ(ListNames(dir.Path() / "disk"), combined);
  for (const std::string& name : combined)
    EXPECT_EQ(ReadFile(dir.Path() / "disk" / name), "earlier\r\n") << name;
}

// A file size limit fails SQLite's writes with a bare "disk I/O error": the message adds the
// system's reason, and the run ends as an output not written.
TEST(ConverterGis, AGeoPackageOverTheFileSizeLimitNamesTheSystemsReason) {
  const fs::path survey = fs::path(ZELVANE_TEST_DATA) / ".." / ".." / "examples" / "survey-3c";
  const struct {
    const char* what;
    long limit;  // bytes per file
  } cases[] = {
      {"while the readings go in", 1000L << 10},
      {"while the spatial index is written", 100L << 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path gpkg = dir.Path() / "run.gpkg";
    const RunResult r = RunConverter({"--variant", "3c", "--folder", survey.string(), "--combined",
                                      "day", "--output-dir", dir / "out", "--gpkg", gpkg.string()},
                                     dir.Path(), c.limit);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err.rfind("zelvane-convert: " + gpkg.string() + ": cannot write ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("disk I/O error (File too large)\n"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(gpkg));
  }
}

// A GeoPackage path that is an input log, however reached, would replace the log: refused
// before anything is read, and the log left as it was.
TEST(ConverterGis, GeoPackageOverAnInputLogIsRefused) {
  TempDir dir;
  fs::create_directories(dir.Path() / "day");
  const fs::path log = dir.Path() / "day" / "run101.csv";
  fs::copy_file(kRun101, log);
  fs::create_hard_link(log, dir.Path() / "linked.gpkg");
  fs::create_symlink(log, dir.Path() / "pointer.gpkg");
  const std::string logText = log.string(), day = (dir.Path() / "day").string();
  const struct {
    const char* what;
    std::string gpkg;
    std::vector<std::string> logs;  // the LOGs, or --folder and --combined
    std::string message;
  } cases[] = {
      {"the log itself",
       logText,
       {logText},
       "--gpkg: '" + logText + "' would overwrite the log '" + logText + "'"},
      {"a hard link to the log",
       dir / "linked.gpkg",
       {logText},
       "--gpkg: '" + dir / "linked.gpkg" + "' would overwrite the log '" + logText + "'"},
      {"a symbolic link to the log",
       dir / "pointer.gpkg",
       {logText},
       "--gpkg: '" + dir / "pointer.gpkg" + "' would overwrite the log '" + logText + "'"},
      {"a log of the folder run",
       dir / "linked.gpkg",
       {"--folder", day, "--combined", "survey"},
       "--gpkg: '" + dir / "linked.gpkg" + "' would overwrite the log '" + day + "/run101.csv'"},
  };
  const std::string logBytes = ReadFile(log);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--variant", "3c",     "--output-dir",
                                     dir / "out", "--gpkg", c.gpkg};
    args.insert(args.end(), c.logs.begin(), c.logs.end());
    EXPECT_EQ(Convert(args, dir), 1);
    const std::string err = ReadFile(dir / "stderr.txt");
    EXPECT_EQ(err.rfind("zelvane-convert: " + c.message + "\n\nUsage:\n", 0), 0u) << err;
    EXPECT_EQ(ReadFile(log), logBytes);
    EXPECT_FALSE(fs::exists(dir.Path() / "out"));
  }
}

}  // namespace
}  // namespace zelvane
