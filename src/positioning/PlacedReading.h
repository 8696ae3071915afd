#pragma once
// One placed reading, as an arrangement hands it to its consumers: which sample and sensor it
// comes from, where it lies and what it reads.

#include <array>
#include <cstdint>

#include "survey/ConverterVariant.h"

namespace zelvane {

// Bits telling how a reading came about; 0 for a reading taken as logged. Planned bits: the
// fix was interpolated, the reading was repaired, a spike was replaced.
using QualityFlags = std::uint32_t;

struct PlacedReading {
  ArrangeMode mode = ArrangeMode::Gps;
  int row = 0;     // table row of the sample (data rows start at 3)
  int sensor = 0;  // 0..11

  // GPS placements: X and Y as placed, longitude and latitude in signed degrees.
  double longitude = 0;
  double latitude = 0;
  // Encoder placements: the count; X and Y follow from the EncoderFrame of the arrangement.
  std::int32_t encoderCount = 0;

  int componentCount = 0;                 // 1..3: one value per point table
  std::array<std::int32_t, 3> values{};   // readings minus their signal levels
  QualityFlags quality = 0;
};

}  // namespace zelvane
