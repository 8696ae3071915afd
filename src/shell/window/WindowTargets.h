#pragma once
// The dig list of what the map window shows, found as the converter's --targets finds it
// (TargetRun): over the arranged tables of the loaded log, replayed as placed, or over every log
// of the last folder run, loaded and arranged again.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/SurveySession.h"
#include "shell/TargetCsv.h"
#include "shell/window/PlacementDetails.h"

namespace zelvane {

// Told now and then how far the search has come; may throw to stop it.
using TargetProgress = std::function<void(const std::string& line)>;

// The folder run whose logs the dig list loads again.
struct TargetFolderRun {
  std::string sourceFolder;
  ArrangeOptions options;
};

struct FoundTargets {
  std::vector<ModeTargets> lists;  // one per mode searched: GPS, then encoder
  // "GPS 4 targets (EPSG:32637), encoder 4 targets; 8 logs"; what kept a mode out.
  std::string summary;
};

// The targets of the tables of `session` whose arrangements `details` (GPS, encoder) kept; a
// mode whose tables were not arranged is left out.
FoundTargets FindTargetsOfTables(const SurveySession& session,
                                 const std::array<const PlacementDetails*, 2>& details,
                                 const TargetProgress& progress);

// The targets of every log of `run.sourceFolder` (in byte order of their names) arranged both
// ways with `run.options`; a log that does not load ends the run there, as a folder run ends.
FoundTargets FindTargetsOfFolderRun(ConverterVariant variant, const TargetFolderRun& run,
                                    const TargetProgress& progress);

}  // namespace zelvane
