/*
 * Sends placed readings to the GeoPackage and the projected files, and writes the grids. The
 * projected files take their CRS from the first loaded log, so they start after it; they must also
 * start before the GPS consumer is requested, because the tee takes their pointer at that moment.
 */
#include "GisOutputs.h"

#include <ostream>

#include "ConverterExitStatus.h"
#include "export/ExportError.h"
#include "geo/SurveyGridRun.h"
#include "platform/Platform.h"
#include "positioning/PlacementTee.h"

namespace zelvane {

// gridFolder_ is copied before files_ takes the settings' base part by move; this relies on its
// being declared before files_.
GisOutputs::GisOutputs(ConverterVariant variant, GisSettings settings, SurveyGridRun* sharedGrids)
    : variant_(variant),
      projectedFiles_(settings.projectedFiles),
      quiet_(settings.quiet),
      gridFolder_(settings.gridFolder),
      files_(variant, std::move(static_cast<GisFileSettings&>(settings)), sharedGrids) {}

GisOutputs::~GisOutputs() = default;

void GisOutputs::StartProjectedFiles(const std::string& folder, std::string_view currentLogName) {
  if (!projectedFiles_) return;
  if (!files_.Epsg())
    throw ExportError("--utm: no projected CRS for the GPS tables: " + files_.ProjectionError());
  projected_ =
      std::make_unique<ProjectedPointFiles>(variant_, *files_.Epsg(), folder, currentLogName);
}

void GisOutputs::CommitProjectedFiles(PendingFiles* pending) {
  // Cleared first, so that a commit with no projected files, or one that throws, does not keep the
  // previous count.
  projectedFilesCommitted_ = 0;
  if (!projected_) return;
  projected_->Commit(pending);
  projected_.reset();
  // One projected file per GPS table.
  projectedFilesCommitted_ = static_cast<std::size_t>(ComponentCount(variant_));
}

PlacementConsumer* GisOutputs::Consumer(ArrangeMode mode) {
  if (mode == ArrangeMode::Enc) return files_.GeoPackageConsumer(ArrangeMode::Enc);
  // projected_ is null without --utm. The new tee destroys the previous one, so a GPS consumer
  // obtained earlier must no longer be used.
  gpsTee_ = std::make_unique<PlacementTee>(std::vector<PlacementConsumer*>{
      files_.GeoPackageConsumer(ArrangeMode::Gps), projected_.get()});
  return gpsTee_.get();
}

int GisOutputs::WriteGrids(std::string_view currentLogName, std::ostream& err) {
  int status = kExitOk;
  // The folder is made once there are grids to write: a run that fails before leaves no
  // empty folder behind.
  if (gridFolder_ && GridsToFeed() != nullptr && GridsToFeed()->Started() &&
      !platform::IsFolder(*gridFolder_)) {
    std::string message;
    if (!platform::CreateFolders(*gridFolder_, message))
      throw ExportError(*gridFolder_ + ": " + message);
  }
  for (const GisMessage& message : files_.WriteGrids(currentLogName)) {
    // A refusal sets the status even when its text is empty, is printed despite --quiet, and does
    // not stop the messages after it.
    if (message.refusal) status = kExitWriteFailed;
    if (message.text.empty() || (quiet_ && !message.refusal)) continue;
    err << "zelvane-convert: " << message.text << "\n";
  }
  return status;
}

}  // namespace zelvane
