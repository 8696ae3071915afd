/*
 * Collects placed readings of both modes in one TargetRun, then picks, fits and lists the targets
 * with a one-line summary. The readings come from the kept arrangements of the loaded session or
 * from the logs of a folder, loaded and arranged again. TargetRun is told of a log before its
 * readings arrive, and the shared Finished step runs once after the last of them. Progress calls
 * double as cancel points, because the callback may throw and so unwind the search.
 */
#include "shell/window/WindowTargets.h"

#include "shell/FolderRun.h"
#include "shell/TargetRun.h"
#include "shell/window/ConvertersGridder.h"
#include "survey/PathNames.h"

namespace zelvane {
namespace {

// The converter's defaults: the map's UTM zone, the field measured or the axial dipole's.
TargetRunSettings DefaultSettings(ConverterVariant variant) {
  TargetRunSettings settings;
  settings.variant = variant;
  return settings;
}

int ModeIndex(ArrangeMode mode) { return mode == ArrangeMode::Gps ? 0 : 1; }

const char* ModeName(ArrangeMode mode) { return mode == ArrangeMode::Gps ? "GPS" : "encoder"; }

// Picks and fits both modes, then lists the modes that were placed.
FoundTargets Finished(TargetRun& run, const std::array<bool, 2>& placed,
                      const TargetProgress& progress, const std::string& logs) {
  // Last chance to cancel before the fits start.
  if (progress) progress("picking and fitting the targets");
  UseTheConvertersGridder();
  run.Finish();
  // A cancel asked for while the fits ran drops what they found.
  if (progress) progress("targets found");
  FoundTargets found;
  for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    // A mode that was not placed appears in neither the lists nor the summary.
    if (!placed[ModeIndex(mode)]) continue;
    if (!found.summary.empty()) found.summary += ", ";
    found.summary += ModeName(mode);
    // A mode that cannot be listed still shows in the summary with its reason, but adds no entry
    // to `lists`. So `lists` can be shorter than the summary suggests, and its entries are told
    // apart by their mode and not by position.
    if (!run.List(mode)) {
      found.summary += ": " + run.ProjectionError();
      continue;
    }
    std::vector<TargetRow> rows = run.RowsOf(mode);
    // Gives for example "GPS 1 target (EPSG:32637)" or "GPS 4 targets (EPSG:32637)".
    found.summary +=
        " " + std::to_string(rows.size()) + (rows.size() == 1 ? " target" : " targets");
    found.summary += " (" + run.FrameName(mode) + ")";
    found.lists.push_back({mode, std::move(rows)});
  }
  if (!logs.empty()) found.summary += "; " + logs;
  return found;
}

}  // namespace

FoundTargets FindTargetsOfTables(const SurveySession& session,
                                 const std::array<const PlacementDetails*, 2>& details,
                                 const TargetProgress& progress) {
  TargetRun run(DefaultSettings(session.variant));
  run.LogLoaded(session.table, session.header);
  // Starts with both modes false; the loop sets a flag only for a mode whose arrangement is
  // replayed.
  std::array<bool, 2> placed{};
  for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    const PlacementDetails* kept = details[ModeIndex(mode)];
    if (kept == nullptr || !kept->Arranged()) continue;
    placed[ModeIndex(mode)] = true;
    const std::size_t total = kept->Count();
    kept->Replay(session.Tables(mode), *run.Consumer(mode), [&](std::size_t done) {
      if (progress)
        progress(std::string(ModeName(mode)) + " readings: " + std::to_string(done) + " of " +
                 std::to_string(total));
    });
  }
  // The empty text leaves out the log count, which only a folder run has.
  return Finished(run, placed, progress, {});
}

FoundTargets FindTargetsOfFolderRun(ConverterVariant variant, const TargetFolderRun& folderRun,
                                    const TargetProgress& progress) {
  TargetRun run(DefaultSettings(variant));
  SurveySession session(variant);
  const std::vector<std::string> logs = ListSurveyLogs(folderRun.sourceFolder);
  std::size_t arranged = 0;
  std::string stop;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (progress)
      progress("log " + std::to_string(i + 1) + " of " + std::to_string(logs.size()) + ": " +
               BareFileName(logs[i]));
    const LoadResult load = OpenLog(session, logs[i]);
    if (load.outcome != LoadOutcome::Loaded) {
      // Keeps the cause for the end of the summary; the targets of the logs before this one are
      // still searched.
      stop = "; stopped at " + BareFileName(logs[i]) + ": " + load.cause;
      break;
    }
    // Called for each log in turn on the same run, so the targets are found over the readings of
    // the whole folder and not log by log.
    run.LogLoaded(session.table, session.header);
    ArrangeToGps(session.table, session.header, variant, folderRun.options,
                 *run.Consumer(ArrangeMode::Gps));
    ArrangeToEnc(session.table, session.header, variant, folderRun.options,
                 *run.Consumer(ArrangeMode::Enc));
    ++arranged;
  }
  // Every loaded log is arranged both ways, so the two flags are equal. Both are false when the
  // folder has no logs or the first one does not load, and then no mode is listed.
  const std::array<bool, 2> placed{arranged > 0, arranged > 0};
  // With a failure at the fourth log this ends the summary with "; 3 logs; stopped at name:
  // cause".
  return Finished(run, placed, progress,
                  std::to_string(arranged) + (arranged == 1 ? " log" : " logs") + stop);
}

}  // namespace zelvane
