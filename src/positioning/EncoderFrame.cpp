#include "positioning/EncoderFrame.h"

#include "survey/NumberFormat.h"

namespace zelvane {

namespace {

// Reversive logs drive every odd profile the other way: their sensors are mirrored about the
// next profile's origin. One-direction logs and even profiles are placed straight.
bool MirroredPlacement(const LogHeader& header) {
  return header.Direction == DirectionMode::Reversive && header.ProfileNumber % 2 != 0;
}

}  // namespace

std::optional<EncoderFrame> EncoderFrameOfLog(const LogHeader& header) {
  const bool mirrored = MirroredPlacement(header);
  std::int32_t next = 0;
  if (mirrored && __builtin_add_overflow(header.ProfileNumber, 1, &next)) return std::nullopt;

  // X of every sensor and the along-track offset term, in extended precision and in the
  // order of the formulas (the offset difference is formed before it is added).
  EncoderFrame frame;
  frame.scale = header.EncoderScale;
  const Extended x11 = header.Offsets[11].x;
  const Extended y11 = header.Offsets[11].y;
  for (int s = 0; s < kSensorCount; ++s) {
    const Extended xs = header.Offsets[s].x;
    const Extended ys = header.Offsets[s].y;
    Extended x;
    if (mirrored) {
      x = -xs + static_cast<Extended>(next) * x11;
      frame.yOffset[s] = ys - y11;
    } else {
      x = static_cast<Extended>(header.ProfileNumber) * x11 + xs;
      frame.yOffset[s] = y11 - ys;
    }
    frame.x[s] = x;
    frame.xText[s] = FormatGeneral(x);
  }
  return frame;
}

}  // namespace zelvane
