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
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ConverterExitStatus.h"
#include "ConverterOptions.h"
#include "ProcessingRun.h"
#include "output/FileWriter.h"
#include "output/PointFilesWriter.h"
#include "positioning/ArrangeBothWays.h"
#include "shell/FolderRun.h"
#include "shell/SurveySession.h"
#include "survey/PathNames.h"

namespace {

using namespace zelvane;

using Arguments = ConverterArguments;

// Both arrangements of a loaded log, written as point files. The readings go straight from
// the placement into the files: the converter never holds the point tables. The GPS files
// are committed before the encoder files, and both arrangements may run at once.
void ArrangeAndWrite(SurveySession& session, const ArrangeOptions& options,
                     const std::string& folder) {
  PointFilesWriter gpsFiles(session.variant, ArrangeMode::Gps, folder, session.currentLogName);
  PointFilesWriter encFiles(session.variant, ArrangeMode::Enc, folder, session.currentLogName);
  ArrangeBothWays(session.table, session.header, session.variant, options, gpsFiles, encFiles,
                  [&] { gpsFiles.Commit(); });
  encFiles.Commit();
}

int ConvertLogs(const Arguments& args) {
  SurveySession session(args.variant);
  const std::unique_ptr<FieldProcessing> processing = StartProcessing(args);
  ArrangeOptions options = args.options;
  options.processing = processing.get();
  if (processing) SurveyPass(*processing, args.variant, args.logs);
  int status = kExitOk;
  for (const std::string& log : args.logs) {
    const LoadResult load = OpenLog(session, log);
    if (load.outcome != LoadOutcome::Loaded) {
      std::cerr << log << ": " << LoadMessage(load.outcome) << "\n";
      status = kExitBadLog;
      continue;
    }
    if (processing)
      processing->Prepare(session.table, session.header, session.currentLogName, load.counters);
    const std::string folder = args.haveOutputDir ? args.outputDir : FolderOfPath(log);
    ArrangeAndWrite(session, options, folder);
  }
  FinishProcessing(processing.get(), args);
  return status;
}

class ProgressReporter : public FolderRunObserver {
 public:
  explicit ProgressReporter(bool enabled) : enabled_(enabled) {}
  void LogStarting(std::size_t index, std::size_t total, const std::string& path) override {
    if (enabled_) std::cerr << "\r[" << index + 1 << "/" << total << "] " << path << "\x1b[K";
  }
  ~ProgressReporter() override {
    if (enabled_) std::cerr << "\r\x1b[K";
  }

 private:
  bool enabled_;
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
  const std::unique_ptr<FieldProcessing> processing = StartProcessing(args);
  ArrangeOptions options = args.options;
  options.processing = processing.get();
  if (processing) SurveyPass(*processing, args.variant, ListSurveyLogs(args.folder));
  FolderRunResult result;
  {
    ProgressReporter progress(!args.quiet && ::isatty(STDERR_FILENO) != 0);
    std::optional<PreparingObserver> preparing;
    if (processing) preparing.emplace(*processing, session, progress);
    result = ArrangeAllInFolder(session, args.folder, args.outputDir, base, options,
                                preparing ? static_cast<FolderRunObserver*>(&*preparing) : &progress);
  }
  FinishProcessing(processing.get(), args);
  if (result.end == FolderRunEnd::Finished) return kExitOk;
  std::cerr << result.stoppedLog << ": "
            << LoadMessage(result.end == FolderRunEnd::StoppedEmpty ? LoadOutcome::Empty
                                                                   : LoadOutcome::Failed)
            << "\n";
  return kExitBadLog;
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
