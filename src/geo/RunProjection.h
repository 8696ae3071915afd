#pragma once
// The projection a run fixes on its first log, shared by its grids and its coverage check: the
// chosen EPSG code, or the UTM zone of the first log's track centre.

#include <string>

#include "geo/CrsChoice.h"
#include "mapping/CoordinateTransform.h"
#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// The CRS of a run whose first log is `table`; CrsError when the choice is UTM and the log has
// no GPS position to choose a zone from (or no zone covers it).
ResolvedCrs ResolveCrsOfFirstLog(const CrsChoice& choice, const SurveyTable& table,
                                 const LogHeader& header);

// A warning when the CRS chosen by its EPSG code is meant for ground far from the track of the
// log (CrsAreaOfUse.h); empty for a UTM choice, a log without GPS positions or a track within.
std::string CrsAreaWarningOfLog(const CrsChoice& choice, const SurveyTable& table,
                                const LogHeader& header);

// For the GPS readings of a run whose CRS could not be fixed: every position NaN, which the
// grids and the coverage ignore. Stateless, shared.
CoordinateTransform& NoProjection();

}  // namespace zelvane
