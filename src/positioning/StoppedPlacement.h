#pragma once
// An arrangement that a placement failure stopped early, with what the user needs to judge
// the files it left: where it stopped and how much of the log was placed.

#include <cstddef>
#include <optional>
#include <string>

#include "positioning/ArrangeOutcome.h"
#include "survey/ConverterVariant.h"
#include "survey/SurveyTable.h"

namespace zelvane {

struct StoppedPlacement {
  std::string log;  // the log's path or name, as the caller names it
  ArrangeMode mode = ArrangeMode::Gps;
  PlacementStop stop;
  std::size_t placed = 0;    // readings placed before the stop
  std::size_t complete = 0;  // complete readings the log holds: what a full run places
};

// Complete readings of the data rows (3..RowCount()-1): sensors whose reading cells all hold
// text. Every one of them is placed when nothing stops the arrangement.
std::size_t CompleteReadingCount(const SurveyTable& table, ConverterVariant variant);

// The stopped placement `outcome` describes, or nothing when it completed. The complete
// readings are counted only when it stopped.
std::optional<StoppedPlacement> StoppedPlacementOf(std::string log, ArrangeMode mode,
                                                   const ArrangeOutcome& outcome,
                                                   const SurveyTable& table,
                                                   ConverterVariant variant);

}  // namespace zelvane
