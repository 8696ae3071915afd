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
#include "output/PointFiles.h"
#include "output/PointFilesWriter.h"
#include "positioning/Arrange.h"
#include "shell/FolderRun.h"
#include "shell/SurveySession.h"

namespace {

using namespace zelvane;

using Arguments = ConverterArguments;

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Joins a thread however the scope is left.
class JoiningThread {
 public:
  template <typename F>
  explicit JoiningThread(F&& f) : thread_(std::forward<F>(f)) {}
  ~JoiningThread() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// Both arrangements of a loaded log, written as point files. The encoder placement reads
// only the count and reading cells, which the GPS arrangement never writes; when none of
// them was rewritten on loading (they are then read straight from the file buffer), the two
// run at once on the two cores. The files are the same either way, and the encoder files
// are committed only after the GPS files, as when the two run one after the other.
void ArrangeAndWrite(SurveySession& session, const ArrangeOptions& options,
                     const std::string& folder) {
  PointFilesWriter gpsFiles(session.variant, ArrangeMode::Gps, folder, session.currentLogName);
  if (session.table.HasWrittenCells(2, 3)) {
    ArrangeToGps(session.table, session.header, options, gpsFiles);
    gpsFiles.Commit();
    PointFilesWriter encFiles(session.variant, ArrangeMode::Enc, folder, session.currentLogName);
    ArrangeToEnc(session.table, session.header, options, encFiles);
    encFiles.Commit();
    return;
  }
  PointFilesWriter encFiles(session.variant, ArrangeMode::Enc, folder, session.currentLogName);
  std::exception_ptr encFailure;
  {
    JoiningThread encoder([&] {
      try {
        ArrangeToEnc(session.table, session.header, options, encFiles);
      } catch (...) {
        encFailure = std::current_exception();
      }
    });
    ArrangeToGps(session.table, session.header, options, gpsFiles);
    encoder.Join();
    gpsFiles.Commit();
  }
  if (encFailure) std::rethrow_exception(encFailure);
  encFiles.Commit();
}

int ConvertLogs(const Arguments& args) {
  SurveySession session(args.variant);
  int status = kExitOk;
  for (const std::string& log : args.logs) {
    const LoadResult load = OpenLog(session, log);
    if (load.outcome != LoadOutcome::Loaded) {
      std::cerr << log << ": " << LoadMessage(load.outcome) << "\n";
      status = kExitBadLog;
      continue;
    }
    const std::string folder = args.haveOutputDir ? args.outputDir : FolderOfPath(log);
    // The readings go straight from the placement into the point files: the converter never
    // holds the point tables, and X and Y are formatted once per reading for all tables.
    ArrangeAndWrite(session, args.options, folder);
  }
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
  FolderRunResult result;
  {
    ProgressReporter progress(!args.quiet && ::isatty(STDERR_FILENO) != 0);
    result = ArrangeAllInFolder(session, args.folder, args.outputDir, base, args.options, &progress);
  }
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
