#include "survey/LogShape.h"

#include <cstring>
#include <string>

namespace zelvane {

int FieldCount(std::string_view line) {
  int fields = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t sep = line.find(';', start);
    if (sep == std::string_view::npos) {
      // What follows the last separator counts only when it holds something.
      if (start < line.size()) ++fields;
      return fields;
    }
    ++fields;
    start = sep + 1;
  }
}

namespace {

// The line `number` (1-based) without its CRs, or an empty text when the file is shorter.
std::string_view LineOf(std::string_view bytes, int number, std::string& cleaned) {
  std::size_t pos = 0;
  for (int n = 1; pos <= bytes.size(); ++n) {
    const std::size_t lf = bytes.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    if (n == number) {
      cleaned.clear();
      for (std::size_t i = pos; i < end; ++i)
        if (bytes[i] != '\r') cleaned += bytes[i];
      return cleaned;
    }
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return {};
}

}  // namespace

LogShape ShapeOfLog(std::string_view bytes) {
  // A Ctrl-Z ends the file, as for the loader.
  if (const void* eof = std::memchr(bytes.data(), 0x1A, bytes.size()))
    bytes = bytes.substr(0, static_cast<const char*>(eof) - bytes.data());
  std::string cleaned;
  LogShape shape;
  shape.captionFields = FieldCount(LineOf(bytes, 3, cleaned));
  shape.firstDataFields = FieldCount(LineOf(bytes, 5, cleaned));  // line 4 is skipped
  return shape;
}

int ColumnCountOf(const LogShape& shape) {
  for (ConverterVariant v : {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer})
    if (shape.captionFields == CellsPerLine(v)) return shape.captionFields;
  return shape.firstDataFields;
}

std::optional<ConverterVariant> OtherVariantOf(ConverterVariant variant, const LogShape& shape) {
  const ConverterVariant other = variant == ConverterVariant::ThreeComponent
                                     ? ConverterVariant::Gradiometer
                                     : ConverterVariant::ThreeComponent;
  const int columns = ColumnCountOf(shape);
  if (columns == CellsPerLine(other) && columns != CellsPerLine(variant)) return other;
  return std::nullopt;
}

}  // namespace zelvane
