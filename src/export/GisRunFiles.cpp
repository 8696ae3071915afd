/*
 * Carries a run's readings and grids into its GeoPackage and GeoTIFFs. The first log fixes the CRS
 * and opens the GeoPackage if one is asked for; the two arrangements then feed it through one
 * batching consumer per mode, both sharing a mutex. The grids are either shared with another user
 * or owned here, and WriteGrids finishes them mode by mode and writes a file per table, plus
 * derived ones. Coverage gaps and targets must be added before CommitGeoPackage, which comes last.
 */
#include "export/GisRunFiles.h"

#include "export/ExportError.h"
#include "export/GeoTiffWriter.h"
#include "export/MillimetreText.h"
#include "mapping/FinishGrid.h"
#include "mapping/GridError.h"
#include "output/PointFileFormat.h"
#include "survey/PathNames.h"

namespace zelvane {

namespace {

std::string MillimetresText(double metres) {
  std::string text;
  AppendMetres(text, metres);
  return text;
}

}  // namespace

std::string GridFileName(ConverterVariant variant, ArrangeMode mode, int table,
                         std::string_view currentLogName) {
  std::string name = PointFileName(variant, mode, table, currentLogName);
  // The last four characters are replaced without a look at them, so the point file's name must
  // end in a four-character extension.
  name.replace(name.size() - 4, 4, ".tif");  // the point file's ".txt"
  return name;
}

void LockedConsumer::Begin(const PlacementStart& start) {
  // Needs no lock, since the batch belongs to the one thread feeding this consumer; the mutex
  // guards only the shared target. Clearing drops readings left by an arrangement that never
  // reached Finish.
  batch_.clear();
  std::lock_guard lock(mutex_);
  target_.Begin(start);
}
void LockedConsumer::Place(const PlacedReading& reading) {
  batch_.push_back(reading);
  // The lock is taken once per full batch: 10000 readings make two batches of 4096 here and leave
  // 1808 for Finish.
  if (batch_.size() == kBatchSize) HandOn();
}
void LockedConsumer::Finish(const ArrangeOutcome& outcome) {
  // Must come before the lock below: HandOn takes the same mutex, which is not recursive, so
  // calling it with the lock held would deadlock. The other mode's calls may fall between the two
  // locks.
  HandOn();
  std::lock_guard lock(mutex_);
  target_.Finish(outcome);
}
void LockedConsumer::HandOn() {
  std::lock_guard lock(mutex_);
  // Cleared first: a write failure thrown by the target leaves no reading to hand on twice.
  std::vector<PlacedReading> batch;
  batch.swap(batch_);
  // The swap left this vector without capacity, so the room for a full batch is reserved again.
  batch_.reserve(kBatchSize);
  for (const PlacedReading& reading : batch) target_.Place(reading);
}

ExportMetadata RunMetadata(ConverterVariant variant, const std::vector<std::string>& given,
                           const GisFileSettings& settings, const GeolocationOptions& geolocation) {
  std::string commandLine;
  // Words are joined by single spaces, with none before the first and no quoting added.
  for (const std::string& word : given) commandLine += (commandLine.empty() ? "" : " ") + word;
  ExportMetadata items{
      {"ZELVANE_VARIANT", variant == ConverterVariant::Gradiometer ? "gradiometer" : "3c"},
      {"ZELVANE_OPTIONS", commandLine},
      {"ZELVANE_CRS", settings.grid.crs.Text()},
      {"ZELVANE_GPS_PLACEMENT", GeolocationName(geolocation.choice != GeolocationChoice::Legacy)},
  };
  // Stored only when it applies, so a file without this item was made with the legacy placement.
  if (geolocation.choice != GeolocationChoice::Legacy)
    items.emplace_back("ZELVANE_HEADING_WINDOW_M", MillimetresText(geolocation.headingWindow));
  if (settings.encoderOrigin)
    items.emplace_back("ZELVANE_ENCODER_ORIGIN",
                       MillimetresText(settings.encoderOrigin->eastM) + "," +
                           MillimetresText(settings.encoderOrigin->northM) + "," +
                           std::to_string(settings.encoderOrigin->azimuthDeg));
  return items;
}

GisRunFiles::GisRunFiles(ConverterVariant variant, GisFileSettings settings,
                         SurveyGridRun* sharedGrids)
    : variant_(variant), settings_(std::move(settings)), grids_(sharedGrids) {
  // Own grids exist only when none are shared, and GridsToFeed and WriteGrids tell the two cases
  // apart by that. The options come from settings_ because the parameter has been moved from.
  if (grids_ == nullptr) {
    ownGrids_ = std::make_unique<SurveyGridRun>(variant, settings_.grid);
    grids_ = ownGrids_.get();
  }
}

GisRunFiles::~GisRunFiles() = default;

SurveyGridRun* GisRunFiles::GridsToFeed() {
  // Shared grids are returned even without a GeoTIFF folder. Own grids without a folder give null,
  // though they still see each log, because the CRS comes from them.
  return settings_.gridFolder || !ownGrids_ ? grids_ : nullptr;
}

void GisRunFiles::LogLoaded(const SurveyTable& table, const LogHeader& header,
                            const std::string& logName) {
  // Comes first because the EPSG code and the projection error read below are those of the grids.
  grids_->LogLoaded(table, header);
  if (!started_) {
    // Set before anything below can throw, so a later log does not try to open the GeoPackage
    // again.
    started_ = true;
    epsg_ = grids_->Epsg();
    if (settings_.geoPackage) {
      GeoPackageSettings gpkg;
      gpkg.surveyName = settings_.frameName.value_or(logName);
      gpkg.metadata = settings_.metadata;
      // A missing projected CRS is an error only when a layer has to lie in it; otherwise the
      // GeoPackage is written without one.
      if (settings_.encoderOrigin || settings_.projectGpsLayer) {
        if (!epsg_)
          throw ExportError(*settings_.geoPackage + ": no projected CRS to place the " +
                            (settings_.encoderOrigin ? "encoder frame" : "GPS layer") +
                            " in: " + grids_->ProjectionError());
        gpkg.projectedEpsg = epsg_;
        gpkg.projectGpsLayer = settings_.projectGpsLayer;
        gpkg.encoderOrigin = settings_.encoderOrigin;
      }
      geoPackage_ = std::make_unique<GeoPackageWriter>(*settings_.geoPackage, std::move(gpkg));
      // Both consumers wrap the same writer and must share this mutex, or the two threads could
      // enter the writer together.
      geoPackageGps_ = std::make_unique<LockedConsumer>(*geoPackage_, geoPackageMutex_);
      geoPackageEnc_ = std::make_unique<LockedConsumer>(*geoPackage_, geoPackageMutex_);
    }
  }
  // Takes no lock and applies to the readings that follow, so both modes must have finished the
  // previous log: readings still batched would be handed on under the new name.
  if (geoPackage_) geoPackage_->SetLog(logName, header.ProfileNumber);
}

PlacementConsumer* GisRunFiles::GeoPackageConsumer(ArrangeMode mode) {
  // Null also before the first log is loaded, since the consumers are made there.
  return mode == ArrangeMode::Gps ? geoPackageGps_.get() : geoPackageEnc_.get();
}

std::uint64_t GisRunFiles::GeoPackageFeatures(ArrangeMode mode) const {
  // Readings still waiting in a batch are not counted, so the figure can lag by up to 4095 until
  // Finish.
  return geoPackage_ ? geoPackage_->Features(mode) : 0;
}

std::vector<GisMessage> GisRunFiles::WriteGrids(std::string_view currentLogName) {
  std::vector<GisMessage> messages;
  if (!settings_.gridFolder || !grids_->Started()) return messages;
  if (ownGrids_)
    for (std::string& note : grids_->TakeNotes()) messages.push_back({std::move(note), false});
  WriteGridsOfMode(ArrangeMode::Gps, currentLogName, messages);
  WriteGridsOfMode(ArrangeMode::Enc, currentLogName, messages);
  return messages;
}

void GisRunFiles::WriteGridsOfMode(ArrangeMode mode, std::string_view currentLogName,
                                   std::vector<GisMessage>& messages) {
  GeoTiffSettings tiff;
  tiff.metadata = settings_.metadata;
  // GPS grids and encoder grids with an origin need the projected CRS; an encoder grid without one
  // gets its local frame and can be written even when the run has no CRS.
  if (mode == ArrangeMode::Gps || settings_.encoderOrigin) {
    if (!epsg_) {
      // Told once a run; every later call is refused as well.
      messages.push_back({projectionErrorShown_
                              ? std::string()
                              : std::string("no ") +
                                    (mode == ArrangeMode::Gps ? "GPS" : "encoder") +
                                    " grids: " + grids_->ProjectionError(),
                          true});
      // The flag is shared by both modes: with an encoder origin and no CRS, the GPS call gives
      // the reason and the encoder call adds a refusal with empty text.
      projectionErrorShown_ = true;
      return;
    }
    tiff.crsWkt = Projection(*epsg_).Wkt();
    // GPS grids already lie in projected metres, so only the encoder grid carries the shift and
    // rotation.
    if (mode == ArrangeMode::Enc) tiff.placement = settings_.encoderOrigin;
  } else {
    tiff.crsWkt = EncoderFrameCrsWkt(settings_.frameName.value_or(std::string(currentLogName)));
  }
  const SurveyGridConsumer& consumer = grids_->Grids(mode);
  const std::vector<SurveyGrid>& tables = consumer.Grids();
  std::vector<Grid> finished;
  std::string refusal;
  try {
    // All tables of the mode are finished in one call, so one GridTooLarge refuses them all and
    // leaves `finished` empty. The loop must therefore test the refusal before it indexes.
    finished = FinishGrids(tables, kGridCellBudget, consumer.Centroids());
  } catch (const GridTooLarge& e) {
    refusal = e.what();
  }
  for (int t = 0; t < static_cast<int>(tables.size()); ++t) {
    const std::string name = GridFileName(variant_, mode, t, currentLogName);
    if (!refusal.empty()) {
      messages.push_back({name + " not written: " + refusal, true});
      continue;
    }
    Grid& grid = finished[static_cast<std::size_t>(t)];
    if (grid.Empty()) {
      messages.push_back({name + " not written: no readings to grid", false});
      continue;
    }
    for (const std::string& note : grid.notes) messages.push_back({name + ": " + note, false});
    tiff.quantity = std::string(QuantityCaption(variant_, t));
    // A fresh copy per table, or the gridder items of earlier tables would pile up in later files.
    GeoTiffSettings tableTiff = tiff;
    tableTiff.metadata.emplace_back("ZELVANE_GRIDDER", GridderName(grid.gridder));
    WriteGeoTiff(JoinPath(*settings_.gridFolder, name), grid, tableTiff);
    ++gridFilesWritten_;
    // Runs while the grid still holds its cells, before it is released below. Derived files copy
    // the table's settings, so they keep its CRS, placement and gridder.
    if (settings_.derive)
      for (DerivedGrid& derived : settings_.derive(grid, tiff.quantity)) {
        GeoTiffSettings derivedTiff = tableTiff;
        derivedTiff.quantity = derived.caption;
        std::string derivedName = name;
        // A suffix "_x" turns "GPS_HZ_run01.tif" into "GPS_HZ_run01_x.tif".
        derivedName.insert(derivedName.size() - 4, derived.suffix);  // before ".tif"
        WriteGeoTiff(JoinPath(*settings_.gridFolder, derivedName), derived.grid, derivedTiff);
        ++gridFilesWritten_;
      }
    grid = Grid();  // written: its memory goes back before the next one is
  }
}

void GisRunFiles::AddCoverageGaps(ArrangeMode mode, const CoverageResult& coverage,
                                  std::optional<int> gpsEpsg) {
  if (geoPackage_) geoPackage_->AddCoverageGaps(mode, coverage, gpsEpsg);
}

void GisRunFiles::AddTargets(ArrangeMode mode, const std::vector<TargetRow>& targets,
                             std::optional<int> gpsEpsg) {
  if (geoPackage_) geoPackage_->AddTargets(mode, targets, gpsEpsg);
}

void GisRunFiles::CommitGeoPackage() {
  // Does not drain the consumers' batches, so Finish must have run for both modes first.
  if (geoPackage_) geoPackage_->Commit();
}

}  // namespace zelvane
