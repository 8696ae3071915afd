/*
 * Builds the record of an arrangement that stopped early, pairing the number of readings placed
 * with a count of the complete ones in the table.
 */
#include "positioning/StoppedPlacement.h"

#include "positioning/LevelledReading.h"

namespace zelvane {

std::size_t CompleteReadingCount(const SurveyTable& table, ConverterVariant variant) {
  std::size_t count = 0;
  // A table of three rows or fewer gives 0.
  for (int r = 3; r < table.RowCount(); ++r)
    for (int k = 0; k < kSensorCount; ++k)
      if (ReadingComplete(table, variant, k, r)) ++count;
  return count;
}

std::optional<StoppedPlacement> StoppedPlacementOf(std::string log, ArrangeMode mode,
                                                   const ArrangeOutcome& outcome,
                                                   const SurveyTable& table,
                                                   ConverterVariant variant) {
  // Has to precede the next statement, which dereferences outcome.stop without a check of its own.
  if (outcome.Completed()) return std::nullopt;
  return StoppedPlacement{std::move(log), mode, *outcome.stop, outcome.placed,
                          CompleteReadingCount(table, variant)};
}

}  // namespace zelvane
