// zelvane-convert: the headless converter. Writes the same files as the window's SAVE FILES
// and ARRANGE ALL IN FOLDER commands, for scripts and servers.

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ConverterExitStatus.h"
#include "ConverterOptions.h"
#include "output/FileWriter.h"
#include "output/PointFilesWriter.h"
#include "positioning/ArrangeBothWays.h"
#include "positioning/PlacementTee.h"
#include "shell/FolderRun.h"
#include "shell/SurveySession.h"
#include "survey/PathNames.h"
#if ZELVANE_HAVE_RENDER
#include "PreviewMaps.h"
#include "render/RenderError.h"
#endif

namespace {

using namespace zelvane;

using Arguments = ConverterArguments;

#if ZELVANE_HAVE_RENDER
using Previews = PreviewMaps;

std::unique_ptr<PreviewMaps> MakePreviews(const Arguments& args) {
  if (!args.havePreview) return nullptr;
  PreviewSettings settings;
  settings.folder = args.previewDir;
  settings.grid.grid = GridOptions{args.cellM, args.blankM};
  settings.grid.crs = ParseCrsChoice(args.crs);
  settings.diverging = args.options.levelSignals;
  settings.quiet = args.quiet;
  return std::make_unique<PreviewMaps>(args.variant, std::move(settings));
}
#else
// A build without the picture layer: --preview is refused when the options are read.
struct Previews {};
std::unique_ptr<Previews> MakePreviews(const Arguments&) { return nullptr; }
#endif

// Both arrangements of a loaded log, written as point files. The readings go straight from
// the placement into the files: the converter never holds the point tables. The GPS files
// are committed before the encoder files, and both arrangements may run at once.
// With previews, the grids of the log take the readings beside the files, then its pictures
// are drawn.
int ArrangeAndWrite(SurveySession& session, const ArrangeOptions& options,
                    const std::string& folder, [[maybe_unused]] Previews* previews) {
  PointFilesWriter gpsFiles(session.variant, ArrangeMode::Gps, folder, session.currentLogName);
  PointFilesWriter encFiles(session.variant, ArrangeMode::Enc, folder, session.currentLogName);
#if ZELVANE_HAVE_RENDER
  if (previews != nullptr) {
    SurveyGridRun& grids = previews->Grids();
    grids.LogLoaded(session.table, session.header);
    grids.ClearGrids();
    PlacementTee gps{&gpsFiles, &grids.Consumer(ArrangeMode::Gps)};
    PlacementTee enc{&encFiles, &grids.Consumer(ArrangeMode::Enc)};
    ArrangeBothWays(session.table, session.header, session.variant, options, gps, enc,
                    [&] { gpsFiles.Commit(); });
    encFiles.Commit();
    return previews->WritePictures(session.currentLogName, session.currentLogName, std::cerr);
  }
#endif
  ArrangeBothWays(session.table, session.header, session.variant, options, gpsFiles, encFiles,
                  [&] { gpsFiles.Commit(); });
  encFiles.Commit();
  return kExitOk;
}

int ConvertLogs(const Arguments& args) {
  SurveySession session(args.variant);
  const std::unique_ptr<Previews> previews = MakePreviews(args);
  int status = kExitOk;
  int pictureStatus = kExitOk;
  for (const std::string& log : args.logs) {
    const LoadResult load = OpenLog(session, log);
    if (load.outcome != LoadOutcome::Loaded) {
      std::cerr << log << ": " << LoadMessage(load.outcome) << "\n";
      status = kExitBadLog;
      continue;
    }
    const std::string folder = args.haveOutputDir ? args.outputDir : FolderOfPath(log);
    if (ArrangeAndWrite(session, args.options, folder, previews.get()) != kExitOk)
      pictureStatus = kExitWriteFailed;
  }
  // A refused picture is an output not written, which comes before a bad log.
  return pictureStatus != kExitOk ? pictureStatus : status;
}

class ProgressReporter : public FolderRunObserver {
 public:
  ProgressReporter(bool enabled, SurveySession& session, Previews* previews)
      : enabled_(enabled), session_(session), previews_(previews) {}
  void LogStarting(std::size_t index, std::size_t total, const std::string& path) override {
    if (enabled_) std::cerr << "\r[" << index + 1 << "/" << total << "] " << path << "\x1b[K";
  }
  ~ProgressReporter() override {
    if (enabled_) std::cerr << "\r\x1b[K";
  }
#if ZELVANE_HAVE_RENDER
  // The combined grids take every log's readings beside the combined tables.
  void LogLoaded(const LoadResult& result) override {
    if (previews_ != nullptr && result.outcome == LoadOutcome::Loaded)
      previews_->Grids().LogLoaded(session_.table, session_.header);
  }
  PlacementConsumer* ExtraConsumer(ArrangeMode mode) override {
    return previews_ != nullptr ? &previews_->Grids().Consumer(mode) : nullptr;
  }
#endif

 private:
  bool enabled_;
  [[maybe_unused]] SurveySession& session_;
  [[maybe_unused]] Previews* previews_;
};

int ConvertFolder(const Arguments& args) {
  SurveySession session(args.variant);
  const std::string base = CombinedBaseName(args.combined);
  if (DIR* dir = ::opendir(args.folder.c_str())) {
    ::closedir(dir);
  } else if (!args.quiet) {
    // As in the window, a folder that cannot be listed gives empty combined files.
    std::cerr << "zelvane-convert: " << args.folder << ": " << std::strerror(errno)
              << " (no logs listed)\n";
  }
  const std::unique_ptr<Previews> previews = MakePreviews(args);
  FolderRunResult result;
  {
    ProgressReporter progress(!args.quiet && ::isatty(STDERR_FILENO) != 0, session,
                              previews.get());
    result = ArrangeAllInFolder(session, args.folder, args.outputDir, base, args.options, &progress);
  }
  int pictureStatus = kExitOk;
#if ZELVANE_HAVE_RENDER
  if (previews != nullptr) {
    // The combined name without its ".txt" is the title of the combined maps.
    const std::string title = base.size() > 4 ? base.substr(0, base.size() - 4) : base;
    pictureStatus = previews->WritePictures(base, title, std::cerr);
  }
#endif
  if (result.end == FolderRunEnd::Finished) return pictureStatus;
  std::cerr << result.stoppedLog << ": "
            << LoadMessage(result.end == FolderRunEnd::StoppedEmpty ? LoadOutcome::Empty
                                                                   : LoadOutcome::Failed)
            << "\n";
  return pictureStatus != kExitOk ? pictureStatus : kExitBadLog;
}

// Creates a missing output folder with its parents, as mkdir -p does.
bool MakeOutputFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec) return true;
  std::cerr << "zelvane-convert: " << folder << ": " << ec.message() << "\n";
  return false;
}

int Run(const Arguments& args) {
  if (args.haveOutputDir && !MakeOutputFolder(args.outputDir)) return kExitWriteFailed;
  if (args.havePreview && !MakeOutputFolder(args.previewDir)) return kExitWriteFailed;
  try {
    return args.haveFolder ? ConvertFolder(args) : ConvertLogs(args);
  } catch (const FileWriteError& e) {
    std::cerr << "zelvane-convert: " << e.what() << "\n";
    return kExitWriteFailed;
#if ZELVANE_HAVE_RENDER
  } catch (const RenderError& e) {
    std::cerr << "zelvane-convert: " << e.what() << "\n";
    return kExitWriteFailed;
#endif
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Anything that escapes the run is a fault of the program, not of its use.
  try {
    const CommandLine commandLine = ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!commandLine.arguments) return commandLine.exitStatus;
    return Run(*commandLine.arguments);
  } catch (const std::exception& e) {
    std::cerr << "zelvane-convert: internal error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "zelvane-convert: internal error: unknown exception\n";
  }
  return kExitInternal;
}
