#pragma once
// Numbers read from table cells. A cell that does not parse throws ConversionError located
// at its column, row and text, so that a stopped placement can name it.

#include <cstdint>

#include "survey/NumberParsing.h"
#include "survey/SurveyTable.h"

namespace zelvane {

inline double NumberCell(const SurveyTable& table, int column, int row) {
  const std::string_view text = table.Cell(column, row);
  if (const auto value = TryParseNumber(text)) return *value;
  throw ConversionError(text, "number", column, row);
}

inline std::int32_t IntegerCell(const SurveyTable& table, int column, int row) {
  const std::string_view text = table.Cell(column, row);
  if (const auto value = TryParseInteger(text)) return *value;
  throw ConversionError(text, "integer", column, row);
}

}  // namespace zelvane
