#include "mapping/SurveyGridConsumer.h"

#include <cmath>
#include <stdexcept>

namespace zelvane {

SurveyGridConsumer::SurveyGridConsumer(ConverterVariant variant, ArrangeMode mode,
                                       const GridSettings& settings, CoordinateTransform* transform)
    : variant_(variant), mode_(mode), settings_(settings), transform_(transform) {
  Clear();
}

void SurveyGridConsumer::Clear() {
  grids_.clear();
  unrepaired_.clear();
  full_ = false;
  logsFinished_ = 0;
  estimated_ = false;
  grownForRun_ = false;
  for (int t = 0; t < ComponentCount(variant_); ++t) grids_.emplace_back(settings_);
  centroids_.reset();
  if (settings_.gridder == Gridder::Surface) centroids_.emplace(settings_.cellM);
}

void SurveyGridConsumer::Coarsen() {
  for (SurveyGrid& grid : grids_) grid = grid.Coarsened(kGrowthFactor);
  if (centroids_) centroids_ = centroids_->Coarsened(kGrowthFactor);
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
  alongKnown_ = false;
  if (start.encoderFrame == nullptr) return;  // no reading follows
  frame_ = *start.encoderFrame;
  for (int s = 0; s < kSensorCount; ++s) sensorX_[s] = static_cast<double>(frame_->x[s]);
}

void SurveyGridConsumer::Finish(const ArrangeOutcome&) {
  ++logsFinished_;
  if (estimated_ || grids_[0].Readings() == 0) return;
  estimated_ = true;
  if (!settings_.cellFromUser && !full_ && expectedLogs_ > logsFinished_) GrowForRun();
}

void SurveyGridConsumer::GrowForRun() {
  // The logs to come, as multiples of those seen (an empty first log counts as seen).
  const double runPerSeen = static_cast<double>(expectedLogs_) / static_cast<double>(logsFinished_);
  const double fineCellsPerCoarse = static_cast<double>(kGrowthFactor * kGrowthFactor);
  for (;;) {
    // Readings in one cell cover no less ground in a larger one: past it the estimate would
    // grow the cell without end (a run of millions of logs).
    if (grids_[0].OccupiedCells() <= 1) return;
    SurveyGrid coarse = grids_[0].Coarsened(kGrowthFactor);
    const double runCells =
        static_cast<double>(coarse.SwathCells()) * fineCellsPerCoarse * runPerSeen;
    if (runCells <= static_cast<double>(kGridCellBudget)) return;
    grids_[0] = std::move(coarse);
    for (std::size_t c = 1; c < grids_.size(); ++c) grids_[c] = grids_[c].Coarsened(kGrowthFactor);
    if (centroids_) centroids_ = centroids_->Coarsened(kGrowthFactor);
    grownForRun_ = true;
  }
}

MetricPoint SurveyGridConsumer::PositionOf(const PlacedReading& reading) {
  if (reading.mode == ArrangeMode::Gps)
    return transform_->Forward(reading.mapLongitude, reading.mapLatitude);
  if (!frame_) throw std::logic_error("encoder reading placed without its frame");
  // A lagged reading between two samples lies at its interpolated count.
  if (reading.interpolatedCount)
    return {sensorX_[reading.sensor],
            static_cast<double>(frame_->Y(*reading.interpolatedCount, reading.sensor))};
  // The twelve sensors of a sample share its count: Y's along-track term (a long double
  // division) is formed once a sample, and each sensor's offset added to it as Y adds it.
  if (!alongKnown_ || reading.encoderCount != alongCount_) {
    alongCount_ = reading.encoderCount;
    along_ = frame_->Along(alongCount_);
    alongKnown_ = true;
  }
  return {sensorX_[reading.sensor],
          static_cast<double>(along_ + frame_->yOffset[static_cast<std::size_t>(reading.sensor)])};
}

bool SurveyGridConsumer::ReadsZeroInEveryCell(const PlacedReading& reading) const {
  return zeros_ != nullptr && zeros_->At(reading.row, reading.sensor);
}

void SurveyGridConsumer::KeepUnrepaired(const MetricPoint& at) {
  // A GPS reading of a run without a projection has no place on the map.
  if (std::isfinite(at.xM) && std::isfinite(at.yM)) unrepaired_.push_back(at);
}

void SurveyGridConsumer::LeftOut(const PlacedReading& reading) {
  if (reading.quality & kReadingUnrepaired) KeepUnrepaired(PositionOf(reading));
}

void SurveyGridConsumer::Place(const PlacedReading& reading) {
  const bool unrepaired = (reading.quality & kReadingUnrepaired) || ReadsZeroInEveryCell(reading);
  if (full_ && !unrepaired) return;
  const MetricPoint at = PositionOf(reading);
  if (unrepaired) KeepUnrepaired(at);
  if (full_) return;
  // Every grid of the consumer has the same cells: the first finds the cell for all.
  if (const std::optional<SurveyGrid::CellIndex> cell = grids_[0].CellOf(at.xM, at.yM)) {
    SurveyGrid::AddToCellOfEach(grids_, *cell, reading.values.data());
    if (centroids_) centroids_->Add(*cell, at.xM, at.yM);
  } else {
    for (SurveyGrid& grid : grids_) grid.Ignore(at.xM, at.yM);
  }
  if (grids_[0].TileCount() <= kMaxTiles) return;
  if (settings_.cellFromUser) {
    full_ = true;
    return;
  }
  Coarsen();
}

}  // namespace zelvane
