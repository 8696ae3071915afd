#pragma once
// The heading of travel at every sample of a log and where each sensor lay then, in a frame
// shared by the logs of a run: for a log whose GPS track moves, metres east and north of the
// run's first fix with the metre-true heading of the track (clockwise from north); for a log
// without one, the encoder frame with the direction of its pass along the count (0 rising,
// pi falling: the up and back of reversive profiles).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "positioning/EncoderFrame.h"
#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

enum class HeadingFrame { Track = 0, Count = 1 };
inline constexpr int kHeadingFrames = 2;

// "gps track" or "encoder count".
std::string HeadingFrameName(HeadingFrame frame);

// The point the track frame is measured from: the first fix of a run's first moving log.
struct TrackOrigin {
  std::optional<double> latitude, longitude;  // signed degrees
};

struct LogTravel {
  std::optional<HeadingFrame> frame;  // none: the log neither moves on its track nor counts
  std::vector<double> heading;        // radians per sample; NaN where it is not known
  std::vector<double> eastM, northM;  // the antenna (track frame), metres
  std::optional<EncoderFrame> encoder;
  std::vector<double> alongM;  // the count's along-track term (count frame), metres
  std::array<SensorOffset, kSensorCount> offsets{};

  int Samples() const { return static_cast<int>(heading.size()); }
  // Where `sensor` lay at `sample`, metres in the frame.
  std::pair<double, double> SensorPlace(int sample, int sensor) const;
};

// `headingWindowM` smooths the track's heading as the metre-true placement does.
LogTravel TravelOfLog(const SurveyTable& table, const LogHeader& header, double headingWindowM,
                      TrackOrigin& origin);

// Cells about twice as wide as the cart's sensors reach across the track, so that a cell
// holds neighbouring passes driven both ways.
double HeadingCellOf(const LogHeader& header);

}  // namespace zelvane
