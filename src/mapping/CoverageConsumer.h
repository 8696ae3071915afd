#pragma once
// Placed readings marked on a CoverageMap while they are placed, in the frame the survey grids
// use: encoder readings at X of their sensor and Y of the log's EncoderFrame, GPS readings at
// their map position projected through a CoordinateTransform. One consumer gathers every log
// of a folder run.
//
// A reading that could not be repaired (every cell "0") covers nothing: it is where the log
// lost its data.

#include <optional>

#include "mapping/CoordinateTransform.h"
#include "mapping/CoverageMap.h"
#include "mapping/ZeroReadings.h"
#include "positioning/PlacementConsumer.h"

namespace zelvane {

class CoverageConsumer : public PlacementConsumer {
 public:
  // GPS readings: `transform` (not owned) must outlive the consumer.
  CoverageConsumer(ArrangeMode mode, const CoverageSettings& settings,
                   CoordinateTransform* transform = nullptr);

  // Readings of another mode, or GPS readings without a transform, are a logic error.
  void Begin(const PlacementStart& start) override;
  void Place(const PlacedReading& reading) override;
  void Finish(const ArrangeOutcome&) override {}

  // The readings of the log about to be placed whose cells all read "0" (null: none); they
  // must outlive the placement.
  void WatchRepairsOf(const ZeroReadings* zeros) { zeros_ = zeros; }

  ArrangeMode Mode() const { return mode_; }
  const CoverageMap& Map() const { return map_; }

 private:
  ArrangeMode mode_;
  CoverageMap map_;
  CoordinateTransform* transform_;
  std::optional<EncoderFrame> frame_;
  const ZeroReadings* zeros_ = nullptr;
};

}  // namespace zelvane
