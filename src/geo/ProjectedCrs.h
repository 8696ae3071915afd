#pragma once
// A projected CRS from the EPSG register, checked to be usable for maps and grids: known to
// PROJ, projected (not geographic, geocentric or compound) and measured in metres.

#include <string>

#include "geo/ProjContext.h"

namespace zelvane {

// "EPSG:<code>", the form users write and messages quote.
std::string EpsgText(int code);

// The CRS object of EPSG:<code>; throws CrsError naming the code and what is wrong with it.
PjPtr LoadProjectedCrs(const ProjContext& context, int code);

}  // namespace zelvane
