#include "mapping/SurveyGridConsumer.h"

#include <stdexcept>

namespace zelvane {

SurveyGridConsumer::SurveyGridConsumer(ConverterVariant variant, ArrangeMode mode,
                                       const GridSettings& settings, CoordinateTransform* transform)
    : variant_(variant), mode_(mode), settings_(settings), transform_(transform) {
  Clear();
}

void SurveyGridConsumer::Clear() {
  grids_.clear();
  full_ = false;
  for (int t = 0; t < ComponentCount(variant_); ++t) grids_.emplace_back(settings_);
}

void SurveyGridConsumer::Begin(const PlacementStart& start) {
  if (start.variant != variant_ || start.mode != mode_)
    throw std::logic_error("survey grids fed the readings of another variant or mode");
  if (mode_ == ArrangeMode::Gps) {
    if (transform_ == nullptr)
      throw std::logic_error("survey grids of GPS readings need a coordinate transform");
    return;
  }
  frame_.reset();
  if (start.encoderFrame == nullptr) return;  // no reading follows
  frame_ = *start.encoderFrame;
  for (int s = 0; s < kSensorCount; ++s) sensorX_[s] = static_cast<double>(frame_->x[s]);
}

void SurveyGridConsumer::Place(const PlacedReading& reading) {
  if (full_) return;
  MetricPoint at;
  if (reading.mode == ArrangeMode::Gps) {
    at = transform_->Forward(reading.longitude, reading.latitude);
  } else {
    if (!frame_) throw std::logic_error("encoder reading placed without its frame");
    at.xM = sensorX_[reading.sensor];
    at.yM = static_cast<double>(frame_->Y(reading.encoderCount, reading.sensor));
  }
  // Every grid of the consumer has the same cells: the first finds the cell for all.
  if (const std::optional<SurveyGrid::CellIndex> cell = grids_[0].CellOf(at.xM, at.yM)) {
    for (std::size_t c = 0; c < grids_.size(); ++c) grids_[c].AddToCell(*cell, reading.values[c]);
  } else {
    for (SurveyGrid& grid : grids_) grid.Ignore(at.xM, at.yM);
  }
  if (grids_[0].TileCount() <= kMaxTiles) return;
  if (settings_.cellFromUser) {
    full_ = true;
    return;
  }
  for (SurveyGrid& grid : grids_) grid = grid.Coarsened(kGrowthFactor);
}

}  // namespace zelvane
