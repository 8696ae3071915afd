// The fast number texts against the exact path, on seeded sweeps of the value ranges the
// tables meet and of the near-ties where double rounding decides the last digit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "survey/Extended.h"
#include "survey/NumberFormat.h"
#include "survey/NumberFormatExact.h"
#include "survey/NumberParsing.h"

namespace zelvane {
namespace {

// Counts loop rounds, not comparisons, as each round checks several values. atoll gives 0 for text
// that doesn't start with a number, and then both sweeps compare nothing and pass.
long long SweepCount() {
  if (const char* env = std::getenv("ZELVANE_SWEEP")) return std::atoll(env);
  return 300000;
}

// Hexadecimal floating text shows the exact binary value, so a reported mismatch can be reproduced
// bit for bit.
std::string Hex(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

std::string Hex(Extended v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%La", v);
  return buf;
}

// The increment sits behind the inequality, so each mismatch is counted but only the first ten are
// printed. The caller's counter runs across calls and its final check gives the total.
void ExpectSameCoordinate(double v, long long& mismatches) {
  std::string fast, exact;
  AppendCoordinate(fast, v);
  AppendCoordinateExact(exact, v);
  if (fast != exact && ++mismatches <= 10)
    ADD_FAILURE() << "coordinate " << Hex(v) << ": fast " << fast << " exact " << exact;
}

void ExpectSameGeneral(Extended v, long long& mismatches) {
  std::string fast, exact;
  AppendGeneral(fast, v);
  AppendGeneralExact(exact, v);
  if (fast != exact && ++mismatches <= 10)
    ADD_FAILURE() << "general " << Hex(v) << ": fast " << fast << " exact " << exact;
}

TEST(NumberTextSweep, CoordinatesAgreeWithExactPath) {
  // The engine's sequence is fixed by the standard but the distributions are not, so another
  // standard library may draw other values from the same seed.
  std::mt19937_64 rng(20261215);
  std::uniform_real_distribution<double> degrees(-400.0, 400.0);
  std::uniform_int_distribution<int> exponent(-12, 16);
  std::uniform_int_distribution<std::uint64_t> bits;
  long long mismatches = 0;
  const long long n = SweepCount();
  for (long long i = 0; i < n; ++i) {
    ExpectSameCoordinate(degrees(rng), mismatches);
    // Scales by 2^-36 to 2^48, reaching about 1.1e17, well past the point where 12 significant
    // digits limit the text.
    ExpectSameCoordinate(std::ldexp(degrees(rng), exponent(rng) * 3), mismatches);
    // Dyadic values have short exact expansions: they hit the exact ties.
    ExpectSameCoordinate(static_cast<double>(static_cast<std::int64_t>(bits(rng) >> 30)) /
                             std::ldexp(1.0, exponent(rng) + 30),
                         mismatches);
    double raw;
    std::uint64_t b = bits(rng);
    std::memcpy(&raw, &b, sizeof raw);
    // Raw bit patterns also reach subnormals and extreme exponents; infinities and NaNs are
    // skipped.
    if (std::isfinite(raw)) ExpectSameCoordinate(raw, mismatches);
  }
  // Decimal texts one digit past the eighth decimal: ties of the second rounding.
  std::uniform_int_distribution<long long> whole(0, 179999999999LL);
  for (long long i = 0; i < n; ++i) {
    char text[40];
    const long long w = whole(rng);
    // The padding keeps leading zeros of the fraction: w = 5500000124 gives "55.000001245".
    std::snprintf(text, sizeof text, "%lld.%08lld5", w / 100000000, w % 100000000);
    ExpectSameCoordinate(ParseNumber(text), mismatches);
    ExpectSameCoordinate(-ParseNumber(text), mismatches);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(NumberTextSweep, GeneralTextsAgreeWithExactPath) {
  std::mt19937_64 rng(4242);
  std::uniform_int_distribution<std::int32_t> count(-2000000000, 2000000000);
  std::uniform_int_distribution<int> centimetres(-100000, 100000);
  std::uniform_int_distribution<int> exponent(-30, 70);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double scales[] = {2.5, 1.0, 0.1, 3.3, 12.7, 0.001};
  long long mismatches = 0;
  const long long n = SweepCount();
  for (long long i = 0; i < n; ++i) {
    const double scale = scales[i % 6];
    // Each division is done in double and only then widened, so the offset carries the double
    // rounding of the hundredths into the extended sum.
    const Extended offset = static_cast<Extended>(static_cast<double>(centimetres(rng)) / 100) -
                            static_cast<Extended>(static_cast<double>(centimetres(rng)) / 100);
    ExpectSameGeneral(static_cast<Extended>(count(rng)) * scale / 1000 + offset, mismatches);
    // The remainder keeps its sign and stays within ±99999, so the offset weighs more in the sum.
    ExpectSameGeneral(static_cast<Extended>(count(rng) % 100000) * scale / 1000 + offset,
                      mismatches);
    ExpectSameGeneral(static_cast<Extended>(count(rng)) *
                              static_cast<Extended>(static_cast<double>(centimetres(rng)) / 100) +
                          static_cast<Extended>(static_cast<double>(centimetres(rng)) / 100),
                      mismatches);
    // Magnitudes up to 2^70, about 1.2e21, fall on both sides of the switches to scientific
    // notation below 0.0001 and from 10^15.
    ExpectSameGeneral(std::ldexp(static_cast<Extended>(unit(rng)), exponent(rng)), mismatches);
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace zelvane
