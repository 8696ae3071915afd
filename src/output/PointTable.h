#pragma once
// The point tables of one ArrangeMode: X;Y;value tables with a caption row, all of the same
// length, sharing X and Y row by row and differing only in the value column. A consumer of
// the placed readings of its mode.
//
// Cells are formatted on request from compact numbers: GPS rows keep the longitude and
// latitude as doubles, encoder rows keep the count and the sensor (X and the along-track
// term are per sensor), values are 32-bit integers.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "positioning/PlacementConsumer.h"
#include "survey/ConverterVariant.h"

namespace zelvane {

class PointTableSet : public PlacementConsumer {
 public:
  PointTableSet(ConverterVariant variant, ArrangeMode mode);

  ConverterVariant Variant() const { return variant_; }
  ArrangeMode Mode() const { return mode_; }
  int TableCount() const { return ComponentCount(variant_); }

  // Rows including the caption row. After Clear(): 2 (an empty caption row, one empty row).
  std::size_t RowCount() const { return rowCount_; }
  std::size_t PlacedCount() const { return placed_; }

  // Empties every cell, the captions included, and sets the row count to 2.
  void Clear();

  // A new arrangement of this set's variant and mode (anything else is a logic error):
  // captions of every table, no placed rows, room for the capacity; the row count is
  // capacity + 1 until Finish.
  void Begin(const PlacementStart& start) override;
  void Place(const PlacedReading& reading) override;
  // Ends an arrangement: the row count becomes placed + 1.
  void Finish(const ArrangeOutcome& outcome) override;

  std::string_view Caption(int table, int column) const { return captions_[table][column]; }
  // Text of a cell; rows past the placed ones and never-written cells are empty.
  std::string CellText(int table, int column, std::size_t row) const;
  // Appends a cell's text to `out`.
  void AppendCell(std::string& out, int table, int column, std::size_t row) const;
  // Appends the X;Y; part of the line of a placed row (1..PlacedCount()), shared by every table.
  void AppendXY(std::string& out, std::size_t row) const;
  // Bytes reserved for placed rows: a smaller arrangement that replaces a large one must give
  // the large one's storage back.
  std::size_t StorageBytes() const {
    std::size_t bytes = gpsX_.capacity() * sizeof(double) + gpsY_.capacity() * sizeof(double) +
                        encCount_.capacity() * sizeof(std::int32_t) + encSensor_.capacity();
    for (const auto& v : values_) bytes += v.capacity() * sizeof(std::int32_t);
    return bytes;
  }
  // The value of a placed row (1..PlacedCount()).
  std::int32_t Value(int table, std::size_t row) const { return values_[table][row - 1]; }

  // The placed rows as numbers, element i being row i + 1, for maps and profiles: longitude
  // and latitude of GPS rows in signed degrees; count and sensor of encoder rows, whose X and Y
  // in metres follow from Frame(); the values of one table.
  std::span<const double> Longitudes() const { return gpsX_; }
  std::span<const double> Latitudes() const { return gpsY_; }
  std::span<const std::int32_t> EncoderCounts() const { return encCount_; }
  std::span<const std::uint8_t> EncoderSensors() const { return encSensor_; }
  std::span<const std::int32_t> Values(int table) const { return values_[table]; }
  const EncoderFrame& Frame() const { return frame_; }

 private:
  ConverterVariant variant_;
  ArrangeMode mode_;
  std::size_t rowCount_ = 2;
  std::size_t placed_ = 0;
  std::array<std::array<std::string, 3>, 3> captions_{};
  std::vector<double> gpsX_, gpsY_;
  std::vector<std::int32_t> encCount_;
  std::vector<Extended> encPosition_;  // counts between samples, only when a lag moved them
  std::vector<std::uint8_t> encSensor_;
  std::array<std::vector<std::int32_t>, 3> values_{};
  EncoderFrame frame_;

  Extended EncoderPosition(std::size_t i) const {
    return encPosition_.empty() ? static_cast<Extended>(encCount_[i]) : encPosition_[i];
  }
};

}  // namespace zelvane
