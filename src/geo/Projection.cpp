/*
 * Builds one PROJ transformation from WGS 84 to the chosen CRS in the constructor and runs it
 * forwards or backwards for Forward and Inverse. Both go through Transform, which turns a result
 * that is not finite into a CrsError quoting the input. The target CRS object is kept beside the
 * transformation because Wkt writes from it.
 */
#include "geo/Projection.h"

#include <cmath>

#include "geo/CrsError.h"
#include "geo/DegreesText.h"
#include "geo/ProjectedCrs.h"

namespace zelvane {

Projection::Projection(int epsgCode, ProjContext context)
    : context_(std::move(context)), epsgCode_(epsgCode) {
  // From here on use context_, not the parameter: that one has been moved from, and its Get would
  // dereference null.
  targetCrs_ = LoadProjectedCrs(context_, epsgCode);
  name_ = proj_get_name(targetCrs_.get());

  const PjPtr geographic(
      proj_create_from_database(context_.Get(), "EPSG", "4326", PJ_CATEGORY_CRS, 0, nullptr));
  if (!geographic)
    throw CrsError("PROJ's database lacks WGS 84 (EPSG:4326): " + context_.LastError());
  const PjPtr operation(proj_create_crs_to_crs_from_pj(context_.Get(), geographic.get(),
                                                       targetCrs_.get(), nullptr, nullptr));
  if (!operation) {
    throw CrsError("PROJ finds no transformation from WGS 84 to " + EpsgText(epsgCode) + ": " +
                   context_.LastError());
  }
  // WGS 84 is latitude-first and some projected CRSs are northing-first; work in longitude,
  // latitude and easting, northing throughout.
  transformation_.reset(proj_normalize_for_visualization(context_.Get(), operation.get()));
  if (!transformation_) {
    throw CrsError("PROJ cannot order the axes of " + EpsgText(epsgCode) + ": " +
                   context_.LastError());
  }
}

PJ_COORD Projection::Transform(PJ_DIRECTION direction, double x, double y, const char* what) {
  PJ_COORD in = proj_coord(x, y, 0, 0);
  const PJ_COORD out = proj_trans(transformation_.get(), direction, in);
  // PROJ marks a failed point with infinite coordinates, so testing the result catches the failure
  // even when no error number is set.
  if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) {
    const int error = proj_errno(transformation_.get());
    // The error number can linger on the transformation object; cleared here, it cannot supply the
    // reason for a later failure.
    proj_errno_reset(transformation_.get());
    std::string reason;
    if (error != 0) {
      const char* text = proj_context_errno_string(context_.Get(), error);
      if (text) reason = std::string(": ") + text;
    }
    throw CrsError(
        std::string(what) + " " + DegreesText(x) + ", " + DegreesText(y) +
        (direction == PJ_FWD ? " cannot be projected into " : " cannot be taken back from ") +
        name_ + reason);
  }
  return out;
}

EastNorth Projection::Forward(LonLat position) {
  const PJ_COORD out = Transform(PJ_FWD, position.lon, position.lat, "longitude, latitude");
  return EastNorth{out.xy.x, out.xy.y};
}

LonLat Projection::Inverse(EastNorth position) {
  const PJ_COORD out = Transform(PJ_INV, position.east, position.north, "easting, northing");
  // lp and xy name the same two doubles of the PJ_COORD union, so the finiteness check in
  // Transform covers these as well.
  return LonLat{out.lp.lam, out.lp.phi};
}

std::string Projection::Wkt(WktVersion version) const {
  const PJ_WKT_TYPE type = version == WktVersion::Wkt2 ? PJ_WKT2_2019 : PJ_WKT1_ESRI;
  // PROJ reads the options up to the null entry, which must stay last.
  const char* const options[] = {"MULTILINE=NO", nullptr};
  const char* wkt = proj_as_wkt(context_.Get(), targetCrs_.get(), type, options);
  if (!wkt)
    throw CrsError("PROJ cannot write " + EpsgText(epsgCode_) + " as WKT: " + context_.LastError());
  return wkt;
}

// PROJ objects are tied to their context, so the clone looks the code up afresh in a new one. The
// search paths go along so that it looks for the database in the same folders.
Projection Projection::Clone() const {
  return Projection(epsgCode_, ProjContext(context_.SearchPaths()));
}

}  // namespace zelvane
