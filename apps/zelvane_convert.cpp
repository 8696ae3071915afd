// zelvane-convert: the headless converter. Writes the same files as the window's SAVE FILES
// and ARRANGE ALL IN FOLDER commands, for scripts and servers.

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ConverterExitStatus.h"
#include "ConverterOptions.h"
#include "output/FileWriter.h"
#include "output/PointFilesWriter.h"
#include "positioning/ArrangeBothWays.h"
#include "shell/FolderRun.h"
#include "shell/RunReport.h"
#include "shell/SurveySession.h"
#include "survey/PathNames.h"

namespace {

using namespace zelvane;

using Arguments = ConverterArguments;

// Both arrangements of a loaded log, written as point files. The readings go straight from
// the placement into the files: the converter never holds the point tables. The GPS files
// are committed before the encoder files, and both arrangements may run at once. Returns
// the arrangements that stopped early.
std::vector<StoppedPlacement> ArrangeAndWrite(SurveySession& session, const std::string& log,
                                              const ArrangeOptions& options,
                                              const std::string& folder) {
  PointFilesWriter gpsFiles(session.variant, ArrangeMode::Gps, folder, session.currentLogName);
  PointFilesWriter encFiles(session.variant, ArrangeMode::Enc, folder, session.currentLogName);
  const BothOutcomes outcomes =
      ArrangeBothWays(session.table, session.header, session.variant, options, gpsFiles,
                      encFiles, [&] { gpsFiles.Commit(); });
  encFiles.Commit();
  std::vector<StoppedPlacement> stopped;
  for (const auto& [mode, outcome] :
       {std::pair{ArrangeMode::Gps, &outcomes.gps}, std::pair{ArrangeMode::Enc, &outcomes.enc}})
    if (auto stop = StoppedPlacementOf(log, mode, *outcome, session.table, session.variant))
      stopped.push_back(std::move(*stop));
  return stopped;
}

void Warn(const Arguments& args, const std::string& text) {
  if (!args.quiet && !text.empty()) std::cerr << "zelvane-convert: warning: " << text << "\n";
}

int ConvertLogs(const Arguments& args) {
  SurveySession session(args.variant);
  int status = kExitOk;
  for (const std::string& log : args.logs) {
    const LoadResult load = OpenLog(session, log);
    if (load.outcome != LoadOutcome::Loaded) std::cerr << LoadFailureText(log, load) << "\n";
    if (const std::string other = OtherVariantText(args.variant, load.shape); !other.empty())
      Warn(args, log + ": " + other);
    if (load.outcome != LoadOutcome::Loaded) {
      status = FirstExitStatus(status, kExitBadLog);
      continue;
    }
    const std::string folder = args.haveOutputDir ? args.outputDir : FolderOfPath(log);
    for (const StoppedPlacement& stopped : ArrangeAndWrite(session, log, args.options, folder)) {
      Warn(args, PlacementStopText(stopped));
      status = FirstExitStatus(status, kExitPlacementStopped);
    }
    if (args.verbose)
      std::cerr << log << ": " << FilesWrittenText(2 * ComponentCount(args.variant), folder)
                << "\n";
  }
  return status;
}

// The progress line on a terminal, and a warning for each log that looks like one of the
// other variant.
class ProgressReporter : public FolderRunObserver {
 public:
  ProgressReporter(const Arguments& args, bool enabled) : args_(args), enabled_(enabled) {}
  void LogStarting(std::size_t index, std::size_t total, const std::string& path) override {
    path_ = path;
    if (enabled_) std::cerr << "\r[" << index + 1 << "/" << total << "] " << path << "\x1b[K";
  }
  void LogLoaded(const LoadResult& result) override {
    const std::string other = OtherVariantText(args_.variant, result.shape);
    if (other.empty() || args_.quiet) return;
    if (enabled_) std::cerr << "\r\x1b[K";
    Warn(args_, path_ + ": " + other);
  }
  ~ProgressReporter() override {
    if (enabled_) std::cerr << "\r\x1b[K";
  }

 private:
  const Arguments& args_;
  bool enabled_;
  std::string path_;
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
  FolderRunResult result;
  {
    ProgressReporter progress(args, !args.quiet && ::isatty(STDERR_FILENO) != 0);
    result = ArrangeAllInFolder(session, args.folder, args.outputDir, base, args.options, &progress);
  }
  int status = kExitOk;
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
              << FolderRunSummary(result, CombinedFileNames(args.variant, base).size(),
                                  args.outputDir)
              << "\n";
  return status;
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
  try {
    return args.haveFolder ? ConvertFolder(args) : ConvertLogs(args);
  } catch (const FileWriteError& e) {
    std::cerr << "zelvane-convert: " << e.what() << "\n";
    return kExitWriteFailed;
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
