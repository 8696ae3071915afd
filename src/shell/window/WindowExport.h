#pragma once
// The window's EXPORT as logic: the GIS files of the arranged tables of the current log, or of
// every log of a folder run, made as the converter makes them (GisRunFiles) so that both give
// the same layers, fields and metadata for the same log and options.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/GisRunFiles.h"
#include "shell/SurveySession.h"
#include "shell/window/PlacementDetails.h"

namespace zelvane {

// Told now and then how far an export has come ("gps_readings: 65536 of 120000 readings").
using ExportProgress = std::function<void(const std::string& text)>;

struct ExportResult {
  std::array<std::uint64_t, 2> features{};  // written into the GPS and the encoder layer
  std::size_t logs = 0;                     // logs whose readings were exported
  std::vector<GisMessage> messages;         // notes and refusals of the grids, in order
  std::size_t gridFiles = 0;                // GeoTIFFs written
  // A folder export stops at a log that does not load, with the logs before it exported.
  std::string stoppedLog;
  LoadResult stop;
};

// Exports the point tables of `session` as they were placed (`details`, GPS and encoder); a
// mode whose tables were not arranged is left out. Throws ExportError, CrsError or
// GridOptionError with the message for the user; nothing is left half-written then.
ExportResult ExportArrangedTables(const SurveySession& session,
                                  const std::array<const PlacementDetails*, 2>& details,
                                  GisFileSettings settings, const ExportProgress& progress);

// Loads every log of `sourceFolder` again (in byte order of their names) and arranges it both
// ways with `options` into one layer per mode, and the grids of the combined tables named
// after `combinedBase`, as the converter's folder run does. A log that does not load stops the
// export as it stops a folder run; the logs before it stay in the files.
ExportResult ExportFolderRun(ConverterVariant variant, const std::string& sourceFolder,
                             const std::string& combinedBase, const ArrangeOptions& options,
                             GisFileSettings settings, const ExportProgress& progress);

}  // namespace zelvane
