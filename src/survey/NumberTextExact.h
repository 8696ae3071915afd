#pragma once
// The exact formatting path: the decimal expansion of the value by the standard library,
// rounded as a digit string. The fast path in NumberText.cpp must agree with it bit for bit.

#include <string>

#include "survey/NumberText.h"

namespace zelvane {

void AppendCoordinateExact(std::string& out, double value);
void AppendGeneralExact(std::string& out, Extended value);

}  // namespace zelvane
