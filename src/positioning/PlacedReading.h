#pragma once
// One placed reading, as an arrangement hands it to its consumers: which sample and sensor it
// comes from, where it lies and what it reads.

#include <array>
#include <cstdint>
#include <optional>

#include "survey/ConverterVariant.h"
#include "survey/Extended.h"

namespace zelvane {

// Bits telling how a reading came about; 0 for a reading taken as logged.
using QualityFlags = std::uint32_t;
constexpr QualityFlags kFixInterpolated = 1u << 0;  // the sample's position was filled or densified
constexpr QualityFlags kReadingRepaired = 1u
                                          << 1;   // copied forward from the next sample on loading
constexpr QualityFlags kSpikeReplaced = 1u << 2;  // a component was replaced by its window median
// A gap of two or more samples the repair could not mend: every cell still reads "0".
constexpr QualityFlags kReadingUnrepaired = 1u << 3;

struct PlacedReading {
  ArrangeMode mode = ArrangeMode::Gps;
  int row = 0;     // table row of the sample (data rows start at 3)
  int sensor = 0;  // 0..11

  // GPS placements: X and Y of the point tables, longitude and latitude in signed degrees.
  double longitude = 0;
  double latitude = 0;
  // GPS placements: where maps, grids and GIS files put the reading (metre-true unless the run
  // asks for the specified placement everywhere).
  double mapLongitude = 0;
  double mapLatitude = 0;
  // Encoder placements: the count; X and Y follow from the EncoderFrame of the arrangement.
  std::int32_t encoderCount = 0;
  // Set when the reading belongs to a position between two samples (a lag correction): the
  // count there, as a real number of counts. X and Y then follow from it, not from the count.
  std::optional<Extended> interpolatedCount;

  int componentCount = 0;                // 1..3: one value per point table
  std::array<std::int32_t, 3> values{};  // readings minus their signal levels
  QualityFlags quality = 0;

  // The count the encoder Y is formed from.
  Extended EncoderPosition() const {
    return interpolatedCount ? *interpolatedCount : static_cast<Extended>(encoderCount);
  }
};

}  // namespace zelvane
