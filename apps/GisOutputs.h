#pragma once
// The converter's GIS files, beside the point files of a run:
//   --grid DIR   a GeoTIFF per point table (and per combined table of a folder run), named
//                like the point file with ".tif", from the same grids as the map pictures;
//   --gpkg FILE  the GeoPackage of every placed reading of the run, one layer per mode;
//   --utm        the GPS tables projected, as X;Y;value files (ProjectedPointFiles.h).
// The projected CRS is the run's, fixed on its first log. The encoder frame stays a local
// engineering CRS unless an encoder origin places it in the projected CRS.
// Built only with the GIS file layer.

#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ProjectedPointFiles.h"
#include "export/EncoderFrameCrs.h"
#include "export/ExportMetadata.h"
#include "export/GeoPackageWriter.h"
#include "geo/SurveyGridRun.h"

namespace zelvane {

struct GisSettings {
  std::optional<std::string> gridFolder;       // --grid (already created)
  std::optional<std::string> geoPackage;       // --gpkg
  bool projectedFiles = false;                 // --utm
  std::optional<EncoderOrigin> encoderOrigin;  // --enc-origin
  SurveyGridRunOptions grid;                   // --cell, --blank, --crs
  ExportMetadata metadata;                     // the options of the run, stored in every file
  bool quiet = false;
};

// A placement consumer used from the two arrangement threads at once, one call at a time.
class LockedConsumer : public PlacementConsumer {
 public:
  LockedConsumer(PlacementConsumer& target, std::mutex& mutex) : target_(target), mutex_(mutex) {}
  void Begin(const PlacementStart& start) override;
  void Place(const PlacedReading& reading) override;
  void Finish(const ArrangeOutcome& outcome) override;

 private:
  PlacementConsumer& target_;
  std::mutex& mutex_;
};

class GisOutputs {
 public:
  // `sharedGrids`: the grids of the map pictures, when they are drawn too, so that the readings
  // are gridded once; null: the grids are kept here.
  GisOutputs(ConverterVariant variant, GisSettings settings, SurveyGridRun* sharedGrids);
  ~GisOutputs();

  // The grids to feed beside the point files (shared or own); null when no GeoTIFF is asked for
  // and nothing else grids the readings.
  SurveyGridRun* GridsToFeed();

  // Before a log is arranged: the first log fixes the CRS and opens the GeoPackage; every log
  // names the GeoPackage features that follow. Throws ExportError or CrsError.
  void LogLoaded(const SurveyTable& table, const LogHeader& header, const std::string& logName);

  // --utm: opens the projected files of `currentLogName` in `folder` (after the first
  // LogLoaded); a run without a projection refuses them (ExportError).
  void StartProjectedFiles(const std::string& folder, std::string_view currentLogName);
  void CommitProjectedFiles();

  // The GeoPackage and projected files of one mode; null when there are none.
  PlacementConsumer* Consumer(ArrangeMode mode);

  // Writes the GeoTIFFs of what the grids hold, for the point-file name `currentLogName`.
  // Notes and refusals go to `err`; returns kExitOk or kExitWriteFailed (a grid refused).
  // Throws ExportError when a file cannot be written.
  int WriteGrids(std::string_view currentLogName, std::ostream& err);

  // Puts the GeoPackage in place (ExportError on failure).
  void CommitGeoPackage();

 private:
  int WriteGridsOfMode(ArrangeMode mode, std::string_view currentLogName, std::ostream& err);

  ConverterVariant variant_;
  GisSettings settings_;
  std::unique_ptr<SurveyGridRun> ownGrids_;
  SurveyGridRun* grids_;
  std::optional<int> epsg_;  // the run's projected CRS, once the first log was seen
  bool started_ = false;
  std::mutex geoPackageMutex_;
  std::unique_ptr<GeoPackageWriter> geoPackage_;
  std::unique_ptr<LockedConsumer> geoPackageGps_;
  std::unique_ptr<LockedConsumer> geoPackageEnc_;
  std::unique_ptr<ProjectedPointFiles> projected_;
  std::unique_ptr<PlacementConsumer> gpsTee_;
  bool projectionErrorShown_ = false;
};

// The options of a run as metadata items of its GIS files.
ExportMetadata RunMetadata(ConverterVariant variant, const std::vector<std::string>& given,
                           const GisSettings& settings);

}  // namespace zelvane
