#include "survey/NumberFormatExact.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zelvane {

// The value is first written with 18 significant digits (exact decimal expansion, rounded
// to nearest with ties to even), then rounded half away from zero as a digit string.

namespace {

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
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 17);
  const char* p = buf;
  if (*p == '-') {
    r.negative = true;
    ++p;
  }
  // p: "d.ddddddddddddddddde+XX"
  r.d[0] = p[0];
  std::memcpy(r.d + 1, p + 2, 17);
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
  const int keep = v.exp10 + 1 + decimals;
  std::string m = KeepRounded(v, keep);  // value = m x 10^-decimals
  if (m.empty() || AllZero(m)) {
    out += "0.00000000";
    return;
  }
  if (v.negative) out += '-';
  if (decimals <= 0) {
    out += m;
    out.append(static_cast<std::size_t>(-decimals), '0');
    out += ".00000000";
    return;
  }
  if (static_cast<int>(m.size()) <= decimals) m.insert(0, decimals + 1 - m.size(), '0');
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
  if (m.size() > 15) {  // carry: 9.99...9 became 10.0...0
    m.pop_back();
    ++exp10;
  }
  while (m.size() > 1 && m.back() == '0') m.pop_back();
  if (v.negative) out += '-';
  if (exp10 >= -4 && exp10 < 15) {
    if (exp10 >= 0) {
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
  auto r = std::to_chars(buf, buf + sizeof buf, exp10);
  out.append(buf, r.ptr);
}

}  // namespace zelvane
