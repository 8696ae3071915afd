/*
 * Looks up a CRS by EPSG number in PROJ's database and returns it only after two checks: its type,
 * then the unit of each axis. A refusal is a CrsError that begins with the code, so it can be
 * shown as it stands. The PROJ objects made on the way sit in PjPtr handles, which release them on
 * the throwing paths too.
 */
#include "geo/ProjectedCrs.h"

#include "geo/CrsError.h"

namespace zelvane {

std::string EpsgText(int code) { return "EPSG:" + std::to_string(code); }

namespace {

// The EPSG code of a CRS object, or "" when it carries none.
std::string IdentifierOf(const PJ* crs) {
  // Index 0 is the object's first identifier. Both strings belong to the PROJ object, so the
  // result copies them.
  const char* authority = proj_get_id_auth_name(crs, 0);
  const char* code = proj_get_id_code(crs, 0);
  if (!authority || !code) return "";
  return std::string(authority) + ":" + code;
}

void RequireMetres(const ProjContext& context, const PJ* crs, int code) {
  const PjPtr cs(proj_crs_get_coordinate_system(context.Get(), crs));
  if (!cs) throw CrsError(EpsgText(code) + " has no coordinate system PROJ can read");
  const int axes = proj_cs_get_axis_count(context.Get(), cs.get());
  for (int i = 0; i < axes; ++i) {
    double toMetres = 0;
    const char* unit = nullptr;
    if (!proj_cs_get_axis_info(context.Get(), cs.get(), i, nullptr, nullptr, nullptr, &toMetres,
                               &unit, nullptr, nullptr)) {
      throw CrsError(EpsgText(code) + " has no coordinate system PROJ can read");
    }
    // An exact comparison works because the factor of the metre is exactly 1; an axis in
    // international feet gives 0.3048 and is refused by its unit's name.
    if (toMetres != 1.0) {
      throw CrsError(EpsgText(code) + " measures in " + (unit ? unit : "another unit") +
                     ", not metres: maps and grids need metres");
    }
  }
}

}  // namespace

PjPtr LoadProjectedCrs(const ProjContext& context, int code) {
  const std::string codeText = std::to_string(code);
  PjPtr crs(proj_create_from_database(context.Get(), "EPSG", codeText.c_str(), PJ_CATEGORY_CRS, 0,
                                      nullptr));
  if (!crs) throw CrsError(EpsgText(code) + " is not a known coordinate reference system");

  const PJ_TYPE type = proj_get_type(crs.get());
  // Tested before the general type check, which would refuse a compound CRS too but without naming
  // a part to use. One whose horizontal part is not projected falls through to that check.
  if (type == PJ_TYPE_COMPOUND_CRS) {
    // A projected CRS with a height system: point to its horizontal part, which is what a
    // map needs.
    const PjPtr horizontal(proj_crs_get_sub_crs(context.Get(), crs.get(), 0));
    if (horizontal && proj_get_type(horizontal.get()) == PJ_TYPE_PROJECTED_CRS) {
      const std::string id = IdentifierOf(horizontal.get());
      throw CrsError(EpsgText(code) + " is a compound CRS with heights: name its horizontal part" +
                     (id.empty() ? std::string() : " (" + id + ")") + " instead");
    }
  }
  if (type != PJ_TYPE_PROJECTED_CRS) {
    throw CrsError(EpsgText(code) + " is not a projected CRS: maps and grids need metres");
  }
  RequireMetres(context, crs.get(), code);
  return crs;
}

}  // namespace zelvane
