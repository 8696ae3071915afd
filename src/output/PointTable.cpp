#include "output/PointTable.h"

#include "survey/MemoryAdvice.h"
#include "survey/NumberFormat.h"

namespace zelvane {

PointTableSet::PointTableSet(ConverterVariant variant, ArrangeMode mode)
    : variant_(variant), mode_(mode) {}

void PointTableSet::Clear() {
  for (auto& caption : captions_)
    for (auto& cell : caption) cell.clear();
  gpsX_ = {};
  gpsY_ = {};
  encCount_ = {};
  encSensor_ = {};
  for (auto& v : values_) v = {};
  frame_ = EncoderFrame{};
  placed_ = 0;
  rowCount_ = 2;
}

void PointTableSet::Begin(const std::array<std::string, 3>& xyCaptions, std::size_t capacity) {
  Clear();
  for (int t = 0; t < TableCount(); ++t) {
    captions_[t][0] = xyCaptions[0];
    captions_[t][1] = xyCaptions[1];
    captions_[t][2] = std::string(QuantityCaption(variant_, t));
  }
  if (mode_ == ArrangeMode::Gps) {
    gpsX_.reserve(capacity);
    gpsY_.reserve(capacity);
    AdviseHugePages(gpsX_.data(), capacity * sizeof(double));
    AdviseHugePages(gpsY_.data(), capacity * sizeof(double));
  } else {
    encCount_.reserve(capacity);
    encSensor_.reserve(capacity);
    AdviseHugePages(encCount_.data(), capacity * sizeof(std::int32_t));
    AdviseHugePages(encSensor_.data(), capacity);
  }
  for (int t = 0; t < TableCount(); ++t) {
    values_[t].reserve(capacity);
    AdviseHugePages(values_[t].data(), capacity * sizeof(std::int32_t));
  }
  rowCount_ = capacity + 1;
}

void PointTableSet::PlaceGps(double x, double y, const std::int32_t* values) {
  gpsX_.push_back(x);
  gpsY_.push_back(y);
  for (int t = 0; t < TableCount(); ++t) values_[t].push_back(values[t]);
  ++placed_;
}

void PointTableSet::PlaceEnc(std::int32_t count, int sensor, const std::int32_t* values) {
  encCount_.push_back(count);
  encSensor_.push_back(static_cast<std::uint8_t>(sensor));
  for (int t = 0; t < TableCount(); ++t) values_[t].push_back(values[t]);
  ++placed_;
}

void PointTableSet::Finish() { rowCount_ = placed_ + 1; }

void PointTableSet::AppendCell(std::string& out, int table, int column, std::size_t row) const {
  if (table < 0 || table >= TableCount() || column < 0 || column > 2 || row >= rowCount_) return;
  if (row == 0) {
    out += captions_[table][column];
    return;
  }
  if (row > placed_) return;
  const std::size_t i = row - 1;
  switch (column) {
    case 0:
      if (mode_ == ArrangeMode::Gps) {
        AppendCoordinate(out, gpsX_[i]);
      } else {
        out += frame_.xText[encSensor_[i]];
      }
      break;
    case 1:
      if (mode_ == ArrangeMode::Gps) {
        AppendCoordinate(out, gpsY_[i]);
      } else {
        AppendGeneral(out, frame_.Y(encCount_[i], encSensor_[i]));
      }
      break;
    default:
      AppendInteger(out, values_[table][i]);
  }
}

void PointTableSet::AppendXY(std::string& out, std::size_t row) const {
  AppendCell(out, 0, 0, row);
  out += ';';
  AppendCell(out, 0, 1, row);
  out += ';';
}

std::string PointTableSet::CellText(int table, int column, std::size_t row) const {
  std::string s;
  AppendCell(s, table, column, row);
  return s;
}

}  // namespace zelvane
