#pragma once
// The local metric frame of the encoder placement, per log: X across the profiles from the
// profile number and the sensor's lateral offset, Y along the profile from the encoder count
// and the sensor's along-track offset. Metres, in extended precision.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "survey/ConverterVariant.h"
#include "survey/Extended.h"
#include "survey/LogHeader.h"

namespace zelvane {

struct EncoderFrame {
  Extended scale = 0;                             // EncoderScale, millimetres per count
  std::array<Extended, kSensorCount> yOffset{};   // along-track offset term of each sensor, m
  std::array<std::string, kSensorCount> xText{};  // X of each sensor as general text, m
  std::array<Extended, kSensorCount> x{};         // X of each sensor, m (xText is its text)

  // Y of a reading in metres: (count * scale) / 1000 + offset term, in this order; a count
  // between two samples (a lag) is a real number of counts, a whole count gives Y(count).
  Extended Y(Extended count, int sensor) const { return Along(count) + yOffset[sensor]; }
  Extended Y(std::int32_t count, int sensor) const {
    return Y(static_cast<Extended>(count), sensor);
  }
  // The along-track term of Y, (count * scale) / 1000, the same for every sensor of a sample.
  Extended Along(Extended count) const { return count * scale / 1000; }
};

// The frame of a log: straight, or mirrored for the odd profiles of a reversive log. None
// when the mirrored form's P + 1 leaves 32 bits: such a log places no reading.
std::optional<EncoderFrame> EncoderFrameOfLog(const LogHeader& header);

}  // namespace zelvane
