/*
 * Keeps the placed readings of one arrangement as parallel columns of numbers and turns them into
 * text only when a cell or line is asked for. Begin empties the set and reserves the columns,
 * Place appends one entry to each column its mode uses, and Finish cuts the row count down to what
 * was placed. Row 0 is the caption, so row r reads index r - 1 of the columns.
 */
#include "output/PointTable.h"

#include <stdexcept>

#include "output/PointFileFormat.h"
#include "survey/MemoryAdvice.h"
#include "survey/NumberFormat.h"

namespace zelvane {

namespace {

template <typename T>
void Release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace

PointTableSet::PointTableSet(ConverterVariant variant, ArrangeMode mode)
    : variant_(variant), mode_(mode) {}

void PointTableSet::Clear() {
  for (auto& caption : captions_)
    for (auto& cell : caption) cell.clear();
  // Storage goes back, not only the contents: assigning {} to a vector keeps its capacity,
  // and a large log's tables would stay reserved under a small one.
  Release(gpsX_);
  Release(gpsY_);
  Release(encCount_);
  Release(encSensor_);
  for (auto& v : values_) Release(v);
  frame_ = EncoderFrame{};
  placed_ = 0;
  // A cleared set still has a caption row and one data row, both of which read as empty text.
  rowCount_ = 2;
}

void PointTableSet::Begin(const PlacementStart& start) {
  // Checked before Clear, so a refused start leaves the earlier contents as they were.
  if (start.variant != variant_ || start.mode != mode_)
    throw std::logic_error("point tables given the readings of another variant or mode");
  Clear();
  for (int t = 0; t < TableCount(); ++t) {
    captions_[t][0] = start.xCaption;
    captions_[t][1] = start.yCaption;
    captions_[t][2] = std::string(QuantityCaption(variant_, t));
  }
  const std::size_t capacity = start.capacity;
  if (mode_ == ArrangeMode::Gps) {
    gpsX_.reserve(capacity);
    gpsY_.reserve(capacity);
    AdviseHugePages(gpsX_.data(), capacity * sizeof(double));
    AdviseHugePages(gpsY_.data(), capacity * sizeof(double));
  } else {
    // Copied because X and Y texts are formed from it on demand, also after the arrangement has
    // ended.
    if (start.encoderFrame) frame_ = *start.encoderFrame;
    encCount_.reserve(capacity);
    encSensor_.reserve(capacity);
    AdviseHugePages(encCount_.data(), capacity * sizeof(std::int32_t));
    AdviseHugePages(encSensor_.data(), capacity);
  }
  for (int t = 0; t < TableCount(); ++t) {
    values_[t].reserve(capacity);
    AdviseHugePages(values_[t].data(), capacity * sizeof(std::int32_t));
  }
  // Provisional until Finish: with a capacity of 1000 and 640 readings placed there are 1001 rows,
  // then 641.
  rowCount_ = capacity + 1;
}

void PointTableSet::Place(const PlacedReading& reading) {
  if (mode_ == ArrangeMode::Gps) {
    gpsX_.push_back(reading.longitude);
    gpsY_.push_back(reading.latitude);
  } else {
    encCount_.push_back(reading.encoderCount);
    encSensor_.push_back(static_cast<std::uint8_t>(reading.sensor));
  }
  for (int t = 0; t < TableCount(); ++t) values_[t].push_back(reading.values[t]);
  // Counted last, so a row up to placed_ has its entry in every column the mode uses.
  ++placed_;
}

void PointTableSet::Finish(const ArrangeOutcome&) { rowCount_ = placed_ + 1; }

void PointTableSet::AppendCell(std::string& out, int table, int column, std::size_t row) const {
  if (table < 0 || table >= TableCount() || column < 0 || column > 2 || row >= rowCount_) return;
  if (row == 0) {
    out += captions_[table][column];
    return;
  }
  // Reserved but not yet placed: the cell stays empty.
  if (row > placed_) return;
  const std::size_t i = row - 1;
  switch (column) {
    case 0:
      if (mode_ == ArrangeMode::Gps) {
        AppendGpsCoordinate(out, gpsX_[i]);
      } else {
        AppendEncoderX(out, frame_, encSensor_[i]);
      }
      break;
    case 1:
      if (mode_ == ArrangeMode::Gps) {
        AppendGpsCoordinate(out, gpsY_[i]);
      } else {
        AppendEncoderY(out, frame_, encCount_[i], encSensor_[i]);
      }
      break;
    default:
      AppendValue(out, values_[table][i]);
  }
}

// Unlike AppendCell this checks no range: `row` must lie between 1 and placed_, as row 0 would
// wrap the index around.
void PointTableSet::AppendXY(std::string& out, std::size_t row) const {
  const std::size_t i = row - 1;
  if (mode_ == ArrangeMode::Gps) {
    AppendGpsXY(out, gpsX_[i], gpsY_[i]);
  } else {
    AppendEncoderXY(out, frame_, encCount_[i], encSensor_[i]);
  }
}

std::string PointTableSet::CellText(int table, int column, std::size_t row) const {
  std::string s;
  AppendCell(s, table, column, row);
  return s;
}

}  // namespace zelvane
