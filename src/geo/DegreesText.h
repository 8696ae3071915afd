#pragma once
// Degrees and metres in user messages: the shortest text that reads back as the same double,
// independent of the process locale.

#include <string>

namespace zelvane {

std::string DegreesText(double value);

}  // namespace zelvane
