#pragma once
// The two programs share one code base; a ConverterVariant value selects the columns,
// captions, file prefixes and table counts of one of them.

#include <array>
#include <string_view>

namespace zelvane {

enum class ConverterVariant { ThreeComponent, Gradiometer };
enum class ArrangeMode { Gps, Enc };

constexpr int kSensorCount = 12;

// Columns of one log line: 39 for the three-component cart, 27 for the gradiometer.
constexpr int CellsPerLine(ConverterVariant v) {
  return v == ConverterVariant::ThreeComponent ? 39 : 27;
}

// Reading components per sensor, which is also the number of point tables per mode.
constexpr int ComponentCount(ConverterVariant v) {
  return v == ConverterVariant::ThreeComponent ? 3 : 2;
}

// Column of component `component` of sensor `sensor` in a data row.
constexpr int ReadingColumn(ConverterVariant v, int sensor, int component) {
  return ComponentCount(v) * sensor + 3 + component;
}

// Caption of a point table's value column ("Hx,nT", ...).
std::string_view QuantityCaption(ConverterVariant v, int component);

// File prefix of a point table ("GPS_HX_", "ENC_DIFF_", ...).
std::string_view FilePrefix(ConverterVariant v, ArrangeMode mode, int component);

// Window caption before any log is loaded.
std::string_view StartCaption(ConverterVariant v);

}  // namespace zelvane
