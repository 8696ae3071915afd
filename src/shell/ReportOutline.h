#pragma once
// The repair report as a reader sees it: an outline of labelled values (the run, then each log
// with its fixes, repairs, lag, placements and sensors) and, per log, a table with one row per
// sensor. The window shows both; the texts are plain bytes (log names as the file system gives
// them).

#include <string>
#include <vector>

#include "processing/RepairReport.h"

namespace zelvane {

struct OutlineNode {
  std::string label;
  std::string value;
  std::vector<OutlineNode> children;
};

// Children of the root: "Run", then one node per log labelled with the log's name.
// `components`: 3 for a three-component run, 2 for a gradiometer run.
OutlineNode ReportOutline(const RunReport& report, int components);

struct SensorTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // one per sensor, sensor 1 first
};

// The checks of every sensor of one log, one row each.
SensorTable SensorTableOf(const LogReport& log, int components);

}  // namespace zelvane
