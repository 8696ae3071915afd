/*
 * Gathers the kept readings of successive logs into one list in a shared metric frame. Begin takes
 * what belongs to a single log, Place filters, positions and stores, and Finish moves the log
 * number on. The origin, the list and the latitude sum carry over between logs.
 */
#include "targets/TargetReadings.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace zelvane::targets {

TargetReadings::TargetReadings(ArrangeMode mode, CoordinateTransform* transform)
    : mode_(mode), transform_(transform) {
  if (mode == ArrangeMode::Gps && transform == nullptr)
    throw std::logic_error("target readings of GPS placements need a coordinate transform");
}

void TargetReadings::Begin(const PlacementStart& start) {
  components_ = zelvane::ComponentCount(start.variant);
  // Cleared first, so that a log without an encoder frame cannot be placed with the previous
  // log's.
  frame_.reset();
  if (start.encoderFrame != nullptr) frame_ = *start.encoderFrame;
}

void TargetReadings::Finish(const ArrangeOutcome&) {
  // Logs beyond what the store can number share the last number: their tracks then join,
  // which only smooths the headings where they meet.
  if (logs_ < std::numeric_limits<std::uint16_t>::max()) ++logs_;
}

void TargetReadings::Place(const PlacedReading& reading) {
  if (reading.quality & kReadingUnrepaired) return;
  if (zeros_ != nullptr && zeros_->At(reading.row, reading.sensor)) return;
  MetricPoint at;
  if (reading.mode == ArrangeMode::Gps) {
    at = transform_->Forward(reading.mapLongitude, reading.mapLatitude);
  } else {
    if (!frame_) return;
    at = {static_cast<double>(frame_->x[static_cast<std::size_t>(reading.sensor)]),
          static_cast<double>(frame_->Y(reading.EncoderPosition(), reading.sensor))};
  }
  // Tested before the origin is set: a NaN origin would turn every later position into NaN.
  if (!std::isfinite(at.xM) || !std::isfinite(at.yM)) return;
  if (!originSet_) {
    originX_ = at.xM, originY_ = at.yM;
    originSet_ = true;
  }
  StoredReading stored;
  // Subtracted in double, then narrowed: at 5,500,000 m a float steps by 0.5 m, near the origin by
  // far less than a millimetre.
  stored.x = static_cast<float>(at.xM - originX_);
  stored.y = static_cast<float>(at.yM - originY_);
  stored.values = reading.values;
  stored.log = static_cast<std::uint16_t>(logs_);
  stored.sensor = static_cast<std::uint8_t>(reading.sensor);
  readings_.push_back(stored);
  if (reading.mode == ArrangeMode::Gps) latitudeSum_ += reading.mapLatitude;
}

std::optional<double> TargetReadings::MeanLatitude() const {
  if (mode_ != ArrangeMode::Gps || readings_.empty()) return std::nullopt;
  return latitudeSum_ / static_cast<double>(readings_.size());
}

}  // namespace zelvane::targets
