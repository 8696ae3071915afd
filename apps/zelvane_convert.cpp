// zelvane-convert: the headless converter. Writes the same files as the window's SAVE FILES
// and ARRANGE ALL IN FOLDER commands, for scripts and servers.

#include <cerrno>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ConverterExitStatus.h"
#include "ConverterOptions.h"
#include "InterruptedRuns.h"
#include "ProcessingRun.h"
#include "mapping/DerivedGrids.h"
#include "output/FileWriter.h"
#include "output/PointFilesWriter.h"
#include "platform/Platform.h"
#include "positioning/ArrangeBothWays.h"
#include "positioning/PlacementTee.h"
#include "shell/FolderRun.h"
#include "shell/RunReport.h"
#include "shell/SurveySession.h"
#include "survey/PathNames.h"
#if ZELVANE_HAVE_EXPORT
#include "GisOutputs.h"
#include "export/ExportError.h"
#include "geo/CrsError.h"
#endif
#if ZELVANE_HAVE_SURFACE
#include "interpolation/GmtSurface.h"
#endif
#if ZELVANE_HAVE_GEO
#include "CoverageCheck.h"
#include "CrsAreaCheck.h"
#include "geo/SurveyGridRun.h"
#endif
#if ZELVANE_HAVE_TARGETS
#include "TargetList.h"
#include "targets/EnhancementOutputs.h"
#endif
#if ZELVANE_HAVE_RENDER
#include "PreviewMaps.h"
#include "render/RenderError.h"
#endif

namespace {

using namespace zelvane;

using Arguments = ConverterArguments;

#if ZELVANE_HAVE_RENDER || ZELVANE_HAVE_EXPORT
// --blank, else for the surface gridder --coverage-tol: a place the coverage check counts as
// covered is drawn, and nothing farther out (unset both: the grids' own default, the sensors'
// spacing; the mean gridder's is two cells).
std::optional<double> BlankingDistance(const ConverterArguments& args) {
  if (args.blankM || args.gridder == Gridder::Mean) return args.blankM;
  return args.coverageTolM;
}
#endif

// The enhancement grids of --enhance, beside each field grid's file or picture.
[[maybe_unused]] GridDeriver Enhancements([[maybe_unused]] const ConverterArguments& args) {
#if ZELVANE_HAVE_TARGETS
  if (args.enhance.Any()) return targets::EnhancementDeriver(args.enhance);
#endif
  return {};
}

#if ZELVANE_HAVE_RENDER
using Previews = PreviewMaps;

std::unique_ptr<PreviewMaps> MakePreviews(const Arguments& args) {
  if (!args.havePreview) return nullptr;
  PreviewSettings settings;
  settings.folder = args.previewDir;
  settings.grid.grid = GridOptions{args.cellM, BlankingDistance(args), args.gridder};
  settings.grid.crs = ParseCrsChoice(args.crs);
  settings.diverging = args.options.levelSignals;
  settings.quiet = args.quiet;
  settings.metreTrue = args.options.geolocation.choice != GeolocationChoice::Legacy;
  settings.derive = Enhancements(args);
  return std::make_unique<PreviewMaps>(args.variant, std::move(settings));
}
#else
// A build without the picture layer: --preview is refused when the options are read.
struct Previews {};
std::unique_ptr<Previews> MakePreviews(const Arguments&) { return nullptr; }
#endif

#if ZELVANE_HAVE_EXPORT
using Gis = GisOutputs;

std::unique_ptr<GisOutputs> MakeGis(const Arguments& args, Previews* previews) {
  if (!args.haveGrid && !args.haveGpkg && !args.utm) return nullptr;
  GisSettings settings;
  if (args.haveGrid) settings.gridFolder = args.gridDir;
  if (args.haveGpkg) settings.geoPackage = args.gpkgPath;
  settings.projectedFiles = args.utm;
  if (args.haveEncoderOrigin) settings.encoderOrigin = ParseEncoderOrigin(args.encoderOrigin);
  // A folder run's files share the combined grids' name for the encoder frame.
  if (args.haveFolder) settings.frameName = CombinedBaseName(args.combined);
  settings.grid.grid = GridOptions{args.cellM, BlankingDistance(args), args.gridder};
  settings.grid.crs = ParseCrsChoice(args.crs);
  settings.quiet = args.quiet;
  settings.metadata = RunMetadata(args.variant, args.given, settings, args.options.geolocation);
  settings.derive = Enhancements(args);
  SurveyGridRun* shared = nullptr;
#if ZELVANE_HAVE_RENDER
  if (previews != nullptr) shared = &previews->Grids();
#else
  (void)previews;
#endif
  return std::make_unique<GisOutputs>(args.variant, std::move(settings), shared);
}
#else
// A build without the GIS file layer: its options are refused when the options are read.
struct Gis {};
std::unique_ptr<Gis> MakeGis(const Arguments&, Previews*) { return nullptr; }
#endif

#if ZELVANE_HAVE_GEO
using Coverage = CoverageCheck;
using AreaCheck = CrsAreaCheck;

std::unique_ptr<CrsAreaCheck> MakeCrsAreaCheck(const Arguments& args) {
  return std::make_unique<CrsAreaCheck>(ParseCrsChoice(args.crs), args.quiet);
}
#else
// A build without the coordinate layer: --crs is refused when the options are read.
struct AreaCheck {
  void LogLoaded(const SurveyTable&, const LogHeader&, std::ostream&) {}
};
std::unique_ptr<AreaCheck> MakeCrsAreaCheck(const Arguments&) { return nullptr; }
#endif
#if !ZELVANE_HAVE_GEO
// A build without the coordinate layer: --coverage-tol is refused when the options are read.
struct Coverage {};
std::unique_ptr<Coverage> MakeCoverageCheck(const Arguments&) { return nullptr; }
#endif

#if ZELVANE_HAVE_TARGETS
using Targets = TargetList;
#else
// A build without the dig-list layer: --targets is refused when the options are read.
struct Targets {};
std::unique_ptr<Targets> MakeTargetList(const Arguments&) { return nullptr; }
#endif

// The dig list at the end of a run: picked and fitted, into its file, the report and the
// status line.
void FinishTargets([[maybe_unused]] Targets* targets, [[maybe_unused]] FieldProcessing* processing,
                   [[maybe_unused]] const Arguments& args) {
#if ZELVANE_HAVE_TARGETS
  if (targets == nullptr) return;
  targets->Finish();
  targets->Write();
  if (processing != nullptr) targets->AddTo(processing->Report());
  if (!args.quiet) std::cerr << "zelvane-convert: " << targets->SummaryText() << "\n";
#endif
}

// The dig list into the GeoPackage, before it is put in place.
[[maybe_unused]] void AddTargetLayers([[maybe_unused]] const Targets* targets,
                                      [[maybe_unused]] Gis* gis) {
#if ZELVANE_HAVE_TARGETS && ZELVANE_HAVE_EXPORT
  if (targets == nullptr || gis == nullptr) return;
  for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    if (mode == ArrangeMode::Gps && !targets->GpsEpsg()) continue;
    gis->AddTargets(mode, targets->RowsOf(mode), targets->GpsEpsg());
  }
#endif
}

// Works out the coverage at the end of a run and puts it in the report.
void FinishCoverage([[maybe_unused]] Coverage* coverage,
                    [[maybe_unused]] FieldProcessing* processing) {
#if ZELVANE_HAVE_GEO
  if (coverage == nullptr) return;
  coverage->Finish();
  if (processing != nullptr) coverage->AddTo(processing->Report());
#endif
}

// The coverage's status line, with --verbose or when --coverage-tol asked for the check.
void TellCoverage([[maybe_unused]] const Coverage* coverage,
                  [[maybe_unused]] const Arguments& args) {
#if ZELVANE_HAVE_GEO
  if (coverage == nullptr || args.quiet || !(args.verbose || coverage->Asked())) return;
  if (const std::string text = coverage->SummaryText(); !text.empty())
    std::cerr << "zelvane-convert: " << text << "\n";
#endif
}

// The gaps of the coverage check into the GeoPackage, before it is put in place, when
// --coverage-tol asks for the check: otherwise the GeoPackage stays the one the window's export
// writes.
[[maybe_unused]] void AddCoverageGaps([[maybe_unused]] const Coverage* coverage,
                                      [[maybe_unused]] Gis* gis) {
#if ZELVANE_HAVE_EXPORT
  if (coverage == nullptr || gis == nullptr || !coverage->Asked()) return;
  for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc})
    if (const std::optional<CoverageResult>& result = coverage->Result(mode))
      gis->AddCoverageGaps(mode, *result, coverage->GpsEpsg());
#endif
}

#if ZELVANE_HAVE_GEO
// The grids a run feeds: those of the pictures, which GeoTIFFs share, or the GeoTIFFs' own.
SurveyGridRun* GridsOf([[maybe_unused]] Previews* previews, [[maybe_unused]] Gis* gis) {
#if ZELVANE_HAVE_RENDER
  if (previews != nullptr) return &previews->Grids();
#endif
#if ZELVANE_HAVE_EXPORT
  if (gis != nullptr) return gis->GridsToFeed();
#endif
  return nullptr;
}
#endif

// Both arrangements of a loaded log, written as point files. The readings go straight from
// the placement into the files: the converter never holds the point tables. The GPS files
// are committed before the encoder files, and both arrangements may run at once. With
// previews or GIS files, the grids, the GeoPackage and the projected files of the log take
// the readings beside the point files; then the pictures and grid files are written (a
// refused one sets `pictureStatus`). Returns the arrangements that stopped early.
std::vector<StoppedPlacement> ArrangeAndWrite(
    SurveySession& session, const std::string& log, const ArrangeOptions& options,
    const std::string& folder, [[maybe_unused]] Previews* previews, [[maybe_unused]] Gis* gis,
    [[maybe_unused]] Coverage* coverage, [[maybe_unused]] Targets* targets,
    [[maybe_unused]] int& pictureStatus) {
  PointFilesWriter gpsFiles(session.variant, ArrangeMode::Gps, folder, session.currentLogName);
  PointFilesWriter encFiles(session.variant, ArrangeMode::Enc, folder, session.currentLogName);
  PlacementConsumer* gridsGps = nullptr;
  PlacementConsumer* gridsEnc = nullptr;
#if ZELVANE_HAVE_EXPORT
  // The GIS outputs load the log into the grids they feed, which are those GridsOf gives.
  if (gis != nullptr) gis->LogLoaded(session.table, session.header, session.currentLogName);
#endif
#if ZELVANE_HAVE_GEO
  if (SurveyGridRun* grids = GridsOf(previews, gis)) {
    if (gis == nullptr) grids->LogLoaded(session.table, session.header);
    grids->ClearGrids();
    gridsGps = &grids->Consumer(ArrangeMode::Gps);
    gridsEnc = &grids->Consumer(ArrangeMode::Enc);
  }
#endif
  PlacementConsumer* gisGps = nullptr;
  PlacementConsumer* gisEnc = nullptr;
#if ZELVANE_HAVE_EXPORT
  if (gis != nullptr) {
    gis->StartProjectedFiles(folder, session.currentLogName);
    gisGps = gis->Consumer(ArrangeMode::Gps);
    gisEnc = gis->Consumer(ArrangeMode::Enc);
  }
#endif
  PlacementConsumer* coverageGps = nullptr;
  PlacementConsumer* coverageEnc = nullptr;
#if ZELVANE_HAVE_GEO
  if (coverage != nullptr) {
    coverage->LogLoaded(session.table, session.header);
    coverageGps = coverage->Consumer(ArrangeMode::Gps);
    coverageEnc = coverage->Consumer(ArrangeMode::Enc);
  }
#endif
  PlacementConsumer* targetsGps = nullptr;
  PlacementConsumer* targetsEnc = nullptr;
#if ZELVANE_HAVE_TARGETS
  if (targets != nullptr) {
    targets->LogLoaded(session.table, session.header);
    targetsGps = targets->Consumer(ArrangeMode::Gps);
    targetsEnc = targets->Consumer(ArrangeMode::Enc);
  }
#endif
  PlacementTee gps(
      std::vector<PlacementConsumer*>{&gpsFiles, gridsGps, gisGps, coverageGps, targetsGps});
  PlacementTee enc(
      std::vector<PlacementConsumer*>{&encFiles, gridsEnc, gisEnc, coverageEnc, targetsEnc});
  const BothOutcomes outcomes =
      ArrangeBothWays(session.table, session.header, session.variant, options, gps, enc, [&] {
        gpsFiles.Commit();
#if ZELVANE_HAVE_EXPORT
        if (gis != nullptr) gis->CommitProjectedFiles();
#endif
      });
  encFiles.Commit();
#if ZELVANE_HAVE_RENDER
  if (previews != nullptr &&
      previews->WritePictures(session.currentLogName, session.currentLogName, std::cerr) != kExitOk)
    pictureStatus = kExitWriteFailed;
#endif
#if ZELVANE_HAVE_EXPORT
  if (gis != nullptr && gis->WriteGrids(session.currentLogName, std::cerr) != kExitOk)
    pictureStatus = kExitWriteFailed;
#endif
  std::vector<StoppedPlacement> stopped;
  for (const auto& [mode, outcome] :
       {std::pair{ArrangeMode::Gps, &outcomes.gps}, std::pair{ArrangeMode::Enc, &outcomes.enc}})
    if (auto stop = StoppedPlacementOf(log, mode, *outcome, session.table, session.variant))
      stopped.push_back(std::move(*stop));
  return stopped;
}

// The projected point files (--utm) the last commit of the GIS outputs wrote, beside the
// point files or the combined files a run counts.
std::size_t ProjectedFilesWritten([[maybe_unused]] const Gis* gis) {
#if ZELVANE_HAVE_EXPORT
  if (gis != nullptr) return gis->ProjectedFilesCommitted();
#endif
  return 0;
}

void Warn(const Arguments& args, const std::string& text) {
  if (!args.quiet && !text.empty()) std::cerr << "zelvane-convert: warning: " << text << "\n";
}

int ConvertLogs(const Arguments& args) {
  SurveySession session(args.variant);
  const std::unique_ptr<FieldProcessing> processing = StartProcessing(args);
  ArrangeOptions options = args.options;
  options.processing = processing.get();
  if (processing) SurveyPass(*processing, args.variant, args.logs);
  const std::unique_ptr<Previews> previews = MakePreviews(args);
  const std::unique_ptr<Gis> gis = MakeGis(args, previews.get());
  const std::unique_ptr<Coverage> coverage = MakeCoverageCheck(args);
  const std::unique_ptr<AreaCheck> areaCheck = MakeCrsAreaCheck(args);
  const std::unique_ptr<Targets> targets = MakeTargetList(args);
  int status = kExitOk;
  int pictureStatus = kExitOk;
  for (const std::string& log : args.logs) {
    const LoadResult load = OpenLog(session, log);
    if (load.outcome != LoadOutcome::Loaded) std::cerr << LoadFailureText(log, load) << "\n";
    if (const std::string other = OtherVariantText(args.variant, load.shape); !other.empty())
      Warn(args, log + ": " + other);
    if (load.outcome != LoadOutcome::Loaded) {
      status = FirstExitStatus(status, kExitBadLog);
      continue;
    }
    if (areaCheck) areaCheck->LogLoaded(session.table, session.header, std::cerr);
    if (processing)
      processing->Prepare(session.table, session.header, session.currentLogName, load.counters);
    const std::string folder = args.haveOutputDir ? args.outputDir : FolderOfPath(log);
    for (const StoppedPlacement& stopped :
         ArrangeAndWrite(session, log, options, folder, previews.get(), gis.get(), coverage.get(),
                         targets.get(), pictureStatus)) {
      Warn(args, PlacementStopText(stopped));
      status = FirstExitStatus(status, kExitPlacementStopped);
    }
    if (args.verbose)
      std::cerr << log << ": "
                << FilesWrittenText(
                       2 * ComponentCount(args.variant) + ProjectedFilesWritten(gis.get()), folder)
                << "\n";
  }
  // The report's coverage is a folder run's, as the window's REPORT gives it.
  FinishCoverage(coverage.get(), nullptr);
  FinishTargets(targets.get(), processing.get(), args);
#if ZELVANE_HAVE_EXPORT
  AddCoverageGaps(coverage.get(), gis.get());
  AddTargetLayers(targets.get(), gis.get());
  if (gis != nullptr) gis->CommitGeoPackage();
#endif
  FinishProcessing(processing.get(), args);
  TellCoverage(coverage.get(), args);
  // A refused picture is an output not written, which comes before a bad log.
  return FirstExitStatus(status, pictureStatus);
}

// The progress line on a terminal, a warning for each log that looks like one of the other
// variant, and the combined map grids beside the combined tables.
class ProgressReporter : public FolderRunObserver {
 public:
  ProgressReporter(const Arguments& args, bool enabled, SurveySession& session, Previews* previews,
                   Gis* gis, Coverage* coverage, Targets* targets, AreaCheck* areaCheck,
                   const std::string& combinedName)
      : args_(args),
        enabled_(enabled),
        session_(session),
        previews_(previews),
        gis_(gis),
        coverage_(coverage),
        targets_(targets),
        areaCheck_(areaCheck),
        combinedName_(combinedName) {}
  void LogStarting(std::size_t index, std::size_t total, const std::string& path) override {
    path_ = path;
#if ZELVANE_HAVE_GEO
    // The combined grids may size their cell for the whole run from its first log.
    if (index == 0)
      if (SurveyGridRun* grids = GridsOf(previews_, gis_)) grids->ExpectLogs(total);
#endif
    if (enabled_) std::cerr << "\r[" << index + 1 << "/" << total << "] " << path << "\x1b[K";
  }
  void LogLoaded(const LoadResult& result) override {
    // The combined grids, GeoPackage and projected files take every log's readings beside
    // the combined tables; the first log fixes their CRS.
    if (result.outcome == LoadOutcome::Loaded) {
      if (areaCheck_ != nullptr) {
        // The warning on a line of its own, clear of the progress line.
        std::ostringstream warning;
        areaCheck_->LogLoaded(session_.table, session_.header, warning);
        if (!warning.str().empty()) std::cerr << (enabled_ ? "\r\x1b[K" : "") << warning.str();
      }
#if ZELVANE_HAVE_GEO
      // With GIS outputs, theirs loads the log into the grids (those GridsOf gives).
      if (SurveyGridRun* grids = GridsOf(previews_, gis_); grids != nullptr && gis_ == nullptr)
        grids->LogLoaded(session_.table, session_.header);
#endif
#if ZELVANE_HAVE_EXPORT
      if (gis_ != nullptr) {
        gis_->LogLoaded(session_.table, session_.header, session_.currentLogName);
        if (!projectedFilesStarted_)
          gis_->StartProjectedFiles(args_.outputDir.empty() ? "." : args_.outputDir, combinedName_);
        projectedFilesStarted_ = true;
      }
#endif
#if ZELVANE_HAVE_GEO
      if (coverage_ != nullptr) coverage_->LogLoaded(session_.table, session_.header);
#endif
#if ZELVANE_HAVE_TARGETS
      if (targets_ != nullptr) targets_->LogLoaded(session_.table, session_.header);
#endif
    }
    const std::string other = OtherVariantText(args_.variant, result.shape);
    if (other.empty() || args_.quiet) return;
    if (enabled_) std::cerr << "\r\x1b[K";
    Warn(args_, path_ + ": " + other);
  }
  ~ProgressReporter() override {
    if (enabled_) std::cerr << "\r\x1b[K";
  }
  PlacementConsumer* ExtraConsumer(ArrangeMode mode) override {
    std::vector<PlacementConsumer*> consumers;
#if ZELVANE_HAVE_GEO
    if (SurveyGridRun* run = GridsOf(previews_, gis_)) consumers.push_back(&run->Consumer(mode));
#endif
#if ZELVANE_HAVE_EXPORT
    if (gis_ != nullptr)
      if (PlacementConsumer* gis = gis_->Consumer(mode)) consumers.push_back(gis);
#endif
#if ZELVANE_HAVE_GEO
    if (coverage_ != nullptr)
      if (PlacementConsumer* coverage = coverage_->Consumer(mode)) consumers.push_back(coverage);
#endif
#if ZELVANE_HAVE_TARGETS
    if (targets_ != nullptr)
      if (PlacementConsumer* store = targets_->Consumer(mode)) consumers.push_back(store);
#endif
    if (consumers.size() <= 1) return consumers.empty() ? nullptr : consumers[0];  // one or none
    extra_[mode == ArrangeMode::Gps ? 0 : 1] = std::make_unique<PlacementTee>(consumers);
    return extra_[mode == ArrangeMode::Gps ? 0 : 1].get();
  }

 private:
  const Arguments& args_;
  bool enabled_;
  std::string path_;
  [[maybe_unused]] SurveySession& session_;
  [[maybe_unused]] Previews* previews_;
  [[maybe_unused]] Gis* gis_;
  [[maybe_unused]] Coverage* coverage_;
  [[maybe_unused]] Targets* targets_;
  AreaCheck* areaCheck_;
  std::string combinedName_;  // the name the combined projected files are made from
  bool projectedFilesStarted_ = false;
  std::unique_ptr<PlacementTee> extra_[2];  // per mode, for the arrangement under way
};

// The combined files (and the combined projected files) are put in place once every other
// output of the run is written: `combined` holds them until Run commits it.
int ConvertFolder(const Arguments& args, PendingFiles& combined) {
  SurveySession session(args.variant);
  const std::string base = CombinedBaseName(args.combined);
  std::vector<std::string> entries;
  if (const int error = platform::ListFolder(args.folder, entries); error != 0 && !args.quiet) {
    // As in the window, a folder that cannot be listed gives empty combined files.
    std::cerr << "zelvane-convert: " << args.folder << ": " << platform::ErrorText(error)
              << " (no logs listed)\n";
  }
  const std::unique_ptr<FieldProcessing> processing = StartProcessing(args);
  ArrangeOptions options = args.options;
  options.processing = processing.get();
  if (processing) SurveyPass(*processing, args.variant, ListSurveyLogs(args.folder));
  const std::unique_ptr<Previews> previews = MakePreviews(args);
  const std::unique_ptr<Gis> gis = MakeGis(args, previews.get());
  const std::unique_ptr<Coverage> coverage = MakeCoverageCheck(args);
  const std::unique_ptr<AreaCheck> areaCheck = MakeCrsAreaCheck(args);
  const std::unique_ptr<Targets> targets = MakeTargetList(args);
  FolderRunResult result;
  {
    ProgressReporter progress(args, !args.quiet && platform::StandardErrorIsTerminal(), session,
                              previews.get(), gis.get(), coverage.get(), targets.get(),
                              areaCheck.get(), base);
    std::optional<PreparingObserver> preparing;
    if (processing) preparing.emplace(*processing, session, progress);
    result = ArrangeAllInFolder(
        session, args.folder, args.outputDir, base, options,
        preparing ? static_cast<FolderRunObserver*>(&*preparing) : &progress, &combined);
  }
  FinishCoverage(coverage.get(), processing.get());
  FinishTargets(targets.get(), processing.get(), args);
  FinishProcessing(processing.get(), args);
  int status = kExitOk;
#if ZELVANE_HAVE_RENDER && ZELVANE_HAVE_TARGETS
  if (previews != nullptr && targets != nullptr)
    for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
      std::vector<MapStyle::Target> markers;
      for (const TargetRow& row : targets->RowsOf(mode))
        markers.push_back({QPointF(row.x, row.y), row.id});
      previews->SetTargets(mode, std::move(markers));
    }
#endif
#if ZELVANE_HAVE_RENDER
  if (previews != nullptr && coverage != nullptr)
    for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc})
      if (const std::optional<CoverageResult>& result = coverage->Result(mode))
        previews->SetCoverageGaps(mode, *result);
  if (previews != nullptr) {
    // The combined name without its ".txt" is the title of the combined maps.
    const std::string title = base.size() > 4 ? base.substr(0, base.size() - 4) : base;
    if (previews->WritePictures(base, title, std::cerr) != kExitOk) status = kExitWriteFailed;
  }
#endif
#if ZELVANE_HAVE_EXPORT
  if (gis != nullptr) {
    gis->CommitProjectedFiles(&combined);
    if (gis->WriteGrids(base, std::cerr) != kExitOk) status = kExitWriteFailed;
    AddCoverageGaps(coverage.get(), gis.get());
    AddTargetLayers(targets.get(), gis.get());
    gis->CommitGeoPackage();
  }
#endif
  combined.Commit();
  for (const StoppedPlacement& stopped : result.stoppedPlacements) {
    Warn(args, PlacementStopText(stopped));
    status = FirstExitStatus(status, kExitPlacementStopped);
  }
  if (result.end != FolderRunEnd::Finished) {
    LoadResult stop;
    stop.outcome =
        result.end == FolderRunEnd::StoppedEmpty ? LoadOutcome::Empty : LoadOutcome::Failed;
    stop.cause = result.stopCause;
    std::cerr << LoadFailureText(result.stoppedLog, stop) << "\n";
    status = FirstExitStatus(status, kExitBadLog);
  }
  // A clean run stays silent unless asked; a run with something to tell sums it up.
  if (args.verbose || (!args.quiet && status != kExitOk))
    std::cerr << "zelvane-convert: "
              << FolderRunSummary(result,
                                  CombinedFileNames(args.variant, base).size() +
                                      ProjectedFilesWritten(gis.get()),
                                  args.outputDir)
              << "\n";
  TellCoverage(coverage.get(), args);
  return status;
}

// Creates a missing output folder with its parents, as mkdir -p does.
bool MakeOutputFolder(const std::string& folder) {
  std::string message;
  if (platform::CreateFolders(folder, message)) return true;
  std::cerr << "zelvane-convert: " << folder << ": " << message << "\n";
  return false;
}

// An output named on the command line that exists and is not a file the run may replace
// (a device, FIFO, socket or folder, also behind a link): refused before anything is read or
// written.
bool CheckNamedOutputs(const Arguments& args) {
  std::vector<std::string> files;
  if (args.haveGpkg) files.push_back(args.gpkgPath);
  if (!args.processing.reportPath.empty()) files.push_back(args.processing.reportPath);
  if (args.haveTargets) files.push_back(args.targetsPath);
  for (const std::string& file : files) {
    platform::FileStatus status;
    if (platform::StatusOfPath(platform::FinalLinkTarget(file), status) != 0 || status.isRegular)
      continue;
    std::cerr << "zelvane-convert: "
              << (status.isFolder ? file + ": " + platform::ErrorText(EISDIR)
                                  : "cannot replace " + file + ": not a regular file")
              << "\n";
    return false;
  }
  std::vector<std::string> folders;
  if (args.haveGrid) folders.push_back(args.gridDir);
  if (args.havePreview) folders.push_back(args.previewDir);
  for (const std::string& folder : folders) {
    platform::FileStatus status;
    if (platform::StatusOfPath(folder, status) != 0 || status.isFolder) continue;
    std::cerr << "zelvane-convert: " << folder << ": " << platform::ErrorText(ENOTDIR) << "\n";
    return false;
  }
  return true;
}

void ReportWriteFailure(const FileWriteError& e) {
  std::cerr << "zelvane-convert: " << e.what() << "\n";
  if (e.WhatCause() == FileWriteError::Cause::FolderNotWritable)
    std::cerr << "zelvane-convert: --in-place rewrites such files where they stand (a run "
                 "that fails midway then leaves them cut short)\n";
}

int Run(const Arguments& args) {
  if (!CheckNamedOutputs(args)) return kExitWriteFailed;
  if (args.haveOutputDir && !MakeOutputFolder(args.outputDir)) return kExitWriteFailed;
  // A folder run's combined files, dropped when an output cannot be written: every combined
  // file then stays as it was.
  PendingFiles combined;
  try {
    return args.haveFolder ? ConvertFolder(args, combined) : ConvertLogs(args);
  } catch (const FileWriteError& e) {
    ReportWriteFailure(e);
    return kExitWriteFailed;
#if ZELVANE_HAVE_EXPORT
  } catch (const ExportError& e) {
    std::cerr << "zelvane-convert: " << e.what() << "\n";
    return kExitWriteFailed;
  } catch (const CrsError& e) {
    std::cerr << "zelvane-convert: " << e.what() << "\n";
    return kExitWriteFailed;
#endif
#if ZELVANE_HAVE_RENDER
  } catch (const RenderError& e) {
    std::cerr << "zelvane-convert: " << e.what() << "\n";
    return kExitWriteFailed;
#endif
  } catch (...) {
    // An internal failure keeps the logs converted before it, as a log that stops the run
    // does.
    try {
      combined.Commit();
    } catch (const FileWriteError& e) {
      ReportWriteFailure(e);
    }
    throw;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Anything that escapes the run is a fault of the program, not of its use.
  try {
    RemoveTemporaryFilesOnInterrupt();
#if ZELVANE_HAVE_SURFACE
    RegisterGmtSurface();
#endif
    const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
    std::vector<const char*> argumentTexts;
    for (const std::string& argument : arguments) argumentTexts.push_back(argument.c_str());
    const CommandLine commandLine = ParseCommandLine(static_cast<int>(argumentTexts.size()),
                                                     argumentTexts.data(), std::cout, std::cerr);
    if (!commandLine.arguments) return commandLine.exitStatus;
    ApplyFileSafetyOptions(*commandLine.arguments);
    return Run(*commandLine.arguments);
  } catch (const std::exception& e) {
    std::cerr << "zelvane-convert: internal error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "zelvane-convert: internal error: unknown exception\n";
  }
  return kExitInternal;
}
