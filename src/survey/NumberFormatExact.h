#pragma once
// The exact formatting path of the coordinate and general texts: the decimal expansion of
// the value by the standard library, rounded as a digit string. It is the reference the
// fast path in NumberFormat.cpp must agree with bit for bit, and that path's fallback.

#include <string>

#include "survey/Extended.h"

namespace zelvane {

void AppendCoordinateExact(std::string& out, double value);
void AppendGeneralExact(std::string& out, Extended value);

}  // namespace zelvane
