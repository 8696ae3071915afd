#include "CrsAreaCheck.h"

#include "geo/RunProjection.h"
#include "geo/TrackExtent.h"

namespace zelvane {

void CrsAreaCheck::LogLoaded(const SurveyTable& table, const LogHeader& header, std::ostream& err) {
  if (done_ || choice_.kind != CrsChoice::Kind::Epsg) return;
  // A log without GPS positions says nothing of where the survey lies: the next one may.
  if (!TrackExtentOfLog(table, header)) return;
  done_ = true;
  const std::string warning = CrsAreaWarningOfLog(choice_, table, header);
  if (!warning.empty() && !quiet_) err << "zelvane-convert: warning: " << warning << "\n";
}

}  // namespace zelvane
