#pragma once
// The converter's GIS files, beside the point files of a run:
//   --grid DIR   a GeoTIFF per point table (and per combined table of a folder run), named
//                like the point file with ".tif", from the same grids as the map pictures;
//   --gpkg FILE  the GeoPackage of every placed reading of the run, one layer per mode;
//   --utm        the GPS tables projected, as X;Y;value files (ProjectedPointFiles.h).
// The GeoTIFFs and the GeoPackage are made as the window's export makes them (GisRunFiles);
// the projected point files are the converter's own. Built only with the GIS file layer.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ProjectedPointFiles.h"
#include "export/GisRunFiles.h"

namespace zelvane {

struct GisSettings : GisFileSettings {
  bool projectedFiles = false;  // --utm
  bool quiet = false;
};

class GisOutputs {
 public:
  // `sharedGrids`: the grids of the map pictures, when they are drawn too, so that the readings
  // are gridded once; null: the grids are kept here.
  GisOutputs(ConverterVariant variant, GisSettings settings, SurveyGridRun* sharedGrids);
  ~GisOutputs();

  // The grids to feed beside the point files (shared or own); null when no GeoTIFF is asked for
  // and nothing else grids the readings.
  SurveyGridRun* GridsToFeed() { return files_.GridsToFeed(); }

  // Before a log is arranged: the first log fixes the CRS and opens the GeoPackage; every log
  // names the GeoPackage features that follow. Throws ExportError or CrsError.
  void LogLoaded(const SurveyTable& table, const LogHeader& header, const std::string& logName) {
    files_.LogLoaded(table, header, logName);
  }

  // --utm: opens the projected files of `currentLogName` in `folder` (after the first
  // LogLoaded); a run without a projection refuses them (ExportError).
  void StartProjectedFiles(const std::string& folder, std::string_view currentLogName);
  // Puts them in place, or, with `pending`, hands them over to be put in place with it.
  void CommitProjectedFiles(PendingFiles* pending = nullptr);
  // How many projected files the last CommitProjectedFiles put in place or handed over (0
  // when there were none), for the count of files a run wrote.
  std::size_t ProjectedFilesCommitted() const { return projectedFilesCommitted_; }

  // The GeoPackage and projected files of one mode; null when there are none.
  PlacementConsumer* Consumer(ArrangeMode mode);

  // Writes the GeoTIFFs of what the grids hold, for the point-file name `currentLogName`,
  // making the folder first when missing.
  // Notes and refusals go to `err`; returns kExitOk or kExitWriteFailed (a grid refused).
  // Throws ExportError when a file cannot be written.
  int WriteGrids(std::string_view currentLogName, std::ostream& err);

  // The gaps of a mode's coverage check into the GeoPackage, when there is one.
  void AddCoverageGaps(ArrangeMode mode, const CoverageResult& coverage,
                       std::optional<int> gpsEpsg) {
    files_.AddCoverageGaps(mode, coverage, gpsEpsg);
  }

  // The dig list of a mode into the GeoPackage, when there is one.
  void AddTargets(ArrangeMode mode, const std::vector<TargetRow>& targets,
                  std::optional<int> gpsEpsg) {
    files_.AddTargets(mode, targets, gpsEpsg);
  }

  // Puts the GeoPackage in place (ExportError on failure).
  void CommitGeoPackage() { files_.CommitGeoPackage(); }

 private:
  ConverterVariant variant_;
  bool projectedFiles_;
  bool quiet_;
  std::optional<std::string> gridFolder_;  // made when the first grids are written
  GisRunFiles files_;
  std::unique_ptr<ProjectedPointFiles> projected_;
  std::size_t projectedFilesCommitted_ = 0;
  std::unique_ptr<PlacementConsumer> gpsTee_;
};

}  // namespace zelvane
