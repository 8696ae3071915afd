/*
 * Turns cell texts into doubles and 32-bit integers without keeping any state between calls. The
 * optional-returning forms do the work: they check the syntax by hand and answer nullopt for
 * malformed or out-of-range text. The throwing forms wrap them and turn that nullopt into a
 * ConversionError carrying the text.
 */
#include "survey/NumberParsing.h"

#include <charconv>
#include <string>

namespace zelvane {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> TryParseNumber(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  if (b == e) return std::nullopt;
  bool negative = false;
  // from_chars takes no leading '+', so the sign is skipped here and put back on return; "-0"
  // gives -0.0.
  if (text[b] == '+' || text[b] == '-') {
    negative = text[b] == '-';
    ++b;
  }
  // Validate d[.d] | d. | .d, then an optional exponent; from_chars does the rounding.
  std::size_t i = b;
  std::size_t intDigits = 0, fracDigits = 0;
  while (i < e && IsDigit(text[i])) ++i, ++intDigits;
  if (i < e && text[i] == '.') {
    ++i;
    while (i < e && IsDigit(text[i])) ++i, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return std::nullopt;
  if (i < e && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < e && IsDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != e) return std::nullopt;

  double value = 0;
  auto [ptr, ec] =
      std::from_chars(text.data() + b, text.data() + e, value, std::chars_format::general);
  if (ptr != text.data() + e) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Below the smallest double the value is 0; beyond the largest it is refused.
    // Telling the two apart needs the decimal magnitude of the first significant digit.
    std::size_t j = b;
    long long magnitude = -1;  // position of the first non-zero digit, 10^magnitude
    // Trace: in "0.001e-400" pos starts at 0 and is -3 at the '1'; -3 - 400 is negative, so the
    // result is 0. "1e400" gives 0 + 400 and is refused.
    long long pos = static_cast<long long>(intDigits) - 1;
    bool found = false;
    for (; j < e && text[j] != 'e' && text[j] != 'E'; ++j) {
      if (text[j] == '.') continue;
      if (text[j] != '0') {
        magnitude = pos;
        found = true;
        break;
      }
      --pos;
    }
    long long exponent = 0;
    std::size_t k = j;
    while (k < e && text[k] != 'e' && text[k] != 'E') ++k;
    if (k < e) {
      ++k;
      bool expNeg = false;
      if (text[k] == '+' || text[k] == '-') expNeg = text[k++] == '-';
      for (; k < e; ++k) {
        // Growth stops below 10^9, so a very long exponent cannot overflow.
        if (exponent < 100000000) exponent = exponent * 10 + (text[k] - '0');
      }
      if (expNeg) exponent = -exponent;
    }
    if (!found || magnitude + exponent < 0) {
      value = 0;
    } else {
      return std::nullopt;
    }
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<std::int32_t> TryParseInteger(std::string_view text) {
  const char* p = text.data();
  const char* e = p + text.size();
  while (p < e && *p == ' ') ++p;
  bool negative = false;
  if (p < e && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == e) return std::nullopt;
  while (p + 1 < e && *p == '0') ++p;  // leading zeros: "+007" is 7
  // Ten digits stay far inside 64 bits, so the loop below cannot wrap before the range test.
  if (e - p > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (; p < e; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - '0';
    if (digit > 9) return std::nullopt;
    value = value * 10 + digit;
  }
  // Negatives reach one further: "-2147483648" passes, "2147483648" does not. Negating in 64 bits
  // keeps that lowest value representable.
  if (value > (negative ? 2147483648ull : 2147483647ull)) return std::nullopt;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                  : static_cast<std::int32_t>(value);
}

double ParseNumber(std::string_view text) {
  if (auto v = TryParseNumber(text)) return *v;
  throw ConversionError(text);
}

std::int32_t ParseInteger(std::string_view text) {
  if (auto v = TryParseInteger(text)) return *v;
  throw ConversionError(text, "integer");
}

}  // namespace zelvane
