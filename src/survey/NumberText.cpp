/*
 * Reads numbers from cell texts, adds and subtracts 32-bit integers with overflow checks, and
 * writes numbers as text. Exact formatting is a pipeline: ToDigits18 yields 18 decimal digits and
 * an exponent, KeepRounded shortens them as a string, and the two exact appenders place the point,
 * zeros and sign. Non-finite values are answered before that pipeline starts.
 */
#include "survey/NumberText.h"
#include "survey/NumberTextExact.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zelvane {

// Stops the build where long double is a plain 53-bit double or a 113-bit quad.
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the encoder frame needs the 80-bit extended format");

// ---------------------------------------------------------------------------------------
// Parsing

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> TryParseNumber(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  if (b == e) return std::nullopt;
  bool negative = false;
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
  // Lets "5." and ".5" through but refuses "." and "e5".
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
  auto [ptr, ec] = std::from_chars(text.data() + b, text.data() + e, value,
                                   std::chars_format::general);
  // Tested before ec because from_chars reports the end of the matched text even when the value is
  // out of range.
  if (ptr != text.data() + e) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Below the smallest double the value is 0; beyond the largest it is refused.
    // Telling the two apart needs the decimal magnitude of the first significant digit.
    std::size_t j = b;
    long long magnitude = -1;  // position of the first non-zero digit, 10^magnitude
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
        if (exponent < 100000000) exponent = exponent * 10 + (text[k] - '0');
      }
      if (expNeg) exponent = -exponent;
    }
    // Out-of-range values lie far from 1, near 10^-324 or 10^308, so the sign of the decimal
    // exponent is enough to tell them apart.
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
  if (e - p > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (; p < e; ++p) {
    // A character below '0' wraps to a huge unsigned number, so one comparison refuses both sides
    // of the digit range, a trailing blank included.
    const unsigned digit = static_cast<unsigned char>(*p) - '0';
    if (digit > 9) return std::nullopt;
    value = value * 10 + digit;
  }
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

std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  // The builtin returns true when the exact sum does not fit, as for 2147483647 + 1, without the
  // undefined behaviour of a signed overflow.
  if (__builtin_add_overflow(a, b, &r)) throw OverflowError();
  return r;
}

std::int32_t CheckedSub(std::int32_t a, std::int32_t b, int row, int column,
                        std::string_view cellText) {
  std::int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) throw OverflowError(row, column, cellText);
  return r;
}

// ---------------------------------------------------------------------------------------
// Formatting, exact path: the value is first written with 18 significant digits (exact
// decimal expansion, rounded to nearest with ties to even), then rounded half away from
// zero as a digit string.

namespace {

// A decimal value as digits and exponent: 250 is "25" followed by sixteen zeros with exp10 2. The
// array has no terminating null, so readers must pass its length.
struct Digits18 {
  bool negative = false;
  bool zero = false;
  char d[18];  // d[0].d[1]...d[17] x 10^exp10
  int exp10 = 0;
};

template <typename T>
Digits18 ToDigits18(T value) {
  Digits18 r;
  char buf[64];
  // Precision 17 means one digit before the point and 17 after it. The fixed offsets below rely on
  // this layout, so the value must be finite.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 17);
  const char* p = buf;
  if (*p == '-') {
    r.negative = true;
    ++p;
  }
  // p: "d.ddddddddddddddddde+XX"
  r.d[0] = p[0];
  std::memcpy(r.d + 1, p + 2, 17);
  // One digit, the point, 17 digits and the 'e' make 20 characters. The '+' of the exponent is
  // stepped over because from_chars refuses it, while '-' is accepted.
  const char* ep = p + 20;  // after 'e'
  int ex = 0;
  std::from_chars(ep[0] == '+' ? ep + 1 : ep, res.ptr, ex);
  r.exp10 = ex;
  r.zero = r.d[0] == '0';
  return r;
}

// Keeps `keep` leading digits of the 18, rounding half away from zero on the next digit.
// Returns the kept digits (possibly one longer after a carry, possibly empty).
std::string KeepRounded(const Digits18& v, int keep) {
  if (keep >= 18) return std::string(v.d, 18) + std::string(keep - 18, '0');
  if (keep < 0) return std::string();
  // With keep 0 the string starts empty and the first digit alone decides: 6 gives "1", 4 gives
  // "". A carry through all nines lengthens the result: "996" kept to 2 becomes "100".
  std::string m(v.d, keep);
  if (v.d[keep] >= '5') {
    int i = keep - 1;
    while (i >= 0 && m[i] == '9') m[i--] = '0';
    if (i >= 0) {
      ++m[i];
    } else {
      m.insert(m.begin(), '1');
    }
  }
  return m;
}

bool AllZero(const std::string& s) {
  for (char c : s)
    if (c != '0') return false;
  return true;
}

template <typename T>
bool AppendNonFinite(std::string& out, T value) {
  if (std::isnan(value)) {
    out += "NAN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-INF" : "INF";
    return true;
  }
  return false;
}

}  // namespace

void AppendCoordinateExact(std::string& out, double value) {
  if (AppendNonFinite(out, value)) return;
  Digits18 v = ToDigits18(value);
  if (v.zero) {
    out += "0.00000000";
    return;
  }
  // 8 decimals or 12 significant digits, whichever keeps fewer digits.
  const int decimals = std::min(8, 11 - v.exp10);
  // For 123456.7 exp10 is 5, so decimals is 6 and keep 12. For 0.000000006 exp10 is -9, so
  // decimals is 8 and keep 0, which rounds up to one unit of the last decimal.
  const int keep = v.exp10 + 1 + decimals;
  std::string m = KeepRounded(v, keep);  // value = m x 10^-decimals
  // Decided before the sign is written, so -0.000000004 gives "0.00000000" with no minus.
  if (m.empty() || AllZero(m)) {
    out += "0.00000000";
    return;
  }
  if (v.negative) out += '-';
  // From exp10 11 on, all kept digits are integer digits; at exp10 13, decimals is -2 and two
  // zeros restore the magnitude.
  if (decimals <= 0) {
    out += m;
    out.append(static_cast<std::size_t>(-decimals), '0');
    out += ".00000000";
    return;
  }
  // Guarantees a digit before the point: "1" with 8 decimals becomes "000000001" and prints as
  // 0.00000001.
  if (static_cast<int>(m.size()) <= decimals) m.insert(0, decimals + 1 - m.size(), '0');
  // Counting the decimals from the right keeps the point correct when a carry made m one digit
  // longer.
  out.append(m, 0, m.size() - decimals);
  out += '.';
  out.append(m, m.size() - decimals, decimals);
  out.append(static_cast<std::size_t>(8 - decimals), '0');
}

void AppendGeneralExact(std::string& out, Extended value) {
  if (AppendNonFinite(out, value)) return;
  Digits18 v = ToDigits18(value);
  if (v.zero) {
    out += '0';
    return;
  }
  std::string m = KeepRounded(v, 15);
  int exp10 = v.exp10;
  // The dropped digit is a zero. Raising exp10 before the layout is chosen matters:
  // 999999999999999.9 rounds up to 10^15 and prints as "1E15".
  if (m.size() > 15) {  // carry: 9.99...9 became 10.0...0
    m.pop_back();
    ++exp10;
  }
  while (m.size() > 1 && m.back() == '0') m.pop_back();
  if (v.negative) out += '-';
  if (exp10 >= -4 && exp10 < 15) {
    if (exp10 >= 0) {
      // "12" with exp10 3 has intLen 4 and becomes "1200"; "125" with exp10 1 splits into "12.5".
      const std::size_t intLen = static_cast<std::size_t>(exp10) + 1;
      if (m.size() <= intLen) {
        out += m;
        out.append(intLen - m.size(), '0');
      } else {
        out.append(m, 0, intLen);
        out += '.';
        out.append(m, intLen, std::string::npos);
      }
    } else {
      out += "0.";
      // At exp10 -4 three zeros follow the point: "12" gives 0.00012.
      out.append(static_cast<std::size_t>(-exp10 - 1), '0');
      out += m;
    }
    return;
  }
  out += m[0];
  if (m.size() > 1) {
    out += '.';
    out.append(m, 1, std::string::npos);
  }
  out += 'E';
  char buf[16];
  // to_chars writes a minus itself but no plus or padding, giving "1.5E20" and "1.5E-7".
  auto r = std::to_chars(buf, buf + sizeof buf, exp10);
  out.append(buf, r.ptr);
}

void AppendInteger(std::string& out, std::int64_t value) {
  // The longest 64-bit value, the most negative one, takes 20 characters with its sign.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

std::string FormatCoordinate(double value) {
  std::string s;
  AppendCoordinate(s, value);
  return s;
}

std::string FormatGeneral(Extended value) {
  std::string s;
  AppendGeneral(s, value);
  return s;
}

std::string FormatInteger(std::int64_t value) {
  std::string s;
  AppendInteger(s, value);
  return s;
}

}  // namespace zelvane
