/*
 * Applies a run's CRS choice to a log. A UTM choice needs the log's track extent to arrive at a
 * code, while an EPSG choice already holds one and uses the track just for the area warning.
 * NoProjection stands in with NaN positions where no CRS could be fixed.
 */
#include "geo/RunProjection.h"

#include <limits>
#include <optional>

#include "geo/CrsAreaOfUse.h"
#include "geo/CrsError.h"
#include "geo/TrackExtent.h"

namespace zelvane {
namespace {

class Unprojected : public CoordinateTransform {
 public:
  MetricPoint Forward(double, double) override {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return MetricPoint{nan, nan};
  }
};

}  // namespace

ResolvedCrs ResolveCrsOfFirstLog(const CrsChoice& choice, const SurveyTable& table,
                                 const LogHeader& header) {
  // Returns before the track is read, so a log without GPS positions is no error here.
  if (choice.kind != CrsChoice::Kind::Utm) return ResolvedCrs{choice.epsg, {}};
  const std::optional<LonLatExtent> track = TrackExtentOfLog(table, header);
  if (!track) throw CrsError("the first log has no GPS position to choose a UTM zone from");
  return ResolveCrs(choice, *track);
}

std::string CrsAreaWarningOfLog(const CrsChoice& choice, const SurveyTable& table,
                                const LogHeader& header) {
  if (choice.kind != CrsChoice::Kind::Epsg) return "";
  const std::optional<LonLatExtent> track = TrackExtentOfLog(table, header);
  if (!track) return "";
  return CrsAreaWarning(ProjContext(), choice.epsg, *track);
}

// Callers borrow the one static object and must not delete it.
CoordinateTransform& NoProjection() {
  static Unprojected unprojected;
  return unprojected;
}

}  // namespace zelvane
