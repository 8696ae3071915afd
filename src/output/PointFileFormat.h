#pragma once
// The point-file format, for every writer of point files (the saved tables, the files the
// converter streams, the combined files of a folder run):
//   name:  table prefix + log name with its extension changed to ".txt";
//   line:  X;Y;value; then CR LF, every cell followed by ';', the caption row first;
//   cells: GPS X and Y as coordinate text (degrees), encoder X and Y as general text (metres),
//          the value as integer text.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "positioning/EncoderFrame.h"
#include "survey/ConverterVariant.h"
#include "survey/NumberFormat.h"

namespace zelvane {

std::string PointFileName(ConverterVariant variant, ArrangeMode mode, int table,
                          std::string_view currentLogName);

// Cells of a placed reading.
inline void AppendGpsCoordinate(std::string& out, double degrees) {
  AppendCoordinate(out, degrees);
}
inline void AppendEncoderX(std::string& out, const EncoderFrame& frame, int sensor) {
  out += frame.xText[sensor];
}
inline void AppendEncoderY(std::string& out, const EncoderFrame& frame, Extended count,
                           int sensor) {
  AppendGeneral(out, frame.Y(count, sensor));
}
inline void AppendValue(std::string& out, std::int32_t value) { AppendInteger(out, value); }

// Lines. A data line is its X;Y; part, shared by the tables of one reading, then its value
// and the line end.
inline void AppendCaptionLine(std::string& out, std::string_view x, std::string_view y,
                              std::string_view quantity) {
  out += x;
  out += ';';
  out += y;
  out += ';';
  out += quantity;
  out += ";\r\n";
}
inline void AppendGpsXY(std::string& out, double longitude, double latitude) {
  AppendCoordinate(out, longitude, ';');
  AppendCoordinate(out, latitude, ';');
}
inline void AppendEncoderXY(std::string& out, const EncoderFrame& frame, Extended count,
                            int sensor) {
  AppendEncoderX(out, frame, sensor);
  out += ';';
  AppendGeneral(out, frame.Y(count, sensor), ';');
}
inline void AppendValueAndLineEnd(std::string& out, std::int32_t value) {
  AppendValue(out, value);
  out += ";\r\n";
}
// The same data line as one piece: `xy` (the X;Y; part) then the value and the line end,
// written at `line`, which holds at least xy.size() + kValueAndLineEndMost bytes; gives the
// end of the line. Saves the writers three appends per line.
constexpr std::size_t kValueAndLineEndMost = 11 + 3;  // "-2147483648" ";\r\n"
inline char* WriteDataLine(char* line, std::string_view xy, std::int32_t value) {
  std::memcpy(line, xy.data(), xy.size());
  char* end = std::to_chars(line + xy.size(), line + xy.size() + 11, value).ptr;
  std::memcpy(end, ";\r\n", 3);
  return end + 3;
}

// A table row past the placed readings: three empty cells.
inline void AppendEmptyLine(std::string& out) { out += ";;;\r\n"; }

}  // namespace zelvane
