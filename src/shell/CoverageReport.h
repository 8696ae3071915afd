#pragma once
// The coverage check of one mode as the report lists it: the converter's --report and the
// window's REPORT of a folder run say the same.

#include <string>

#include "mapping/CoverageMap.h"
#include "processing/RepairReport.h"

namespace zelvane {

// `frame` names the frame of the metres ("EPSG:32637", "encoder frame").
CoverageReport CoverageReportOf(ArrangeMode mode, const CoverageResult& result, std::string frame);

}  // namespace zelvane
