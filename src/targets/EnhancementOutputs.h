#pragma once
// The enhancement grids a run asks for (--enhance), as the grid files and pictures take them.

#include "mapping/DerivedGrids.h"
#include "mapping/TargetOptions.h"

namespace zelvane::targets {

// The chosen grids of each field grid: "_AS" (analytic signal, nT/m), "_VD" (first vertical
// derivative, nT/m), "_TILT" (tilt angle, degrees), in that order.
GridDeriver EnhancementDeriver(const EnhancementChoice& choice);

}  // namespace zelvane::targets
