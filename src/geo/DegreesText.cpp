/*
 * Formats a double through std::to_chars; the shortest form takes at most 24 characters, so 32
 * suffice.
 */
#include "geo/DegreesText.h"

#include <charconv>

namespace zelvane {

std::string DegreesText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace zelvane
