#pragma once
// Where an arrangement puts its placed readings: the point tables of the window, or point
// files written while the placement runs (the converter, which need not hold the tables).

#include <array>
#include <cstdint>
#include <string>

#include "survey/ConverterVariant.h"
#include "survey/Extended.h"

namespace zelvane {

// The per-log frame of the encoder placement, one entry per sensor, in extended precision.
struct EncoderFrame {
  Extended scale = 0;                              // EncoderScale (mm per count)
  std::array<Extended, kSensorCount> yOffset{};    // along-track offset term of each sensor
  std::array<std::string, kSensorCount> xText{};   // X as general text

  // Y of a reading: (count * scale) / 1000 + offset term, in this order.
  Extended Y(std::int32_t count, int sensor) const {
    return static_cast<Extended>(count) * scale / 1000 + yOffset[sensor];
  }
};

class PointSink {
 public:
  virtual ~PointSink() = default;
  virtual ConverterVariant Variant() const = 0;
  virtual ArrangeMode Mode() const = 0;

  // Starts an arrangement: the X and Y captions (the value captions follow from the
  // variant) and the largest number of readings that can follow.
  virtual void Begin(const std::array<std::string, 3>& xyCaptions, std::size_t capacity) = 0;
  // The encoder frame, filled by the encoder arrangement before its first placement.
  virtual EncoderFrame& Frame() = 0;
  // One placed reading: its coordinates once, then one value per table.
  virtual void PlaceGps(double x, double y, const std::int32_t* values) = 0;
  virtual void PlaceEnc(std::int32_t count, int sensor, const std::int32_t* values) = 0;
  // Ends the arrangement, completed or stopped early.
  virtual void Finish() = 0;
};

}  // namespace zelvane
