#include "mapping/MetresText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zelvane {

std::string MetresText(double metres) {
  if (std::isnan(metres)) return "nan";
  if (std::isinf(metres)) return metres < 0 ? "-inf" : "inf";
  // The shortest fixed text that reads back as the same double, unless it runs long (1e300,
  // or 0.1 * 3 = 0.30000000000000004): then six significant digits.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, metres, std::chars_format::fixed);
  if (result.ec == std::errc() && result.ptr - buffer <= 15) return std::string(buffer, result.ptr);
  result = std::to_chars(buffer, buffer + sizeof buffer, metres, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

std::string CountText(unsigned __int128 count) {
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(count % 10)));
    count /= 10;
  } while (count != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace zelvane
