// zelvane-convert: the headless converter. Writes the same files as the window's SAVE FILES
// and ARRANGE ALL IN FOLDER commands, for scripts and servers.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "output/FileWriter.h"
#include "output/PointFilesWriter.h"
#include "positioning/ArrangeBothWays.h"
#include "shell/FolderRun.h"
#include "shell/SurveySession.h"
#include "survey/PathNames.h"

namespace {

using namespace zelvane;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitBadLog = 2;
constexpr int kExitWriteFailed = 3;
constexpr int kExitInternalFailure = 5;  // out of memory, a logic error

const char kUsage[] =
    "Usage:\n"
    "  zelvane-convert --variant 3c|gradiometer [--avg-heading] [--level-signals]\n"
    "                  [--output-dir DIR] LOG...\n"
    "      Converts each LOG into its GPS and encoder point files, written into DIR\n"
    "      (default: the folder of LOG).\n"
    "  zelvane-convert --variant 3c|gradiometer [--avg-heading] [--level-signals]\n"
    "                  --folder SRC_DIR --combined NAME [--output-dir DIR]\n"
    "      Converts every *.csv log of SRC_DIR into the combined files named from NAME,\n"
    "      written into DIR (default: the current directory).\n"
    "\n"
    "Options:\n"
    "  --variant 3c|gradiometer  the cart: three-component or gradiometer\n"
    "  --avg-heading             one heading for the whole log (AVERAGE THE HEADING)\n"
    "  --level-signals           subtract each sensor's mean (ARRANGE SIGNAL LEVELS)\n"
    "  --output-dir DIR          where the files go\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 all converted; 1 bad usage; 2 a log was empty or malformed;\n"
    "3 an output file could not be written.\n";

struct Arguments {
  bool haveVariant = false;
  ConverterVariant variant = ConverterVariant::ThreeComponent;
  ArrangeOptions options;
  std::string outputDir;
  bool haveOutputDir = false;
  std::string folder;
  bool haveFolder = false;
  std::string combined;
  bool haveCombined = false;
  std::vector<std::string> logs;
};

int UsageError(const std::string& message) {
  std::cerr << "zelvane-convert: " << message << "\n\n" << kUsage;
  return kExitUsage;
}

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
  int status = kExitOk;
  for (const std::string& log : args.logs) {
    const LoadResult load = OpenLog(session, log);
    if (load.outcome != LoadOutcome::Loaded) {
      std::cerr << log << ": " << LoadMessage(load.outcome) << "\n";
      status = kExitBadLog;
      continue;
    }
    const std::string folder = args.haveOutputDir ? args.outputDir : FolderOfPath(log);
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
  } else {
    // As in the window, a folder that cannot be listed gives empty combined files.
    std::cerr << "zelvane-convert: " << args.folder << ": " << std::strerror(errno)
              << " (no logs listed)\n";
  }
  FolderRunResult result;
  {
    ProgressReporter progress(::isatty(STDERR_FILENO) != 0);
    result = ArrangeAllInFolder(session, args.folder, args.outputDir, base, args.options, &progress);
  }
  if (result.end == FolderRunEnd::Finished) return kExitOk;
  std::cerr << result.stoppedLog << ": "
            << LoadMessage(result.end == FolderRunEnd::StoppedEmpty ? LoadOutcome::Empty
                                                                   : LoadOutcome::Failed)
            << "\n";
  return kExitBadLog;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* option) -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(std::string(option) + " needs a value");
      return argv[++i];
    };
    try {
      if (a == "--help" || a == "-h") {
        std::cout << kUsage;
        return kExitOk;
      } else if (a == "--version") {
        std::cout << "zelvane-convert " << ZELVANE_VERSION << "\n";
        return kExitOk;
      } else if (a == "--variant") {
        const std::string v = value("--variant");
        if (v == "3c") {
          args.variant = ConverterVariant::ThreeComponent;
        } else if (v == "gradiometer") {
          args.variant = ConverterVariant::Gradiometer;
        } else {
          return UsageError("unknown variant '" + v + "' (use 3c or gradiometer)");
        }
        args.haveVariant = true;
      } else if (a == "--avg-heading") {
        args.options.averageHeading = true;
      } else if (a == "--level-signals") {
        args.options.levelSignals = true;
      } else if (a == "--output-dir") {
        args.outputDir = value("--output-dir");
        args.haveOutputDir = true;
      } else if (a == "--folder") {
        args.folder = value("--folder");
        args.haveFolder = true;
      } else if (a == "--combined") {
        args.combined = value("--combined");
        args.haveCombined = true;
      } else if (a == "--") {
        for (++i; i < argc; ++i) args.logs.push_back(argv[i]);
      } else if (a.size() > 1 && a[0] == '-') {
        return UsageError("unknown option '" + a + "'");
      } else {
        args.logs.push_back(a);
      }
    } catch (const std::invalid_argument& e) {
      return UsageError(e.what());
    }
  }
  if (!args.haveVariant) return UsageError("--variant is required");
  if (args.haveOutputDir && args.outputDir.empty()) return UsageError("--output-dir is empty");
  if (args.haveFolder != args.haveCombined)
    return UsageError("--folder and --combined go together");
  if (args.haveFolder && !args.logs.empty())
    return UsageError("give either LOG files or --folder, not both");
  if (!args.haveFolder && args.logs.empty()) return UsageError("no LOG given");
  if (args.haveCombined && BareFileName(args.combined).empty())
    return UsageError("--combined needs a file name");
  if (args.haveFolder) {
    struct stat st {};
    if (::stat(args.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return UsageError("'" + args.folder + "' is not a folder");
  }

  try {
    return args.haveFolder ? ConvertFolder(args) : ConvertLogs(args);
  } catch (const FileWriteError& e) {
    std::cerr << "zelvane-convert: " << e.what() << "\n";
    return kExitWriteFailed;
  } catch (const std::bad_alloc&) {
    std::cerr << "zelvane-convert: internal failure: out of memory\n";
    return kExitInternalFailure;
  } catch (const std::exception& e) {
    std::cerr << "zelvane-convert: internal failure: " << e.what() << "\n";
    return kExitInternalFailure;
  }
}
