#pragma once
// The dig list as a CSV file, one row per target of each mode: the converter's --targets file
// and the map window's export write the same text.

#include <string>
#include <vector>

#include "positioning/PlacementConsumer.h"
#include "processing/RepairReport.h"

namespace zelvane {

inline constexpr const char* kTargetCsvHeader =
    "id,mode,x,y,lon,lat,depth,moment,fit,amplitude,sigma_x,sigma_y,sigma_depth";

struct ModeTargets {
  ArrangeMode mode = ArrangeMode::Gps;
  std::vector<TargetRow> rows;
};

// The header line, then the rows of each entry in order: fixed decimals, '.' whatever the
// locale, longitude and latitude left empty where a row has none.
std::string TargetCsvText(const std::vector<ModeTargets>& lists);

}  // namespace zelvane
