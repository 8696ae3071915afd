#pragma once
// Cell texts to numbers, independent of the process locale.
//
//   number cell:  blanks, [sign] (d[.d] | d. | .d) [(e|E)[sign]d], blanks; nearest double.
//                 A value beyond the double range is refused, one below it becomes 0.
//   integer cell: blanks, [sign] digits, nothing after; 32-bit signed range.

#include <cstdint>
#include <optional>
#include <string_view>

#include "survey/ConversionFailure.h"

namespace zelvane {

std::optional<double> TryParseNumber(std::string_view text);
std::optional<std::int32_t> TryParseInteger(std::string_view text);

// Throwing forms (ConversionError, not located), for the steps whose failures end a guarded
// block. Cells of a table are read with the located forms of survey/CellNumbers.h.
double ParseNumber(std::string_view text);
std::int32_t ParseInteger(std::string_view text);

}  // namespace zelvane
