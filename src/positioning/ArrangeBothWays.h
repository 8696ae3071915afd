#pragma once
// Both arrangements of a loaded log, each into its own consumer, on two threads where that
// cannot change a byte of either result.

#include <functional>

#include "positioning/Arrange.h"

namespace zelvane {

struct BothOutcomes {
  ArrangeOutcome gps;
  ArrangeOutcome enc;
};

// Whether the encoder arrangement may run while the GPS arrangement rewrites the track. The
// encoder placement reads only the count and reading cells, which the GPS arrangement never
// writes; when none of them was rewritten on loading they are read straight from the file
// buffer, which no write moves.
bool CanArrangeConcurrently(const SurveyTable& table);

// Arranges `table` to GPS into `gps` and to encoder into `enc`: concurrently where
// CanArrangeConcurrently allows, else one after the other. `afterGps` (may be empty) runs on
// the calling thread as soon as the GPS arrangement has ended, before the encoder arrangement
// is started or awaited, so that whatever it commits comes first. An exception of the GPS
// arrangement or of `afterGps` leaves at once (after a running encoder arrangement has ended,
// whose result is then dropped); one of the encoder arrangement leaves after `afterGps`.
BothOutcomes ArrangeBothWays(SurveyTable& table, const LogHeader& header, ConverterVariant variant,
                             const ArrangeOptions& options, PlacementConsumer& gps,
                             PlacementConsumer& enc, const std::function<void()>& afterGps = {});

}  // namespace zelvane
