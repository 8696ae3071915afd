/*
 * Begin must run before a log's readings: it checks the mode and takes that log's frame. Place
 * then drops unusable readings, turns the others into metres and marks them on the one map, which
 * Begin leaves uncleared so that logs add up.
 */
#include "mapping/CoverageConsumer.h"

#include <stdexcept>

namespace zelvane {

CoverageConsumer::CoverageConsumer(ArrangeMode mode, const CoverageSettings& settings,
                                   CoordinateTransform* transform)
    : mode_(mode), map_(settings), transform_(transform) {}

void CoverageConsumer::Begin(const PlacementStart& start) {
  if (start.mode != mode_) throw std::logic_error("coverage fed the readings of another mode");
  if (mode_ == ArrangeMode::Gps) {
    // Checked once here because Place dereferences the transform for each GPS reading without a
    // test.
    if (transform_ == nullptr)
      throw std::logic_error("the coverage of GPS readings needs a coordinate transform");
    return;
  }
  // Without the reset, a log that brings no frame would be placed in the previous log's frame
  // instead of throwing in Place.
  frame_.reset();
  if (start.encoderFrame != nullptr) frame_ = *start.encoderFrame;
}

void CoverageConsumer::Place(const PlacedReading& reading) {
  if ((reading.quality & kReadingUnrepaired) ||
      (zeros_ != nullptr && zeros_->At(reading.row, reading.sensor)))
    return;
  if (reading.mode == ArrangeMode::Gps) {
    const MetricPoint at = transform_->Forward(reading.mapLongitude, reading.mapLatitude);
    map_.Add(at.xM, at.yM);
    return;
  }
  if (!frame_) throw std::logic_error("encoder reading placed without its frame");
  map_.Add(static_cast<double>(frame_->x[static_cast<std::size_t>(reading.sensor)]),
           static_cast<double>(frame_->Y(reading.EncoderPosition(), reading.sensor)));
}

}  // namespace zelvane
