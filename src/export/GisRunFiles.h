#pragma once
// The GIS files of one conversion run, made the same way by the converter and by the window's
// export:
//   a GeoTIFF per point table (and per combined table of a folder run), named like the point
//   file with ".tif", from the survey grids of the run;
//   the GeoPackage of every placed reading of the run, one layer per mode.
// The projected CRS is the run's, fixed on its first log. The encoder frame stays a local
// engineering CRS unless an encoder origin places it in the projected CRS.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/EncoderFrameCrs.h"
#include "export/ExportMetadata.h"
#include "export/GeoPackageWriter.h"
#include "geo/SurveyGridRun.h"
#include "mapping/DerivedGrids.h"
#include "positioning/TrueGeolocation.h"

namespace zelvane {

struct GisFileSettings {
  std::optional<std::string> gridFolder;       // GeoTIFFs into this folder (already created)
  std::optional<std::string> geoPackage;       // the GeoPackage's path
  std::optional<EncoderOrigin> encoderOrigin;  // places the encoder frame in the projected CRS
  // The name of the encoder frame's CRS in the GeoPackage and in every GeoTIFF: a folder run's
  // combined name, which its combined grids carry. Unset: each log's own (the first log's in
  // the GeoPackage).
  std::optional<std::string> frameName;
  // The GeoPackage's GPS layer in the projected CRS instead of WGS 84 longitude and latitude
  // (the window's choice); an encoder origin moves the encoder layer only.
  bool projectGpsLayer = false;
  SurveyGridRunOptions grid;  // cell, blanking distance, projected CRS
  ExportMetadata metadata;    // how the run was made, stored in every file
  GridDeriver derive;         // grid files written beside each field's (--enhance)
};

// Something to tell the user about a file of the run. A refusal means a file was not
// written (an empty text: for a reason told before); anything else is a note that a quiet run
// leaves out.
struct GisMessage {
  std::string text;
  bool refusal = false;
};

// A placement consumer used from the two arrangement threads at once, one call at a time.
// Readings are handed on in batches under one lock: a lock per reading made the two threads
// wait on each other for a third of the run. Each thread feeds a consumer of its own, so the
// order of every mode's readings stays as placed.
class LockedConsumer : public PlacementConsumer {
 public:
  LockedConsumer(PlacementConsumer& target, std::mutex& mutex) : target_(target), mutex_(mutex) {
    batch_.reserve(kBatchSize);
  }
  void Begin(const PlacementStart& start) override;
  void Place(const PlacedReading& reading) override;
  void Finish(const ArrangeOutcome& outcome) override;

 private:
  static constexpr std::size_t kBatchSize = 4096;
  void HandOn();

  PlacementConsumer& target_;
  std::mutex& mutex_;
  std::vector<PlacedReading> batch_;
};

class GisRunFiles {
 public:
  // `sharedGrids`: grids that something else of the run feeds already (the map pictures), so
  // that the readings are gridded once; null: the grids are kept here.
  GisRunFiles(ConverterVariant variant, GisFileSettings settings, SurveyGridRun* sharedGrids);
  ~GisRunFiles();
  GisRunFiles(const GisRunFiles&) = delete;
  GisRunFiles& operator=(const GisRunFiles&) = delete;

  const GisFileSettings& Settings() const { return settings_; }

  // The grids to feed beside the other outputs (shared or own); null when no GeoTIFF is asked
  // for and nothing else grids the readings.
  SurveyGridRun* GridsToFeed();

  // Before a log is arranged: the first log fixes the CRS and opens the GeoPackage; every log
  // names the GeoPackage features that follow. Throws ExportError or CrsError.
  void LogLoaded(const SurveyTable& table, const LogHeader& header, const std::string& logName);

  // The run's projected CRS once the first log was seen; nullopt when it has none, and then
  // ProjectionError says why.
  std::optional<int> Epsg() const { return epsg_; }
  const std::string& ProjectionError() const { return grids_->ProjectionError(); }

  // The GeoPackage's consumer of one mode, safe from both arrangement threads; null when no
  // GeoPackage is asked for.
  PlacementConsumer* GeoPackageConsumer(ArrangeMode mode);
  // Features written so far into the layer of `mode` (0 without a GeoPackage).
  std::uint64_t GeoPackageFeatures(ArrangeMode mode) const;
  // GeoTIFFs written so far, derived grids included.
  std::size_t GridFilesWritten() const { return gridFilesWritten_; }

  // Writes the GeoTIFFs of what the grids hold, for the point-file name `currentLogName`, and
  // returns what the user should know, in order: the notes of the grids when they are the
  // run's own (shared grids tell theirs where they are drawn), then per grid what was refused
  // or left out. Throws ExportError when a file cannot be written.
  std::vector<GisMessage> WriteGrids(std::string_view currentLogName);

  // The gaps of a mode's coverage check into the GeoPackage (GeoPackageWriter::AddCoverageGaps);
  // nothing without one.
  void AddCoverageGaps(ArrangeMode mode, const CoverageResult& coverage,
                       std::optional<int> gpsEpsg);

  // The dig list of a mode into the GeoPackage (GeoPackageWriter::AddTargets); nothing
  // without one.
  void AddTargets(ArrangeMode mode, const std::vector<TargetRow>& targets,
                  std::optional<int> gpsEpsg);

  // Puts the GeoPackage in place (ExportError on failure); nothing without one.
  void CommitGeoPackage();

 private:
  void WriteGridsOfMode(ArrangeMode mode, std::string_view currentLogName,
                        std::vector<GisMessage>& messages);

  ConverterVariant variant_;
  GisFileSettings settings_;
  std::unique_ptr<SurveyGridRun> ownGrids_;
  SurveyGridRun* grids_;
  std::optional<int> epsg_;
  bool started_ = false;
  std::mutex geoPackageMutex_;
  std::unique_ptr<GeoPackageWriter> geoPackage_;
  std::unique_ptr<LockedConsumer> geoPackageGps_;
  std::unique_ptr<LockedConsumer> geoPackageEnc_;
  bool projectionErrorShown_ = false;
  std::size_t gridFilesWritten_ = 0;
};

// "GPS_HZ_run01.tif": the point file's name with ".tif".
std::string GridFileName(ConverterVariant variant, ArrangeMode mode, int table,
                         std::string_view currentLogName);

// The options of a run as metadata items of its GIS files: the variant, the options as the
// user gave them (`given`, words of a command line), the CRS choice, the encoder origin and
// which GPS placement gave the positions.
ExportMetadata RunMetadata(ConverterVariant variant, const std::vector<std::string>& given,
                           const GisFileSettings& settings,
                           const GeolocationOptions& geolocation = {});

}  // namespace zelvane
