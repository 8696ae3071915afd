#pragma once
// Grids made from a finished field grid (the enhancement grids of the dig list), handed to the
// outputs that draw or write grids through a function, so that the outputs need not know the
// layer that makes them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mapping/Grid.h"

namespace zelvane {

struct DerivedGrid {
  std::string suffix;         // added to the field grid's file name before its extension: "_AS"
  std::string caption;        // quantity and units as a table caption: "AS(Hz),nT/m"
  bool signedValues = false;  // drawn around zero (a derivative, an angle)
  Grid grid;
};

// The derived grids of `field`, whose table caption is `caption` ("Hz,nT"); none when the run
// asks for none.
using GridDeriver =
    std::function<std::vector<DerivedGrid>(const Grid& field, std::string_view caption)>;

}  // namespace zelvane
