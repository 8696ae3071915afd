#pragma once
// --crs EPSG:N against the survey: the first log with GPS positions is compared with the CRS's
// area of use, and a track far outside it is warned about once. The run goes on.

#include <ostream>
#include <string>

#include "geo/CrsChoice.h"
#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

class CrsAreaCheck {
 public:
  // quiet: --quiet, no warning is written.
  CrsAreaCheck(CrsChoice choice, bool quiet) : choice_(choice), quiet_(quiet) {}

  // Each loaded log, until one with a track has been compared.
  void LogLoaded(const SurveyTable& table, const LogHeader& header, std::ostream& err);

 private:
  CrsChoice choice_;
  bool quiet_;
  bool done_ = false;
};

}  // namespace zelvane
