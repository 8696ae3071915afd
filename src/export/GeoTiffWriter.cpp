/*
 * Writes a grid as a one-band float GeoTIFF through GDAL, under a temporary path that takes the
 * target's name only after the dataset has closed without a captured error. The writer checks the
 * size, creates the dataset, sets geotransform and CRS, then writes cells, statistics and
 * metadata. It flushes before building the overviews, because they are computed from the stored
 * cells. A GDAL step that fails a check throws ExportError, so the commit at the end is not
 * reached.
 */
#include "export/GeoTiffWriter.h"

#include <ogr_spatialref.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "export/ExportError.h"
#include "export/GdalHandles.h"
#include "export/GdalSession.h"
#include "export/StagedFile.h"

namespace zelvane {

namespace {

struct BandStatistics {
  double minimum = 0;
  double maximum = 0;
  double mean = 0;
  double stddev = 0;
  double validPercent = 0;
};

// Over the cells that hold a value; NaN cells are NoData. Two passes: the mean first, then
// the spread about it (no cancellation between large sums).
BandStatistics StatisticsOf(const std::vector<float>& cells) {
  BandStatistics stats;
  double sum = 0;
  std::size_t valid = 0;
  // Infinite starting bounds let the first valid cell replace both, whatever its sign.
  stats.minimum = std::numeric_limits<double>::infinity();
  stats.maximum = -std::numeric_limits<double>::infinity();
  for (float cell : cells) {
    if (std::isnan(cell)) continue;
    const double value = cell;
    sum += value;
    ++valid;
    if (value < stats.minimum) stats.minimum = value;
    if (value > stats.maximum) stats.maximum = value;
  }
  // With no valid cell the mean would divide by zero and the bounds would stay infinite, so all
  // five figures are returned as 0.
  if (valid == 0) return BandStatistics{};
  stats.mean = sum / static_cast<double>(valid);
  double squares = 0;
  for (float cell : cells) {
    if (std::isnan(cell)) continue;
    const double deviation = cell - stats.mean;
    squares += deviation * deviation;
  }
  // Divides by the count, not the count less one: cells 1, 3 and NaN give mean 2, deviation 1 and
  // about 66.7 percent valid.
  stats.stddev = std::sqrt(squares / static_cast<double>(valid));
  stats.validPercent = 100.0 * static_cast<double>(valid) / static_cast<double>(cells.size());
  return stats;
}

// The shortest text that reads back as the same double (to_chars), locale-free.
std::string NumberText(double value) {
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room
  // here.
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// The integer division rounds down: a side of 1000 gives factor 2 (500 cells) and stops at 4
// (250), while a side of 511 gives none (255).
std::vector<int> OverviewFactors(const Grid& grid) {
  std::vector<int> factors;
  const std::size_t side = std::max(grid.columns, grid.rows);
  for (std::size_t factor = 2; side / factor >= kSmallestOverviewSide; factor *= 2)
    factors.push_back(static_cast<int>(factor));
  return factors;
}

}  // namespace

std::array<double, 6> GridGeoTransform(const Grid& grid,
                                       const std::optional<EncoderOrigin>& placement) {
  // Unplaced, a west edge of 100, north edge of 50 and cell of 0.5 give {100, 0.5, 0, 50, 0,
  // -0.5}: the corner at column 2, row 4 lies at (101, 48).
  if (!placement) return {grid.westM, grid.cellM, 0, grid.NorthM(), 0, -grid.cellM};
  // The north-west corner and the two cell steps (east along a row, south down a column)
  // moved by the same rigid motion as the readings.
  const EncoderPlacement motion(*placement);
  const EastNorth corner = motion.Apply(grid.westM, grid.NorthM());
  const EastNorth east = motion.Apply(grid.westM + grid.cellM, grid.NorthM());
  const EastNorth south = motion.Apply(grid.westM, grid.NorthM() - grid.cellM);
  // Subtracting the moved corner cancels the shift and leaves the two rotated cell steps. Each row
  // holds origin, column step, row step, first for east and then for north.
  return {corner.east,  east.east - corner.east,   south.east - corner.east,
          corner.north, east.north - corner.north, south.north - corner.north};
}

void WriteGeoTiff(const std::string& path, const Grid& grid, const GeoTiffSettings& settings) {
  if (grid.Empty()) throw ExportError(path + ": the grid holds no cells");
  // GDAL takes the sizes as int, and RasterIO below reads columns times rows floats from the
  // buffer, so a shorter one would be read past its end.
  if (grid.columns > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      grid.rows > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      grid.mean.size() != grid.columns * grid.rows) {
    throw ExportError(path + ": the grid's size does not fit a GeoTIFF");
  }
  EnsureGdalRegistered();
  // Declared before the dataset, so when something throws the dataset closes first and the staged
  // file is dealt with afterwards.
  StagedFile staged(path);
  GdalErrorCapture capture;
  auto fail = [&](const char* what) -> void {
    throw ExportError(path + ": " + capture.Message(what));
  };
  // Statistics and overviews stay inside the file: no .aux.xml beside it.
  ScopedGdalConfig noSidecar("GDAL_PAM_ENABLED", "NO");
  ScopedGdalConfig internalOverviews("TIFF_USE_OVR", "NO");
  // Asks for the overviews with the same compression as the full grid. Predictor 3 is the
  // floating-point one and needs the band to stay a float type.
  ScopedGdalConfig overviewCompression("COMPRESS_OVERVIEW", "DEFLATE");
  ScopedGdalConfig overviewPredictor("PREDICTOR_OVERVIEW", "3");

  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (driver == nullptr) throw ExportError("GDAL was built without its GeoTIFF driver");
  // The compressed size is not known in advance, so IF_SAFER picks BigTIFF when the file might
  // pass the 4 GB limit of a classic TIFF.
  const char* options[] = {"TILED=YES", "COMPRESS=DEFLATE", "PREDICTOR=3", "BIGTIFF=IF_SAFER",
                           nullptr};
  {
    GdalDatasetPtr dataset(
        driver->Create(staged.TemporaryPath().c_str(), static_cast<int>(grid.columns),
                       static_cast<int>(grid.rows), 1, GDT_Float32, const_cast<char**>(options)));
    if (!dataset) fail("cannot create the GeoTIFF");

    // Row 0 is the north edge: the rows run southward.
    std::array<double, 6> transform = GridGeoTransform(grid, settings.placement);
    if (dataset->SetGeoTransform(transform.data()) != CE_None) fail("cannot set the geotransform");
    OGRSpatialReference srs;
    // An empty WKT leaves the file without a CRS; a text that does not parse is an error.
    if (!settings.crsWkt.empty()) {
      if (srs.importFromWkt(settings.crsWkt.c_str()) != OGRERR_NONE)
        fail("the CRS of the grid is not valid WKT");
      if (dataset->SetSpatialRef(&srs) != CE_None) fail("cannot set the CRS");
    }

    GDALRasterBand* band = dataset->GetRasterBand(1);
    band->SetNoDataValue(std::numeric_limits<double>::quiet_NaN());
    if (!settings.quantity.empty()) band->SetDescription(settings.quantity.c_str());
    // Buffer and raster have the same size, so nothing is resampled. The zero spacings mean packed
    // floats, row after row, and GF_Write only reads them, which is why const can be cast away.
    if (band->RasterIO(GF_Write, 0, 0, static_cast<int>(grid.columns), static_cast<int>(grid.rows),
                       const_cast<float*>(grid.mean.data()), static_cast<int>(grid.columns),
                       static_cast<int>(grid.rows), GDT_Float32, 0, 0, nullptr) != CE_None) {
      fail("cannot write the cells");
    }

    const BandStatistics stats = StatisticsOf(grid.mean);
    // GDAL looks up these item names itself, so a reader gets the statistics without scanning the
    // cells.
    band->SetMetadataItem("STATISTICS_MINIMUM", NumberText(stats.minimum).c_str());
    band->SetMetadataItem("STATISTICS_MAXIMUM", NumberText(stats.maximum).c_str());
    band->SetMetadataItem("STATISTICS_MEAN", NumberText(stats.mean).c_str());
    band->SetMetadataItem("STATISTICS_STDDEV", NumberText(stats.stddev).c_str());
    band->SetMetadataItem("STATISTICS_VALID_PERCENT", NumberText(stats.validPercent).c_str());

    dataset->SetMetadataItem(kVersionItem, ZELVANE_VERSION);
    dataset->SetMetadataItem("TIFFTAG_SOFTWARE", "Zelvane " ZELVANE_VERSION);
    // Set after the version items, so a run option of the same name would replace them.
    for (const auto& [name, value] : settings.metadata)
      dataset->SetMetadataItem(name.c_str(), value.c_str());

    // Pushes cached blocks out, so that a delayed write error shows here and not as an overview
    // failure.
    dataset->FlushCache(false);
    if (capture.Failed()) fail("cannot write the cells");
    const std::vector<int> factors = OverviewFactors(grid);
    if (!factors.empty()) {
      // A band count of 0 with a null list means all bands. AVERAGE leaves NoData cells out, so a
      // blanked cell does not blank its coarser neighbour.
      if (dataset->BuildOverviews("AVERAGE", static_cast<int>(factors.size()), factors.data(), 0,
                                  nullptr, nullptr, nullptr) != CE_None) {
        fail("cannot build the overviews");
      }
    }
    dataset->FlushCache(true);
    if (capture.Failed()) fail("cannot write the file");
  }  // closed here: the last bytes and the directory go out
  // Closing returns no status here, so an error in the last writes can be seen only through the
  // capture, which outlives the dataset.
  if (capture.Failed()) fail("cannot close the file");
  staged.Commit();
}

}  // namespace zelvane
