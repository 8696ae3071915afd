#pragma once
// The placed readings a dig list is fitted to, kept for the whole run: one store per arrangement
// mode, fed through the seam like the grids. Compact (24 bytes a reading: positions as floats
// from the run's first reading, values as logged) because a survey day holds millions; kept
// only when targets are asked for.
//
// Readings that the repair could not mend (every cell "0") are left out: they are no field.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "mapping/CoordinateTransform.h"
#include "mapping/ZeroReadings.h"
#include "positioning/EncoderFrame.h"
#include "positioning/PlacementConsumer.h"

namespace zelvane::targets {

struct StoredReading {
  float x = 0, y = 0;  // metres from the store's origin, map frame
  std::array<std::int32_t, 3> values{};
  std::uint16_t log = 0;  // which log of the run, in the order they were placed
  std::uint8_t sensor = 0;
};

class TargetReadings : public PlacementConsumer {
 public:
  // GPS readings: `transform` (not owned, outliving the store) projects them; encoder
  // readings lie in their log's encoder frame.
  TargetReadings(ArrangeMode mode, CoordinateTransform* transform = nullptr);

  // The readings of the log about to be placed whose cells all read "0" (null: none).
  void WatchRepairsOf(const ZeroReadings* zeros) { zeros_ = zeros; }

  void Begin(const PlacementStart& start) override;
  void Place(const PlacedReading& reading) override;
  void Finish(const ArrangeOutcome&) override;

  ArrangeMode Mode() const { return mode_; }
  const std::vector<StoredReading>& Readings() const { return readings_; }
  // Map-frame metres of the stored positions' zero.
  double OriginX() const { return originX_; }
  double OriginY() const { return originY_; }
  int ComponentCount() const { return components_; }
  int Logs() const { return logs_; }
  // The mean latitude of the GPS readings' places, degrees; none for encoder readings.
  std::optional<double> MeanLatitude() const;

 private:
  ArrangeMode mode_;
  CoordinateTransform* transform_;
  const ZeroReadings* zeros_ = nullptr;
  std::optional<EncoderFrame> frame_;
  std::vector<StoredReading> readings_;
  bool originSet_ = false;
  double originX_ = 0, originY_ = 0;
  int components_ = 0;
  int logs_ = 0;
  double latitudeSum_ = 0;
};

}  // namespace zelvane::targets
