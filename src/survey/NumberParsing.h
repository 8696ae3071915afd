#pragma once
// Cell texts to numbers, independent of the process locale.
//
//   number cell:  blanks, [sign] (d[.d] | d. | .d) [(e|E)[sign]d], blanks; nearest double.
//                 A value beyond the double range is refused, one below it becomes 0.
//   integer cell: blanks, [sign] digits, nothing after; 32-bit signed range.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace zelvane {

// A cell text that is not a number of the expected form.
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(std::string_view text);
};

std::optional<double> TryParseNumber(std::string_view text);
std::optional<std::int32_t> TryParseInteger(std::string_view text);

// Throwing forms, for the steps whose failures end a guarded block.
double ParseNumber(std::string_view text);
std::int32_t ParseInteger(std::string_view text);

}  // namespace zelvane
