#pragma once
// ARRANGE ALL IN FOLDER as logic: every "*.csv" log of a folder is loaded, arranged both ways
// and appended to the combined files ("ALL_" + B and one point file per table).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "positioning/Arrange.h"
#include "positioning/StoppedPlacement.h"
#include "shell/SurveySession.h"

namespace zelvane {

class PendingFiles;

// The combined name B: the file name part of the chosen path, extension forced to ".txt".
std::string CombinedBaseName(std::string_view chosenPath);

// The name proposed in the save dialog: the first 13 characters of the log name + ".txt".
std::string ProposedCombinedName(std::string_view currentLogName);

// Entries of `folder` whose names end in ".csv" in any letter case, folders skipped,
// in byte order of their names (full paths).
std::vector<std::string> ListSurveyLogs(const std::string& folder);

// The names of the combined files in creation order.
std::vector<std::string> CombinedFileNames(ConverterVariant variant, std::string_view base);

// What the window does around each step of a run. Every hook has a harmless default.
class FolderRunObserver {
 public:
  virtual ~FolderRunObserver() = default;
  // Before log `index` (0-based) of `total` is loaded.
  virtual void LogStarting(std::size_t /*index*/, std::size_t /*total*/,
                           const std::string& /*path*/) {}
  // After the load; `result` tells the outcome.
  virtual void LogLoaded(const LoadResult& /*result*/) {}
  // Around each arrangement of a log.
  virtual void ArrangeStarting(ArrangeMode /*mode*/) {}
  virtual void ArrangeFinished(ArrangeMode /*mode*/) {}
  // After the log has been appended: the window handles its waiting events once.
  virtual void LogAppended() {}
  // A consumer fed every reading of the next arrangement beside the point tables (the
  // converter's map grids), asked after LogLoaded; null for none.
  virtual PlacementConsumer* ExtraConsumer(ArrangeMode /*mode*/) { return nullptr; }
  // Options in force for the next arrangement (the window reads its check boxes).
  virtual ArrangeOptions Options(const ArrangeOptions& start) { return start; }
  // The consumer an arrangement of `mode` places into: the point tables themselves, or a
  // consumer that passes every reading on to them (to show progress, for one).
  virtual PlacementConsumer& Consumer(ArrangeMode /*mode*/, PlacementConsumer& tables) {
    return tables;
  }
};

enum class FolderRunEnd { Finished, StoppedEmpty, StoppedFailed };

struct FolderRunResult {
  FolderRunEnd end = FolderRunEnd::Finished;
  std::size_t logsAppended = 0;
  std::string stoppedLog;  // path of the log that stopped the run
  std::string stopCause;   // why that log did not load (LoadResult::cause)
  // Arrangements that a placement failure stopped early; their logs were appended with the
  // readings placed before the stop.
  std::vector<StoppedPlacement> stoppedPlacements;
};

// Runs the folder conversion. The combined files are created in `outputFolder` with names
// from `base` (already forced to ".txt"); `session.currentLogName` becomes `base` first and
// then each log's name. They are written under temporary names and replace the earlier
// files only once whole: at the end of the run, or, with `pending`, when the caller commits
// them (after its other outputs). Throws FileWriteError when a combined file cannot be
// created or written: every combined file then stays as it was, and no new one is made. A
// run stopped by a log that does not load, by an exception of the observer (the window
// closed) or by one an arrangement let through keeps the logs arranged before it.
FolderRunResult ArrangeAllInFolder(SurveySession& session, const std::string& sourceFolder,
                                   const std::string& outputFolder, const std::string& base,
                                   const ArrangeOptions& options,
                                   FolderRunObserver* observer = nullptr,
                                   PendingFiles* pending = nullptr);

}  // namespace zelvane
