// Order statistics of large spans of floats: the values at chosen ranks of the sorted finite
// values, whether the hint about where the ranks lie was right, wrong or missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "mapping/FiniteOrder.h"

namespace zelvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// 200 000 finite values, exact in floats, the rank-k one 65536 + k / 64 up to k = 100 000
// and 67098.5 + (k - 100 000) / 32 from there (the upper half half as dense, so that no two
// stretches of 16-bit digits look alike), with a run of no data and infinities after every
// 1000.
constexpr std::size_t kFinite = 200'000;

// Strictly increasing, so the value made for k is also the one at rank k after sorting, and no two
// ranks share a value. The halves join without a jump: k = 99 999 gives 65 536 + 1562.484375 = 67
// 098.484375, and k = 100 000 gives 67 098.5. Floats from 65 536 up to 131 072 lie 1/128 apart, so
// steps of 1/64 and 1/32 are exact.
float RampValue(std::size_t k) {
  return k < 100'000 ? 65'536 + static_cast<float>(k) / 64
                     : 67'098.5f + static_cast<float>(k - 100'000) / 32;
}
enum class Order { Ascending, Descending, Shuffled };

// The finite values are reordered before the runs go in, so the runs stand at the same places in
// each order: 200 runs of six make 201 200 values in all.
std::vector<float> Ramp(Order order) {
  std::vector<float> finite(kFinite);
  for (std::size_t k = 0; k < kFinite; ++k) finite[k] = RampValue(k);
  if (order == Order::Descending) std::reverse(finite.begin(), finite.end());
  // The fixed seed keeps the shuffled order the same from run to run.
  if (order == Order::Shuffled) std::shuffle(finite.begin(), finite.end(), std::mt19937(5));
  std::vector<float> values;
  for (std::size_t k = 0; k < kFinite; ++k) {
    values.push_back(finite[k]);
    if (k % 1000 == 999) values.insert(values.end(), {kNaN, kNaN, kNaN, -kInf, kNaN, kInf});
  }
  return values;
}

TEST(FindFiniteOrder, ValuesAtRanksWhateverTheHint) {
  // Both ends, the last of the lowest 2 % (0.02 * 200 000 - 1 = 3999) and one rank inside the
  // upper half, where 67 098.5 + 50 000 / 32 = 68 661.
  const OrderRanks ranks = {0, 3999, 150'000, 199'999};
  const std::array<float, kOrderRanks> expected = {65'536, 65'598.484375f, 68'661, 70'223.46875f};
  const struct {
    const char* label;
    std::vector<double> hint;
  } hints[] = {
      {"right", {0.02, 0.98}},
      {"right for one end only", {0.02}},
      {"wrong", {0.5}},
      {"none", {}},
      {"beyond 0 .. 1 and NaN", {-1, 2, std::numeric_limits<double>::quiet_NaN()}},
  };
  for (Order order : {Order::Ascending, Order::Descending, Order::Shuffled}) {
    const std::vector<float> values = Ramp(order);
    for (const auto& h : hints) {
      SCOPED_TRACE(::testing::Message()
                   << "order " << static_cast<int>(order) << ", hint " << h.label);
      // Starts at zero so that the check below also fails if the callback is never called.
      std::size_t counted = 0;
      const FiniteOrder found = FindFiniteOrder(values, h.hint, [&](std::size_t finite) {
        counted = finite;
        return ranks;
      });
      EXPECT_EQ(counted, kFinite);
      EXPECT_EQ(found.finite, kFinite);
      for (std::size_t i = 0; i < kOrderRanks; ++i) {
        SCOPED_TRACE(ranks[i]);
        // Exact equality is meant: a result off by a single rank differs by at least 1/64.
        EXPECT_EQ(found.at[i], expected[i]);
      }
    }
  }
}

// Results come back in the order the ranks were asked for, not sorted. Ranks 99 999 and 100 000
// are neighbours on either side of the change of step.
TEST(FindFiniteOrder, RanksInAnyOrder) {
  const std::vector<float> values = Ramp(Order::Ascending);
  const FiniteOrder found =
      FindFiniteOrder(values, std::vector<double>{0.5, 0.98}, [](std::size_t) {
        return OrderRanks{199'999, 0, 100'000, 99'999};
      });
  EXPECT_EQ(found.at[0], 70'223.46875f);
  EXPECT_EQ(found.at[1], 65'536);
  EXPECT_EQ(found.at[2], 67'098.5f);
  EXPECT_EQ(found.at[3], 67'098.484375f);
}

// The two zeros compare equal, so only the sign bit can tell them apart. With +0 first in each
// pair, leaving the values in input order would put +0 at rank 0.
TEST(FindFiniteOrder, NegativeZeroSortsBelowZero) {
  const struct {
    const char* label;
    std::size_t pairs;  // -0, +0 pairs, each pair written +0 first
  } cases[] = {{"a few", 2}, {"many blocks", 5'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<float> values;
    for (std::size_t i = 0; i < c.pairs; ++i) values.insert(values.end(), {0.0f, kNaN, -0.0f});
    const std::size_t last = 2 * c.pairs - 1;
    const FiniteOrder found = FindFiniteOrder(values, std::vector<double>{0, 1}, [&](std::size_t) {
      // The middle two ranks straddle the change of sign: with 2 pairs, ranks 0 and 1 are -0,
      // ranks 2 and 3 are +0.
      return OrderRanks{0, c.pairs - 1, c.pairs, last};
    });
    EXPECT_EQ(found.finite, 2 * c.pairs);
    EXPECT_TRUE(std::signbit(found.at[0]));
    EXPECT_TRUE(std::signbit(found.at[1]));
    EXPECT_FALSE(std::signbit(found.at[2]));
    EXPECT_FALSE(std::signbit(found.at[3]));
  }
}

// Infinities count as extremes though not as finite values. With no number at all, lowest stays
// +infinity and highest -infinity, and anyNaN alone tells a span of no data from an empty one.
TEST(FindFiniteOrder, ExtremesAndNoDataInTheSamePass) {
  const struct {
    const char* label;
    std::vector<float> values;
    float lowest, highest;
    bool anyNaN;
  } cases[] = {
      {"finite only", {3, -2, 7.5f, 1}, -2, 7.5f, false},
      {"no data between", {kNaN, 3, -kNaN, -2, 7.5f, kNaN}, -2, 7.5f, true},
      {"infinities count", {kNaN, 3, -kInf, kInf}, -kInf, kInf, true},
      {"nothing but no data", {kNaN, -kNaN}, kInf, -kInf, true},
      {"nothing", {}, kInf, -kInf, false},
      {"-0 is below +0", {0.0f, -0.0f, 0.0f}, -0.0f, 0.0f, false},
      {"+0 alone", {0.0f, kNaN, 0.0f}, 0.0f, 0.0f, true},
      {"-0 alone", {-0.0f, -0.0f}, -0.0f, -0.0f, false},
      {"-0 above negatives", {-0.0f, -1e-45f, -3}, -3, -0.0f, false},
      {"+0 below positives", {1e-45f, 0.0f, 2}, 0.0f, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case alone and as a run of many blocks, the same values again and again.
    for (std::size_t copies : {1u, 1000u}) {
      SCOPED_TRACE(copies);
      std::vector<float> values;
      for (std::size_t k = 0; k < copies; ++k)
        values.insert(values.end(), c.values.begin(), c.values.end());
      // The ranks do not matter here; the same rank 0 four times is in range as soon as one value
      // is finite.
      const FiniteOrder found = FindFiniteOrder(values, std::vector<double>{0.5},
                                                [](std::size_t) { return OrderRanks{}; });
      EXPECT_EQ(found.lowest, c.lowest);
      // The comparison above takes -0 for +0, so the sign is checked by itself.
      EXPECT_EQ(std::signbit(found.lowest), std::signbit(c.lowest));
      EXPECT_EQ(found.highest, c.highest);
      EXPECT_EQ(std::signbit(found.highest), std::signbit(c.highest));
      EXPECT_EQ(found.anyNaN, c.anyNaN);
    }
  }
}

// With no finite value there is no rank the callback could validly return, so it must not be
// called.
TEST(FindFiniteOrder, NothingFiniteAsksForNoRanks) {
  const std::vector<float> values = {kNaN, kInf, -kInf, -kNaN};
  bool asked = false;
  const FiniteOrder found = FindFiniteOrder(values, std::vector<double>{0.5}, [&](std::size_t) {
    asked = true;
    return OrderRanks{};
  });
  EXPECT_EQ(found.finite, 0u);
  EXPECT_FALSE(asked);
}

TEST(FindFiniteOrder, RankBeyondTheFiniteValuesIsRefused) {
  const std::vector<float> values = {1, 2, kNaN, 3};
  EXPECT_THROW(FindFiniteOrder(values, std::vector<double>{},
                               [](std::size_t finite) {
                                 // The count itself, 3, is the first rank out of range. It would
                                 // still fit the span of four values, so the limit has to be the
                                 // finite count, not the size.
                                 return OrderRanks{0, 1, 2, finite};
                               }),
               std::out_of_range);
}

}  // namespace
}  // namespace zelvane
