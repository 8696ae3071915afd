#pragma once
// Number texts of the tables and files, independent of the process locale.
//
// Parsing:
//   number cell:  blanks, [sign] (d[.d] | d. | .d) [(e|E)[sign]d], blanks; nearest double.
//                 A value beyond the double range is refused, one below it becomes 0.
//   integer cell: blanks, [sign] digits, nothing after; 32-bit signed range.
// Formatting:
//   coordinate text: fixed, exactly 8 decimals; the value is first taken to 18 significant
//                    digits (to nearest, ties to even), then rounded half away from zero to
//                    8 decimals or 12 significant digits, whichever keeps fewer.
//   general text:    18 significant digits, then half away from zero to 15, trailing zeros
//                    dropped; fixed for 1e-4 <= |v| < 1e15, else d.dddE[-]x; zero is "0".
//   integer text:    decimal digits, '-' for negatives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "survey/ConversionFailure.h"

namespace zelvane {

using Extended = long double;

std::optional<double> TryParseNumber(std::string_view text);
std::optional<std::int32_t> TryParseInteger(std::string_view text);

// Throwing forms (ConversionError, not located), for the steps whose failures end a guarded
// block. Cells of a table are read with the located forms of survey/CellNumbers.h.
double ParseNumber(std::string_view text);
std::int32_t ParseInteger(std::string_view text);

std::string FormatCoordinate(double value);
std::string FormatGeneral(Extended value);
std::string FormatInteger(std::int64_t value);

// Appending forms for the writers (no allocation in the common case).
void AppendCoordinate(std::string& out, double value);
void AppendGeneral(std::string& out, Extended value);
void AppendInteger(std::string& out, std::int64_t value);

// 32-bit checked arithmetic. An overflow throws OverflowError, located at the table row,
// column and cell text of the operand where the caller knows them.
std::int32_t CheckedAdd(std::int32_t a, std::int32_t b);
std::int32_t CheckedSub(std::int32_t a, std::int32_t b, int row = PlacementFailure::kNowhere,
                        int column = PlacementFailure::kNowhere, std::string_view cellText = {});

}  // namespace zelvane
