// GeoTIFF grids read back through GDAL: size, geotransform (row 0 north), CRS, NoData, values at
// known cells, tiling and compression, statistics and overviews inside the file, no sidecar, and
// nothing half-written in place of an earlier file when writing fails.

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ExportChild.h"
#include "TestFiles.h"
#include "export/EncoderFrameCrs.h"
#include "export/ExportError.h"
#include "export/GeoTiffWriter.h"
#include "geo/Projection.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 600 x 300 cells of 0.5 m in UTM 37N: a gentle west-east slope of 10 to 69.9 nT, one peak of
// 500 nT at column 123, row 45 (row 0 north), and a blanked block of 20 x 10 cells in the
// south-east corner.
Grid SlopeWithPeak() {
  Grid grid;
  grid.westM = 400000;
  grid.southM = 6150000;
  grid.cellM = 0.5;
  grid.columns = 600;
  grid.rows = 300;
  grid.mean.resize(grid.columns * grid.rows);
  grid.count.resize(grid.columns * grid.rows, 1);
  for (std::size_t row = 0; row < grid.rows; ++row)
    for (std::size_t column = 0; column < grid.columns; ++column)
      grid.mean[grid.Index(column, row)] = 10.0f + 0.1f * static_cast<float>(column);
  grid.mean[grid.Index(123, 45)] = 500;
  for (std::size_t row = 290; row < 300; ++row)
    for (std::size_t column = 580; column < 600; ++column)
      grid.mean[grid.Index(column, row)] = kNaN;
  return grid;
}

struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(GDALDataset::ToHandle(d)); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

Dataset OpenRaster(const std::string& path) {
  GDALAllRegister();
  // Read as a user would, sidecars allowed: a stray .aux.xml would show up in the listing.
  const char* drivers[] = {"GTiff", nullptr};
  return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers));
}

float ValueAt(GDALRasterBand& band, int column, int row) {
  float value = 0;
  EXPECT_EQ(band.RasterIO(GF_Read, column, row, 1, 1, &value, 1, 1, GDT_Float32, 0, 0, nullptr),
            CE_None);
  return value;
}

std::string ProjectedWkt(int epsg) { return Projection(epsg).Wkt(); }

TEST(GeoTiffWriter, WritesTheGridWithItsPlaceValuesAndNoData) {
  TempDir dir;
  const std::string path = dir / "GRID_HZ_run07.tif";
  WriteGeoTiff(path, SlopeWithPeak(), GeoTiffSettings{ProjectedWkt(32637), "Hz,nT", {}, {}});
  EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"GRID_HZ_run07.tif"});

  Dataset ds = OpenRaster(path);
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->GetRasterXSize(), 600);
  EXPECT_EQ(ds->GetRasterYSize(), 300);
  EXPECT_EQ(ds->GetRasterCount(), 1);
  double transform[6] = {};
  ASSERT_EQ(ds->GetGeoTransform(transform), CE_None);
  const double expected[6] = {400000, 0.5, 0, 6150150, 0, -0.5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(transform[i], expected[i]) << "coefficient " << i;
  const OGRSpatialReference* srs = ds->GetSpatialRef();
  ASSERT_NE(srs, nullptr);
  EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "32637");

  GDALRasterBand* band = ds->GetRasterBand(1);
  EXPECT_EQ(band->GetRasterDataType(), GDT_Float32);
  int hasNoData = 0;
  EXPECT_TRUE(std::isnan(band->GetNoDataValue(&hasNoData)));
  EXPECT_TRUE(hasNoData);
  EXPECT_STREQ(band->GetDescription(), "Hz,nT");

  const struct {
    int column, row;
    float value;  // NaN: blanked
  } cells[] = {
      {123, 45, 500.0f},               // the peak
      {122, 45, 10.0f + 0.1f * 122},   // its western neighbour
      {123, 46, 10.0f + 0.1f * 123},   // its southern neighbour
      {0, 0, 10.0f},                   // north-west corner
      {599, 0, 10.0f + 0.1f * 599},    // north-east corner
      {579, 299, 10.0f + 0.1f * 579},  // beside the blank block
      {580, 290, kNaN},                // the blank block's corners
      {599, 299, kNaN},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(::testing::Message() << "cell " << c.column << ", " << c.row);
    const float value = ValueAt(*band, c.column, c.row);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(value)) << value;
    } else {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(GeoTiffWriter, IsTiledCompressedWithStatisticsAndOverviewsInside) {
  TempDir dir;
  const std::string path = dir / "grid.tif";
  WriteGeoTiff(
      path, SlopeWithPeak(),
      GeoTiffSettings{ProjectedWkt(32637), "Hz,nT", {{"CELL_M", "0.5"}, {"VARIANT", "3c"}}, {}});
  EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"grid.tif"});

  Dataset ds = OpenRaster(path);
  ASSERT_TRUE(ds);
  EXPECT_STREQ(ds->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "DEFLATE");
  EXPECT_STREQ(ds->GetMetadataItem("PREDICTOR", "IMAGE_STRUCTURE"), "3");
  GDALRasterBand* band = ds->GetRasterBand(1);
  int blockX = 0, blockY = 0;
  band->GetBlockSize(&blockX, &blockY);
  EXPECT_EQ(blockX, 256);
  EXPECT_EQ(blockY, 256);
  // 600 cells across: one overview at half size; a quarter would pass below 256.
  ASSERT_EQ(band->GetOverviewCount(), 1);
  EXPECT_EQ(band->GetOverview(0)->GetXSize(), 300);
  EXPECT_EQ(band->GetOverview(0)->GetYSize(), 150);

  // Valid cells: all but the 200 blanked. Minimum 10, maximum the peak.
  const double valid = 600.0 * 300 - 200;
  double sum = 0, squares = 0;
  for (int column = 0; column < 600; ++column) {
    const int rows = column >= 580 ? 290 : 300;
    const double v = static_cast<double>(10.0f + 0.1f * static_cast<float>(column));
    const double count = column == 123 ? rows - 1 : rows;
    sum += v * count;
    squares += v * v * count;
  }
  sum += 500;
  squares += 500.0 * 500.0;
  const double mean = sum / valid;
  const double stddev = std::sqrt(squares / valid - mean * mean);
  const struct {
    const char* item;
    double value;
    double tolerance;
  } stats[] = {{"STATISTICS_MINIMUM", 10, 0},
               {"STATISTICS_MAXIMUM", 500, 0},
               {"STATISTICS_MEAN", mean, 1e-6},
               {"STATISTICS_STDDEV", stddev, 1e-6},
               {"STATISTICS_VALID_PERCENT", 100 * valid / (600.0 * 300), 1e-9}};
  for (const auto& s : stats) {
    SCOPED_TRACE(s.item);
    const char* text = band->GetMetadataItem(s.item);
    ASSERT_NE(text, nullptr);
    EXPECT_NEAR(std::stod(text), s.value, s.tolerance);
  }
  // GDAL's own reading of the statistics comes from the file, without computing.
  double minimum = 0, maximum = 0, gdalMean = 0, gdalStddev = 0;
  ASSERT_EQ(band->GetStatistics(FALSE, FALSE, &minimum, &maximum, &gdalMean, &gdalStddev), CE_None);
  EXPECT_EQ(minimum, 10);
  EXPECT_EQ(maximum, 500);

  const struct {
    const char* item;
    const char* value;
  } items[] = {{"ZELVANE_VERSION", ZELVANE_VERSION}, {"CELL_M", "0.5"}, {"VARIANT", "3c"}};
  for (const auto& i : items) {
    SCOPED_TRACE(i.item);
    const char* value = ds->GetMetadataItem(i.item);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, i.value);
  }
  EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"grid.tif"});
}

TEST(GeoTiffWriter, TheEncoderFrameKeepsItsLocalCrs) {
  TempDir dir;
  const std::string path = dir / "GRID_ENC_HZ_run07.tif";
  Grid grid = SlopeWithPeak();
  grid.westM = -1.5;
  grid.southM = 2;
  WriteGeoTiff(path, grid, GeoTiffSettings{EncoderFrameCrsWkt("run07.csv"), "Hz,nT", {}, {}});
  Dataset ds = OpenRaster(path);
  ASSERT_TRUE(ds);
  double transform[6] = {};
  ASSERT_EQ(ds->GetGeoTransform(transform), CE_None);
  EXPECT_EQ(transform[0], -1.5);
  EXPECT_EQ(transform[3], 152);
  const OGRSpatialReference* srs = ds->GetSpatialRef();
  ASSERT_NE(srs, nullptr);
  EXPECT_TRUE(srs->IsLocal());
  EXPECT_FALSE(srs->IsGeographic());
  EXPECT_EQ(srs->GetLinearUnits(nullptr), 1.0);
}

TEST(GeoTiffWriter, RefusesAnEmptyGrid) {
  TempDir dir;
  EXPECT_THROW(WriteGeoTiff(dir / "empty.tif", Grid{}, GeoTiffSettings{}), ExportError);
  EXPECT_TRUE(ListNames(dir.Path()).empty());
}

TEST(GeoTiffWriter, AFailedWriteLeavesTheEarlierFileAndNoTemporaryFile) {
  const std::string earlier = "earlier good file\n";
  const struct {
    const char* label;
    bool needsPermissions;  // a read-only folder does not stop the superuser
    bool makeTargetAFolder;
  } cases[] = {{"read-only folder", true, false}, {"target is a folder", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsPermissions && ::geteuid() == 0) continue;
    TempDir dir;
    const std::string target = dir / "out/grid.tif";
    if (c.makeTargetAFolder) {
      WriteFile(fs::path(target) / "inside.txt", earlier);
    } else {
      WriteFile(target, earlier);
      ::chmod((dir / "out").c_str(), 0555);
    }
    EXPECT_THROW(
        WriteGeoTiff(target, SlopeWithPeak(), GeoTiffSettings{ProjectedWkt(32637), "", {}, {}}),
        ExportError);
    ::chmod((dir / "out").c_str(), 0755);
    if (!c.makeTargetAFolder) {
      EXPECT_EQ(ReadFile(target), earlier);
    }
    EXPECT_EQ(ListNames(dir.Path() / "out"), std::vector<std::string>{"grid.tif"});
  }
}

TEST(GeoTiffWriter, AFullDiskLeavesTheEarlierFileAndNoTemporaryFile) {
  const std::string earlier = "earlier good file\n";
  TempDir dir;
  const std::string target = dir / "grid.tif";
  WriteFile(target, earlier);
  // Noise compresses badly: far more than the limit of 64 kB.
  Grid grid = SlopeWithPeak();
  unsigned state = 12345;
  for (float& cell : grid.mean) {
    state = state * 1103515245u + 12345u;
    cell = static_cast<float>(state >> 8) / 65536.0f;
  }
  const std::string wkt = ProjectedWkt(32637);
  const ChildEnd end = RunUnderFileSizeLimit(64 * 1024, [&] {
    WriteGeoTiff(target, grid, GeoTiffSettings{wkt, "", {}, {}});
  });
  EXPECT_EQ(end, ChildEnd::ExportFailed);
  EXPECT_EQ(ReadFile(target), earlier);
  EXPECT_EQ(ListNames(dir.Path()), std::vector<std::string>{"grid.tif"});

  // Without the limit the same grid replaces the earlier file.
  WriteGeoTiff(target, grid, GeoTiffSettings{wkt, "", {}, {}});
  Dataset ds = OpenRaster(target);
  ASSERT_TRUE(ds);
  EXPECT_EQ(ValueAt(*ds->GetRasterBand(1), 7, 3), grid.MeanAt(7, 3));
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// An encoder grid placed by a shift and a rotation: the geotransform moves the north-west
// corner and both cell steps as the readings move.
TEST(GeoTiffWriter, PlacedEncoderGridGetsARotatedGeoTransform) {
  Grid grid;
  grid.westM = 10;
  grid.southM = 20;
  grid.cellM = 2;
  grid.columns = 3;
  grid.rows = 4;  // north edge at 28 m
  const struct {
    const char* what;
    std::optional<EncoderOrigin> placement;
    std::array<double, 6> expected;
  } cases[] = {
      {"own frame", std::nullopt, {10, 2, 0, 28, 0, -2}},
      {"shifted", EncoderOrigin{1000, 5000, 0}, {1010, 2, 0, 5028, 0, -2}},
      {"+Y east", EncoderOrigin{1000, 5000, 90}, {1028, 0, -2, 4990, -2, 0}},
      {"+Y south", EncoderOrigin{0, 0, 180}, {-10, -2, 0, -28, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::array<double, 6> t = GridGeoTransform(grid, c.placement);
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.expected[i], 1e-9) << i;
  }
}

}  // namespace
}  // namespace zelvane
