// Number texts on the fast path: the 18 significant digits come straight from the binary
// mantissa in one 128-bit product (m x 10^k / 2^s), with exact remainder tests for the
// ties; values outside the covered range take the exact path.

#include "survey/NumberFormat.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "survey/NumberFormatExact.h"

namespace zelvane {

namespace {

using U128 = unsigned __int128;

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

int BitLength(std::uint64_t m) { return 64 - __builtin_clzll(m); }

// value = m / 2^s with s > 0. Gives N (10^17 <= N < 10^18) and E with value rounded to 18
// significant digits = N x 10^(E-17), ties to even, as the standard library writes it.
bool Digits18FromMantissa(std::uint64_t m, int s, std::uint64_t& n, int& e10) {
  if (m == 0 || s <= 0 || s >= 127) return false;
  // floor(log10(2) * x) for the binary exponent of the leading bit; off by at most one.
  const int exp2 = BitLength(m) - 1 - s;
  int e = (exp2 * 78913) >> 18;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int k = 17 - e;
    if (k < 0 || k > 19) return false;
    const U128 p = static_cast<U128>(m) * kPow10[k];  // < 2^128: m < 2^64, 10^k < 2^64
    const U128 q = p >> s;
    if (q >= kPow10[18]) {
      ++e;
      continue;
    }
    if (q < kPow10[17]) {
      --e;
      continue;
    }
    const U128 r = p & ((static_cast<U128>(1) << s) - 1);
    const U128 half = static_cast<U128>(1) << (s - 1);
    std::uint64_t digits = static_cast<std::uint64_t>(q);
    if (r > half || (r == half && (digits & 1))) ++digits;
    if (digits == kPow10[18]) {
      digits = kPow10[17];
      ++e;
    }
    n = digits;
    e10 = e;
    return true;
  }
  return false;
}

bool DecomposeDouble(double v, bool& negative, std::uint64_t& m, int& s) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  negative = bits >> 63;
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (exponent == 0 || exponent == 0x7FF) return false;  // zero, subnormal, non-finite
  m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  s = 1075 - exponent;
  return true;
}

bool DecomposeExtended(Extended v, bool& negative, std::uint64_t& m, int& s) {
  unsigned char raw[sizeof(Extended)];
  std::memcpy(raw, &v, sizeof raw);
  std::uint64_t mantissa;
  std::uint16_t signExp;
  std::memcpy(&mantissa, raw, 8);
  std::memcpy(&signExp, raw + 8, 2);
  negative = signExp >> 15;
  const int exponent = signExp & 0x7FFF;
  if (exponent == 0 || exponent == 0x7FFF || !(mantissa >> 63)) return false;
  m = mantissa;
  s = 16383 + 63 - exponent;
  return true;
}

// "00" "01" ... "99": two digits per division.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the last `count` decimal digits of v right-aligned ending at `end` (zeros where v
// has fewer), leaves the rest in v and returns the start.
char* WriteLastDigits(char* end, std::uint64_t& v, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (v % 100)], 2);
    v /= 100;
  }
  if (count) {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return end;
}

// Writes the decimal digits of v (v < 10^19) right-aligned ending at `end`; returns the start.
char* WriteDigits(char* end, std::uint64_t v) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (v % 100)], 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * v], 2);
    return end;
  }
  *--end = static_cast<char>('0' + v);
  return end;
}

// `separator` (0: none) follows the text in the same append.
void AppendCoordinateThen(std::string& out, double value, char separator) {
  bool negative;
  std::uint64_t m, n;
  int s, e;
  if (!DecomposeDouble(value, negative, m, s) || !Digits18FromMantissa(m, s, n, e) || e < -9 ||
      e > 11) {
    AppendCoordinateExact(out, value);
    if (separator) out += separator;
    return;
  }
  // 8 decimals or 12 significant digits, whichever keeps fewer; half away from zero.
  const int decimals = e >= 3 ? 11 - e : 8;
  const int drop = 18 - (e + 1 + decimals);  // 6..18
  std::uint64_t q = drop >= 19 ? 0 : n / kPow10[drop];
  const std::uint64_t rem = n - q * kPow10[drop];
  if (rem >= 5 * kPow10[drop - 1]) ++q;
  if (q == 0) {
    out += "0.00000000";
    if (separator) out += separator;
    return;
  }
  char buf[40];
  char* end = buf + sizeof buf - 1;
  if (separator) *end++ = separator;
  char* p = buf + sizeof buf - 1;
  for (int i = decimals; i < 8; ++i) *--p = '0';
  std::uint64_t v = q;
  p = WriteLastDigits(p, v, decimals);
  *--p = '.';
  p = WriteDigits(p, v);
  if (negative) *--p = '-';
  out.append(p, end);
}

void AppendGeneralThen(std::string& out, Extended value, char separator) {
  bool negative;
  std::uint64_t m, n;
  int s, e;
  if (!DecomposeExtended(value, negative, m, s) || !Digits18FromMantissa(m, s, n, e) || e < -4 ||
      e > 14) {
    AppendGeneralExact(out, value);
    if (separator) out += separator;
    return;
  }
  // 15 significant digits, half away from zero.
  std::uint64_t q = n / 1000;
  if (n - q * 1000 >= 500) ++q;
  if (q == kPow10[15]) {
    q = kPow10[14];
    ++e;
    if (e > 14) {
      AppendGeneralExact(out, value);
      if (separator) out += separator;
      return;
    }
  }
  int digits = 15;
  while (q % 10 == 0) {
    q /= 10;
    --digits;
  }
  char buf[40];
  char* end = buf + sizeof buf - 1;
  if (separator) *end++ = separator;
  char* p = buf + sizeof buf - 1;
  if (e >= 0) {
    const int fraction = digits - (e + 1);
    if (fraction <= 0) {
      for (int i = 0; i < -fraction; ++i) *--p = '0';
      p = WriteDigits(p, q);
    } else {
      std::uint64_t v = q;
      p = WriteLastDigits(p, v, fraction);
      *--p = '.';
      p = WriteDigits(p, v);
    }
  } else {
    p = WriteDigits(p, q);
    for (int i = 0; i < -e - 1; ++i) *--p = '0';
    *--p = '.';
    *--p = '0';
  }
  if (negative) *--p = '-';
  out.append(p, end);
}

}  // namespace

void AppendCoordinate(std::string& out, double value) { AppendCoordinateThen(out, value, 0); }
void AppendCoordinate(std::string& out, double value, char separator) {
  AppendCoordinateThen(out, value, separator);
}
void AppendGeneral(std::string& out, Extended value) { AppendGeneralThen(out, value, 0); }
void AppendGeneral(std::string& out, Extended value, char separator) {
  AppendGeneralThen(out, value, separator);
}

void AppendInteger(std::string& out, std::int64_t value) {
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
