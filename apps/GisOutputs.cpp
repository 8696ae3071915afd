#include "GisOutputs.h"

#include <ostream>

#include "ConverterExitStatus.h"
#include "export/ExportError.h"
#include "export/GeoTiffWriter.h"
#include "mapping/FinishGrid.h"
#include "mapping/GridError.h"
#include "output/PointFileFormat.h"
#include "positioning/PlacementTee.h"
#include "survey/PathNames.h"

namespace zelvane {

namespace {

std::string GridFileName(ConverterVariant variant, ArrangeMode mode, int table,
                         std::string_view currentLogName) {
  std::string name = PointFileName(variant, mode, table, currentLogName);
  name.replace(name.size() - 4, 4, ".tif");  // the point file's ".txt"
  return name;
}

std::string MetresText(double metres) {
  std::string text;
  AppendMetres(text, metres);
  return text;
}

}  // namespace

void LockedConsumer::Begin(const PlacementStart& start) {
  std::lock_guard lock(mutex_);
  target_.Begin(start);
}
void LockedConsumer::Place(const PlacedReading& reading) {
  std::lock_guard lock(mutex_);
  target_.Place(reading);
}
void LockedConsumer::Finish(const ArrangeOutcome& outcome) {
  std::lock_guard lock(mutex_);
  target_.Finish(outcome);
}

ExportMetadata RunMetadata(ConverterVariant variant, const std::vector<std::string>& given,
                           const GisSettings& settings) {
  std::string commandLine;
  for (const std::string& word : given) commandLine += (commandLine.empty() ? "" : " ") + word;
  ExportMetadata items{
      {"ZELVANE_VARIANT", variant == ConverterVariant::Gradiometer ? "gradiometer" : "3c"},
      {"ZELVANE_OPTIONS", commandLine},
      {"ZELVANE_CRS", settings.grid.crs.Text()},
  };
  if (settings.encoderOrigin)
    items.emplace_back("ZELVANE_ENCODER_ORIGIN",
                       MetresText(settings.encoderOrigin->eastM) + "," +
                           MetresText(settings.encoderOrigin->northM) + "," +
                           std::to_string(settings.encoderOrigin->azimuthDeg));
  return items;
}

GisOutputs::GisOutputs(ConverterVariant variant, GisSettings settings, SurveyGridRun* sharedGrids)
    : variant_(variant), settings_(std::move(settings)), grids_(sharedGrids) {
  if (grids_ == nullptr) {
    ownGrids_ = std::make_unique<SurveyGridRun>(variant, settings_.grid);
    grids_ = ownGrids_.get();
  }
}

GisOutputs::~GisOutputs() = default;

SurveyGridRun* GisOutputs::GridsToFeed() {
  return settings_.gridFolder || !ownGrids_ ? grids_ : nullptr;
}

void GisOutputs::LogLoaded(const SurveyTable& table, const LogHeader& header,
                           const std::string& logName) {
  grids_->LogLoaded(table, header);
  if (!started_) {
    started_ = true;
    epsg_ = grids_->Epsg();
    if (settings_.geoPackage) {
      GeoPackageSettings gpkg;
      gpkg.surveyName = logName;
      gpkg.metadata = settings_.metadata;
      if (settings_.encoderOrigin) {
        if (!epsg_)
          throw ExportError(
              *settings_.geoPackage +
              ": no projected CRS to place the encoder frame in: " + grids_->ProjectionError());
        gpkg.projectedEpsg = epsg_;
        gpkg.encoderOrigin = settings_.encoderOrigin;
      }
      geoPackage_ = std::make_unique<GeoPackageWriter>(*settings_.geoPackage, std::move(gpkg));
      geoPackageGps_ = std::make_unique<LockedConsumer>(*geoPackage_, geoPackageMutex_);
      geoPackageEnc_ = std::make_unique<LockedConsumer>(*geoPackage_, geoPackageMutex_);
    }
  }
  if (geoPackage_) geoPackage_->SetLog(logName, header.ProfileNumber);
}

void GisOutputs::StartProjectedFiles(const std::string& folder, std::string_view currentLogName) {
  if (!settings_.projectedFiles) return;
  if (!epsg_)
    throw ExportError("--utm: no projected CRS for the GPS tables: " + grids_->ProjectionError());
  projected_ = std::make_unique<ProjectedPointFiles>(variant_, *epsg_, folder, currentLogName);
}

void GisOutputs::CommitProjectedFiles() {
  if (!projected_) return;
  projected_->Commit();
  projected_.reset();
}

PlacementConsumer* GisOutputs::Consumer(ArrangeMode mode) {
  if (mode == ArrangeMode::Enc) return geoPackageEnc_.get();
  gpsTee_ = std::make_unique<PlacementTee>(
      std::vector<PlacementConsumer*>{geoPackageGps_.get(), projected_.get()});
  return gpsTee_.get();
}

int GisOutputs::WriteGrids(std::string_view currentLogName, std::ostream& err) {
  if (!settings_.gridFolder || !grids_->Started()) return kExitOk;
  if (!settings_.quiet && ownGrids_)
    for (const std::string& note : grids_->TakeNotes()) err << "zelvane-convert: " << note << "\n";
  return FirstExitStatus(WriteGridsOfMode(ArrangeMode::Gps, currentLogName, err),
                         WriteGridsOfMode(ArrangeMode::Enc, currentLogName, err));
}

int GisOutputs::WriteGridsOfMode(ArrangeMode mode, std::string_view currentLogName,
                                 std::ostream& err) {
  GeoTiffSettings tiff;
  tiff.metadata = settings_.metadata;
  if (mode == ArrangeMode::Gps || settings_.encoderOrigin) {
    if (!epsg_) {
      if (!projectionErrorShown_)
        err << "zelvane-convert: no " << (mode == ArrangeMode::Gps ? "GPS" : "encoder")
            << " grids: " << grids_->ProjectionError() << "\n";
      projectionErrorShown_ = true;
      return kExitWriteFailed;
    }
    tiff.crsWkt = Projection(*epsg_).Wkt();
    if (mode == ArrangeMode::Enc) tiff.placement = settings_.encoderOrigin;
  } else {
    tiff.crsWkt = EncoderFrameCrsWkt(currentLogName);
  }
  int status = kExitOk;
  const std::vector<SurveyGrid>& tables = grids_->Grids(mode).Grids();
  for (int t = 0; t < static_cast<int>(tables.size()); ++t) {
    const std::string name = GridFileName(variant_, mode, t, currentLogName);
    Grid grid;
    try {
      grid = FinishGrid(tables[static_cast<std::size_t>(t)]);
    } catch (const GridTooLarge& e) {
      err << "zelvane-convert: " << name << " not written: " << e.what() << "\n";
      status = kExitWriteFailed;
      continue;
    }
    if (grid.Empty()) {
      if (!settings_.quiet)
        err << "zelvane-convert: " << name << " not written: no readings to grid\n";
      continue;
    }
    if (!settings_.quiet)
      for (const std::string& note : grid.notes)
        err << "zelvane-convert: " << name << ": " << note << "\n";
    tiff.quantity = std::string(QuantityCaption(variant_, t));
    WriteGeoTiff(JoinPath(*settings_.gridFolder, name), grid, tiff);
  }
  return status;
}

void GisOutputs::CommitGeoPackage() {
  if (geoPackage_) geoPackage_->Commit();
}

}  // namespace zelvane
