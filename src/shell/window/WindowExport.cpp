/*
 * Feeds placed readings to the GIS files, either by replaying the kept arrangements of a loaded
 * session or by loading and arranging the logs of a folder again. In both cases GisRunFiles is
 * told of a log first, then a PlacementTee per mode hands its readings to the GeoPackage and,
 * where there are grids, to the grid run. After the last reading the shared Finish step writes the
 * grids, commits the GeoPackage and fills the counts of the result. An exception before that step
 * leaves the GeoPackage uncommitted.
 */
#include "shell/window/WindowExport.h"

#include "positioning/PlacementTee.h"
#include "shell/FolderRun.h"
#include "shell/window/ConvertersGridder.h"
#include "survey/PathNames.h"

namespace zelvane {

namespace {

// Slot of a mode in the two-element arrays `details` and `features`: GPS is 0, the encoder 1.
// Callers fill `details` in this order, so both must change together.
int ModeIndex(ArrangeMode mode) { return mode == ArrangeMode::Gps ? 0 : 1; }

const char* LayerName(ArrangeMode mode) {
  return mode == ArrangeMode::Gps ? kGpsLayerName : kEncLayerName;
}

// Passes readings on and tells the count of a log's arrangement now and then.
class CountingConsumer : public PlacementConsumer {
 public:
  // Keeps references to `target` and `progress`, so both must outlive this object; the prefix is
  // its own copy.
  CountingConsumer(PlacementConsumer& target, std::string prefix, const ExportProgress& progress)
      : target_(target), prefix_(std::move(prefix)), progress_(progress) {}
  void Begin(const PlacementStart& start) override {
    capacity_ = start.capacity;
    // The count starts again with each arrangement, so the numbers told are per log and mode and
    // not a running total.
    placed_ = 0;
    target_.Begin(start);
  }
  void Place(const PlacedReading& reading) override {
    target_.Place(reading);
    // Tells only full multiples of 65536: 200000 readings give three reports, the last at 196608,
    // and a shorter arrangement than 65536 gives none.
    if (++placed_ % kReadingsPerReport == 0 && progress_)
      progress_(prefix_ + std::string(LayerName(reading.mode)) + ": " + std::to_string(placed_) +
                " readings");
  }
  void Finish(const ArrangeOutcome& outcome) override { target_.Finish(outcome); }

 private:
  static constexpr std::size_t kReadingsPerReport = 65536;
  PlacementConsumer& target_;
  std::string prefix_;
  const ExportProgress& progress_;
  std::size_t capacity_ = 0;
  std::size_t placed_ = 0;
};

// Puts the files of the run in place: the grids first, then the GeoPackage, as the converter
// does; a grid that cannot be written leaves the GeoPackage unwritten.
void Finish(GisRunFiles& files, const std::string& gridName, ExportResult& result) {
  // If this throws, the commit below is not reached. The feature counts are read after the commit.
  result.messages = files.WriteGrids(gridName);
  result.gridFiles = files.GridFilesWritten();
  files.CommitGeoPackage();
  for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc})
    result.features[ModeIndex(mode)] = files.GeoPackageFeatures(mode);
}

}  // namespace

ExportResult ExportArrangedTables(const SurveySession& session,
                                  const std::array<const PlacementDetails*, 2>& details,
                                  GisFileSettings settings, const ExportProgress& progress) {
  UseTheConvertersGridder();
  GisRunFiles files(session.variant, std::move(settings), nullptr);
  files.LogLoaded(session.table, session.header, session.currentLogName);
  ExportResult result;
  for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    const PlacementDetails* placed = details[ModeIndex(mode)];
    // A mode without a kept arrangement is never fed, so its consumers see neither a Begin nor a
    // Finish from here.
    if (placed == nullptr || !placed->Arranged()) continue;
    SurveyGridRun* grids = files.GridsToFeed();
    // One replay serves both outputs; the second slot is null when there are no grids to feed.
    PlacementTee tee(std::vector<PlacementConsumer*>{
        files.GeoPackageConsumer(mode), grids != nullptr ? &grids->Consumer(mode) : nullptr});
    const std::size_t total = placed->Count();
    placed->Replay(session.Tables(mode), tee, [&](std::size_t done) {
      if (progress)
        progress(std::string(LayerName(mode)) + ": " + std::to_string(done) + " of " +
                 std::to_string(total) + " readings");
    });
  }
  result.logs = 1;
  Finish(files, session.currentLogName, result);
  return result;
}

ExportResult ExportFolderRun(ConverterVariant variant, const std::string& sourceFolder,
                             const std::string& combinedBase, const ArrangeOptions& options,
                             GisFileSettings settings, const ExportProgress& progress) {
  UseTheConvertersGridder();
  // Has to be set before the settings are moved into `files` on the next line.
  settings.frameName = combinedBase;
  GisRunFiles files(variant, std::move(settings), nullptr);
  SurveySession session(variant);
  ExportResult result;
  const std::vector<std::string> logs = ListSurveyLogs(sourceFolder);
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const std::string prefix = "log " + std::to_string(i + 1) + " of " +
                               std::to_string(logs.size()) + ": " + BareFileName(logs[i]);
    if (progress) progress(prefix);
    const LoadResult load = OpenLog(session, logs[i]);
    if (load.outcome != LoadOutcome::Loaded) {
      result.stoppedLog = logs[i];
      result.stop = load;
      // Leaves the loop but not the export: Finish still runs below, so the logs before this one
      // reach the files while the result names the one that stopped it.
      break;
    }
    files.LogLoaded(session.table, session.header, session.currentLogName);
    SurveyGridRun* grids = files.GridsToFeed();
    for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
      PlacementTee tee(std::vector<PlacementConsumer*>{
          files.GeoPackageConsumer(mode), grids != nullptr ? &grids->Consumer(mode) : nullptr});
      // Wraps the tee and not its targets, so a reading that goes to two outputs is counted once.
      // Its text continues the log's prefix, as in "log 2 of 8: name, gps_readings: 65536
      // readings".
      CountingConsumer counting(tee, prefix + ", ", progress);
      if (mode == ArrangeMode::Gps)
        ArrangeToGps(session.table, session.header, variant, options, counting);
      else
        ArrangeToEnc(session.table, session.header, variant, options, counting);
    }
    // Counted only after both modes were arranged, so a log that failed to load is not included.
    ++result.logs;
  }
  Finish(files, combinedBase, result);
  return result;
}

}  // namespace zelvane
