#pragma once
// How an arrangement ended: completed, or stopped by a placement failure after placing some
// of the readings.

#include <cstddef>
#include <optional>
#include <string>

#include "survey/ConversionFailure.h"

namespace zelvane {

// Where and why a placement stopped (row and column kNowhere where not known).
struct PlacementStop {
  int row = PlacementFailure::kNowhere;
  int column = PlacementFailure::kNowhere;
  std::string cellText;
  std::string message;
};

struct ArrangeOutcome {
  std::size_t placed = 0;             // readings handed to the consumer
  std::optional<PlacementStop> stop;  // set when a failure stopped the placement

  bool Completed() const { return !stop.has_value(); }
};

// The stop a placement failure describes.
inline PlacementStop StopOf(const PlacementFailure& failure) {
  return PlacementStop{failure.Row(), failure.Column(), failure.CellText(), failure.what()};
}

}  // namespace zelvane
