// Arbitrary bytes as the settings file of zelvane-convert --config, read by the converter's own
// command-line parser with every check it makes, under one of a few command lines the first
// byte picks. Every input must end as a run the checks let through, a usage error, or the help
// or version text; a run let through must carry only values the conversion can take.

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "ConverterExitStatus.h"
#include "ConverterOptions.h"

namespace {

using namespace zelvane;

void Check(bool condition) {
  if (!condition) std::abort();
}

// A folder of its own for the settings file, made once and removed at exit; /dev/shm keeps
// the writes in memory.
const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/zelvane-fuzz-settings-XXXXXX"
                                                        : "/tmp/zelvane-fuzz-settings-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr);
    return pattern;
  }();
  static const bool removedAtExit = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)removedAtExit;
  return folder;
}

// The command lines around the file: the file alone with a log, the file giving the whole
// run, the command line overriding the file, and a folder run.
std::vector<std::string> CommandLineFor(std::uint8_t selector, const std::string& settings) {
  const std::string& folder = ScratchFolder();
  switch (selector % 4) {
    case 0:
      return {"zelvane-convert", "--config", settings, "run01.csv"};
    case 1:
      return {"zelvane-convert", "--config", settings};
    case 2:
      return {"zelvane-convert", "--variant", "3c",           "--config", settings,   "--quiet",
              "--level",         "median",    "--output-dir", folder,     "run01.csv"};
    default:
      return {"zelvane-convert", "--config", settings, "--folder", folder, "--combined", "day"};
  }
}

// What every run the checks let through must hold.
void CheckArguments(const ConverterArguments& args) {
  Check(args.haveVariant);
  Check(args.haveFolder == args.haveCombined);
  Check(args.haveFolder != !args.logs.empty());
  Check(!args.haveOutputDir || !args.outputDir.empty());
  Check(!(args.verbose && args.quiet));
  const ProcessingOptions& p = args.processing;
  if (p.despike) {
    Check(p.despike->window >= 3 && p.despike->window % 2 == 1);
    Check(std::isfinite(p.despike->threshold) && p.despike->threshold > 0);
  }
  Check(p.trimmedFraction >= 0 && p.trimmedFraction <= 0.5);
  Check(p.level == LevelMethod::Trimmed || p.trimmedFraction == 0);
  Check(!(p.lag && p.lagAuto));
  Check(!p.lag || std::isfinite(*p.lag));
  Check(!args.cellM || (std::isfinite(*args.cellM) && *args.cellM > 0));
  Check(!args.blankM || (std::isfinite(*args.blankM) && *args.blankM >= 0));
  Check(!args.havePreview || !args.previewDir.empty());
  Check(!args.haveGrid || !args.gridDir.empty());
  Check(!args.haveEncoderOrigin || args.haveGrid || args.haveGpkg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string settings = ScratchFolder() + "/team.toml";
  {
    std::ofstream file(settings, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    Check(static_cast<bool>(file));
  }
  const std::vector<std::string> words = CommandLineFor(data[0], settings);
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());

  std::ostringstream out, err;
  const CommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
  if (parsed.arguments) {
    Check(parsed.exitStatus == kExitOk && out.str().empty() && err.str().empty());
    CheckArguments(*parsed.arguments);
  } else if (parsed.exitStatus == kExitOk) {
    // Help or version, asked for by the file.
    Check(!out.str().empty() && err.str().empty());
  } else {
    Check(parsed.exitStatus == kExitUsage && out.str().empty());
    Check(err.str().rfind("zelvane-convert: ", 0) == 0);
    Check(err.str().find("\n\nUsage:\n") != std::string::npos);
  }
  return 0;
}
