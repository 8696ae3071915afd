#include "positioning/ReadingColumns.h"

#include "survey/NumberParsing.h"

namespace zelvane {

std::optional<ReadingColumns> ReadingColumns::Parse(const SurveyTable& table,
                                                    ConverterVariant variant) {
  const int last = table.RowCount() - 1;
  const int components = zelvane::ComponentCount(variant);
  ReadingColumns columns(components, last);
  const std::size_t rows = last >= 3 ? static_cast<std::size_t>(last - 2) : 0;
  columns.values_.assign(rows * kSensorCount * components, 0);
  columns.filled_.assign(rows * kSensorCount, 0);
  std::int32_t* value = columns.values_.data();
  std::uint8_t* filled = columns.filled_.data();
  for (int row = 3; row <= last; ++row) {
    for (int k = 0; k < kSensorCount; ++k, ++filled, value += components) {
      bool gap = false;
      for (int c = 0; c < components; ++c) {
        const std::string_view text = table.Cell(ReadingColumn(variant, k, c), row);
        if (text.empty()) {
          gap = true;
          continue;
        }
        const auto reading = TryParseInteger(text);
        if (!reading) return std::nullopt;
        value[c] = *reading;
        if (!gap) ++*filled;
      }
    }
  }
  return columns;
}

}  // namespace zelvane
