#pragma once
// The passes of one log: the runs in one direction that a cart drives between turns at the ends
// of its lines. Levels and trends of a sensor can differ from pass to pass (a heading error of
// the sensors, a drift over the turn), so they are formed per pass when asked to.
//
// A turn is found on the log's GPS track, in metres, as a sustained coming back: within a pass
// the cart moves away from where the pass began. The pass ends at its farthest point F once the
// track has come back towards its start by at least kTurnBackM from F, the direction from F to
// the fix reached differs from the pass's direction (start to F) by more than kTurnAngleDeg, and
// both hold for kTurnFixes successive fixes. Before that, fixes repeated while the logger waits
// for the next one count once, and a single fix that jumps more than kTurnBackM off the middle
// of its two neighbours (and farther than they lie apart) is moved there. Jitter of a standing cart
// and GPS noise below kTurnBackM / 2 never end a pass; a sideways move to the next line between the
// two legs of a U-turn belongs to the pass before it.
//
// A log without a moving track (no fix, or none that moves kTurnBackM) is split by its encoder
// count instead: a pass is a run of rising or of falling count (a reversive cart counts back
// on its way back), the same rule applied along the count's distance.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// The farthest the track must come back from a pass's end before it counts as a turn, metres.
constexpr double kTurnBackM = 5.0;
// The least change of the direction of travel at a turn, degrees.
constexpr double kTurnAngleDeg = 120.0;
// Successive fixes over which the coming back must hold.
constexpr int kTurnFixes = 3;

// Samples [first, end) of a log; sample i is data row i + 3.
struct SampleRange {
  int first = 0;
  int end = 0;
  bool operator==(const SampleRange&) const = default;
};

enum class PassSource { WholeLog, GpsTrack, EncoderCount };

struct LogPasses {
  PassSource source = PassSource::WholeLog;
  std::vector<SampleRange> passes;  // in order, covering every sample
};

// A position of the track, metres in a local east/north frame.
struct TrackPoint {
  double eastM = 0;
  double northM = 0;
  bool operator==(const TrackPoint&) const = default;
};

// The passes of a track of `track.size()` samples; consecutive equal points are one fix.
std::vector<SampleRange> PassesOfTrack(const std::vector<TrackPoint>& track);

// The passes of an encoder count, `metresPerCount` metres per count (> 0); a sample whose count
// did not parse (nullopt) stays in the pass around it.
std::vector<SampleRange> PassesOfCount(const std::vector<std::optional<std::int32_t>>& counts,
                                       double metresPerCount);

// The passes of a loaded log (coordinates in decimal degrees, before the track is densified).
LogPasses PassesOfLog(const SurveyTable& table, const LogHeader& header);

// "gps track", "encoder count" or "whole log".
std::string PassSourceName(PassSource source);

}  // namespace zelvane
