#pragma once
// The rectangle a loaded log's track covers, read from its coordinate cells: the extent of the
// densified track, since densifying only interpolates between the fixes already there.

#include <optional>

#include "geo/UtmZone.h"
#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// Signed degrees (the header's hemisphere signs applied) over the data rows. Cells that do
// not parse or are not finite are passed over; nullopt when no row has both coordinates.
std::optional<LonLatExtent> TrackExtentOfLog(const SurveyTable& table, const LogHeader& header);

}  // namespace zelvane
