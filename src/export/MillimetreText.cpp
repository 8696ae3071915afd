/*
 * Formats metres in a local buffer and appends the text only once it is complete.
 */
#include "export/MillimetreText.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace zelvane {

void AppendMetres(std::string& out, double metres) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, metres, std::chars_format::fixed, 3);
  // A value with 61 or more integer digits overflows the 64 characters and throws before out
  // changes.
  if (result.ec != std::errc()) throw std::logic_error("metres beyond any projected CRS");
  std::string_view digits(text, static_cast<std::size_t>(result.ptr - text));
  // -0.0004 rounds to "-0.000": a zero carries no sign.
  if (digits == "-0.000") digits.remove_prefix(1);
  out += digits;
}

}  // namespace zelvane
