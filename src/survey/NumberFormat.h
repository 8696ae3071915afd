#pragma once
// Numbers to the texts of the tables and files, independent of the process locale.
//
//   coordinate text: fixed, exactly 8 decimals; the value is first taken to 18 significant
//                    digits (to nearest, ties to even), then rounded half away from zero to
//                    8 decimals or 12 significant digits, whichever keeps fewer.
//   general text:    18 significant digits, then half away from zero to 15, trailing zeros
//                    dropped; fixed for 1e-4 <= |v| < 1e15, else d.dddE[-]x; zero is "0".
//   integer text:    decimal digits, '-' for negatives.
//
// The coordinate and general texts take a fast path straight from the binary mantissa and
// fall back to the exact path (NumberFormatExact.h) outside the range it covers.

#include <cstdint>
#include <string>

#include "survey/Extended.h"

namespace zelvane {

std::string FormatCoordinate(double value);
std::string FormatGeneral(Extended value);
std::string FormatInteger(std::int64_t value);

// Appending forms for the writers (no allocation in the common case).
void AppendCoordinate(std::string& out, double value);
void AppendGeneral(std::string& out, Extended value);
void AppendInteger(std::string& out, std::int64_t value);
// The same followed by `separator`, in one append.
void AppendCoordinate(std::string& out, double value, char separator);
void AppendGeneral(std::string& out, Extended value, char separator);

}  // namespace zelvane
