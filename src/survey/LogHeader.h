#pragma once
// The run values of a log's header row, read on loading and used by the arrangements.

#include <array>
#include <cstdint>

#include "survey/ConverterVariant.h"

namespace zelvane {

enum class DirectionMode { OneDir = 0, Reversive = 1 };

// Mounting offset of one sensor in metres (the log holds centimetres).
struct SensorOffset {
  double x = 0;  // across the track
  double y = 0;  // along the track
};

struct LogHeader {
  std::int32_t ProfileNumber = 0;
  double EncoderScale = 0;  // millimetres per encoder count
  DirectionMode Direction = DirectionMode::OneDir;
  std::array<SensorOffset, kSensorCount> Offsets{};
  std::int8_t LatitudeSign = 1;   // -1 when the caption reads "Latitude,S"
  std::int8_t LongitudeSign = 1;  // -1 when the caption reads "Longitude,W"
};

}  // namespace zelvane
