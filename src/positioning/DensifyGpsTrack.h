#pragma once
#include "survey/SurveyTable.h"

namespace zelvane {

// Rewrites runs of repeated coordinate texts in columns 0 and 1 (data rows 4..L): inside a
// run linearly between its anchor and the first differing row, at the end of the table
// extrapolated with the column's most recent step. Throws ConversionError on a coordinate
// that must be parsed and is not a number, InvalidOperation on a step or value that is not
// finite, both located (cells rewritten before stay rewritten).
void DensifyGpsTrack(SurveyTable& table);

}  // namespace zelvane
