#include "targets/EnhancementOutputs.h"

#include <utility>

#include "targets/EnhancementGrids.h"

namespace zelvane::targets {

GridDeriver EnhancementDeriver(const EnhancementChoice& choice) {
  return [choice](const Grid& field, std::string_view caption) {
    std::vector<DerivedGrid> derived;
    if (!choice.Any() || field.Empty()) return derived;
    const std::size_t comma = caption.find(',');
    const std::string quantity(caption.substr(0, comma));
    // Per metre of what the field is in: nT gives nT/m, nT/m gives nT/m2.
    const std::string fieldUnits(comma == std::string_view::npos ? "" : caption.substr(comma + 1));
    const std::string units = fieldUnits == "nT/m" ? "nT/m2" : fieldUnits + "/m";
    EnhancementGrids grids = ComputeEnhancementGrids(field);
    // The field's gridder and counts stay with each: they tell how the field was drawn.
    if (choice.analyticSignal)
      derived.push_back(
          {"_AS", "AS(" + quantity + ")," + units, false, std::move(grids.analyticSignal)});
    if (choice.verticalDerivative)
      derived.push_back(
          {"_VD", "VD(" + quantity + ")," + units, true, std::move(grids.verticalDerivative)});
    if (choice.tilt)
      derived.push_back({"_TILT", "tilt(" + quantity + "),deg", true, std::move(grids.tiltDeg)});
    return derived;
  };
}

}  // namespace zelvane::targets
