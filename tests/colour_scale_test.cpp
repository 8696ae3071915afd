// Colour scales of the maps: the robust value range, the two palettes and value -> colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "mapping/ColourScale.h"
#include "mapping/Palettes.h"
#include "mapping/ValueRange.h"

namespace zelvane {
namespace {

// Stands for a cell without data throughout these tests. Comparisons with it are false, even with
// itself, so the references below look for it with std::isnan or std::isfinite, never with ==.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Both ends are included, so 0 .. 100 gives 101 values and the p-th percentile falls exactly on
// the value p: 2 and 98 need no interpolation. The fixed seed gives every call of the same length
// the same shuffle; the values are unsorted, so a range that relied on their order would fail.
std::vector<float> Counting(int from, int to) {  // from, from + 1, ..., to, shuffled
  std::vector<float> v(static_cast<std::size_t>(to - from + 1));
  std::iota(v.begin(), v.end(), static_cast<float>(from));
  std::shuffle(v.begin(), v.end(), std::mt19937(7));
  return v;
}

// Takes its own copy, so the caller's values stay as they were. The additions go in after the
// shuffle and remain together at the end.
std::vector<float> With(std::vector<float> v, std::initializer_list<float> more) {
  v.insert(v.end(), more);
  return v;
}

// A percentile p of n finite values lies at position p / 100 * (n - 1) in sorted order, with
// linear interpolation between neighbours. For 5 and 7 the positions are 0.02 and 0.98, giving
// 5.04 and 6.96; only the finite values count towards n. A range of no width is widened by one on
// each side, and without finite values the result is 0 .. 1 with hasData false.
TEST(RobustRange, SecondAndNinetyEighthPercentilesOfFiniteValues) {
  const struct {
    const char* label;
    std::vector<float> values;
    double low, high;
    bool hasData;
  } cases[] = {
      {"0 .. 100", Counting(0, 100), 2, 98, true},
      // Positions 0.98 and 48.02 between 1 .. 50.
      {"1 .. 50", Counting(1, 50), 1.98, 49.02, true},
      {"a spike does not stretch the range", With(Counting(0, 99), {1e6f}), 2, 98, true},
      {"no data and infinities are left out", {kNaN, 5, kInf, -kInf, 7, kNaN}, 5.04, 6.96, true},
      {"constant: widened one unit each way", {3, 3, 3, kNaN}, 2, 4, true},
      {"one value", {-8}, -9, -7, true},
      // Positions 0.08 and 3.92 among -3, -1, 0, 2, 5.
      {"both signs", {5, -1, 2, -3, 0}, -2.84, 4.76, true},
      // Floats that share their upper 16 bits: the order is settled by the lower ones.
      {"close values", {48603, 48600.5f, 48602, 48600}, 48600.03, 48602.94, true},
      {"negative zero and zero", {0, -0.0f, 0}, -1, 1, true},
      {"nothing finite", {kNaN, kInf}, 0, 1, false},
      {"empty", {}, 0, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ValueRange range = RobustRange(c.values);
    EXPECT_DOUBLE_EQ(range.low, c.low);
    EXPECT_DOUBLE_EQ(range.high, c.high);
    EXPECT_EQ(range.hasData, c.hasData);
  }
}

// Larger seeded samples against the percentiles of the sorted values, for the shapes a
// survey's cells take: a narrow field around its mean, levelled values of both signs over
// many orders of magnitude, few distinct values, and no data between.
TEST(RobustRange, AgreesWithSortedValuesOnLargeSamples) {
  // Needs at least one value: size() - 1 would wrap around on an empty vector. A whole position
  // returns early, which also keeps the 100th percentile from reading one element past the end.
  const auto sortedPercentile = [](const std::vector<float>& sorted, double percent) {
    const double position = percent / 100 * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    const double fraction = position - static_cast<double>(below);
    if (fraction == 0) return static_cast<double>(sorted[below]);
    return sorted[below] + fraction * (static_cast<double>(sorted[below + 1]) - sorted[below]);
  };
  // One generator feeds every case, and the draws happen in the loop below, so reordering the
  // cases or changing a count changes the data of those that follow. The standard leaves the
  // distributions' algorithms open, so results must be compared with the sorted copy and not with
  // fixed numbers.
  std::mt19937 random(11);
  std::normal_distribution<float> field(48'600, 300);
  std::normal_distribution<float> levelled(0, 1);
  // Powers of two from 2^-20 to 2^20 spread the levelled values over about twelve decimal orders
  // of magnitude.
  std::uniform_int_distribution<int> exponent(-20, 20);
  std::uniform_int_distribution<int> few(-3, 3);
  std::uniform_int_distribution<int> noData(0, 9);
  const struct {
    const char* label;
    std::function<float()> draw;
    std::size_t count;
  } cases[] = {
      {"field around 48600 nT", [&] { return field(random); }, 100'001},
      {"levelled, both signs", [&] { return std::ldexp(levelled(random), exponent(random)); },
       54'321},
      {"few distinct values", [&] { return static_cast<float>(few(random)); }, 10'000},
      {"no data between", [&] { return noData(random) == 0 ? kNaN : field(random); }, 30'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<float> values(c.count);
    for (float& v : values) v = c.draw();
    std::vector<float> sorted;
    // NaN has to be gone before the sort: it breaks the ordering std::sort requires.
    std::copy_if(values.begin(), values.end(), std::back_inserter(sorted),
                 [](float v) { return std::isfinite(v); });
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [low, high] :
         {std::pair{2.0, 98.0}, std::pair{0.0, 100.0}, std::pair{25.0, 75.0}}) {
      SCOPED_TRACE(::testing::Message() << low << " .. " << high << " %");
      const ValueRange range = RobustRange(values, low, high);
      // Equality is exact, so the reference must do its arithmetic in the same precision as the
      // code under test. It does not widen a range of no width, so a case whose two percentiles
      // coincide would fail here. The seven equally likely values avoid that: their quartiles are
      // expected at -2 and 2.
      EXPECT_EQ(range.low, sortedPercentile(sorted, low));
      EXPECT_EQ(range.high, sortedPercentile(sorted, high));
    }
  }
}

// The percentiles of the finite values sorted in plain order, -0 before +0: the range must
// agree with them bit for bit, and the extremes with a plain sweep, whatever mixture of no
// data, infinities, signed zeros, denormals and ties the cells hold, and however they lie in
// the grid.
ValueRange SortedReferenceRange(const std::vector<float>& values, double lowPercent,
                                double highPercent) {
  std::vector<float> sorted;
  std::copy_if(values.begin(), values.end(), std::back_inserter(sorted),
               [](float v) { return std::isfinite(v); });
  // Has to come before the percentiles, whose size() - 1 would wrap around without values. The
  // default range is the answer for no data.
  if (sorted.empty()) return {};
  // Plain < holds -0 and +0 equal and could leave them in either order, and the comparison by bits
  // would then depend on the sort. The sign bit settles the tie.
  std::sort(sorted.begin(), sorted.end(), [](float a, float b) {
    return a < b || (a == b && std::signbit(a) && !std::signbit(b));
  });
  const auto percentile = [&](double percent) {
    // Percentages outside 0 .. 100 count as the nearest end, so -5 and 150 give the lowest and
    // highest finite value. A negative position could not be converted to an index.
    const double position =
        std::clamp(percent, 0.0, 100.0) / 100 * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    const double fraction = position - static_cast<double>(below);
    // Besides guarding the last element, this keeps the sign of zero: -0 + 0 * difference would
    // come out as +0 and differ in its bits.
    if (fraction == 0) return static_cast<double>(sorted[below]);
    // The difference is taken in double. Between the lowest and the highest finite float it would
    // overflow to infinity in float.
    return sorted[below] + fraction * (static_cast<double>(sorted[below + 1]) - sorted[below]);
  };
  ValueRange range{percentile(lowPercent), percentile(highPercent), true};
  // -0 and +0 compare equal here, so cells of signed zeros alone give -1 .. 1. Equal percentages
  // always end up here: a median of 48600 becomes 48599 .. 48601. Ends in reverse order, as 98 and
  // 2 can give, are neither swapped nor widened.
  if (range.low == range.high) {
    range.low -= 1;
    range.high += 1;
  }
  return range;
}

// EXPECT_EQ on doubles would accept -0 for +0. Floats passed in are widened exactly, so the
// extremes keep their sign and their infinities; the hexadecimal output shows a difference in the
// last bit.
void ExpectSameBits(double got, double expected) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
      << std::hexfloat << got << " instead of " << expected;
}

// The range of the reference and the extremes of the values that are not NaN, in the same
// order, from a plain sweep.
void ExpectSameRangeAndExtremes(const std::vector<float>& values, double lowPercent,
                                double highPercent) {
  const ValueRange expected = SortedReferenceRange(values, lowPercent, highPercent);
  const auto below = [](float a, float b) {
    return a < b || (a == b && std::signbit(a) && !std::signbit(b));
  };
  // Starting from the opposite infinities makes any smaller or larger value replace them. They are
  // also the expected result when there is nothing but NaN, or nothing at all: lowest +inf,
  // highest -inf.
  float lowest = kInf;
  float highest = -kInf;
  bool anyNaN = false;
  for (float v : values) {
    if (std::isnan(v)) {
      anyNaN = true;
      continue;
    }
    // Infinities take part in the extremes although the range leaves them out. For NaN, 3, -inf, 1
    // the 2 .. 98 % range is 1.04 .. 2.96, while the lowest is -inf and the highest 3.
    if (below(v, lowest)) lowest = v;
    if (below(highest, v)) highest = v;
  }
  // Both entry points are held to the same reference, so they cannot drift apart in the range they
  // give.
  const ValueRange range = RobustRange(values, lowPercent, highPercent);
  ExpectSameBits(range.low, expected.low);
  ExpectSameBits(range.high, expected.high);
  EXPECT_EQ(range.hasData, expected.hasData);
  const RangeAndExtremes found = RobustRangeAndExtremes(values, lowPercent, highPercent);
  ExpectSameBits(found.range.low, expected.low);
  ExpectSameBits(found.range.high, expected.high);
  EXPECT_EQ(found.range.hasData, expected.hasData);
  ExpectSameBits(found.lowest, lowest);
  ExpectSameBits(found.highest, highest);
  EXPECT_EQ(found.anyNaN, anyNaN);
}

TEST(RobustRange, MatchesSortedReferenceBitForBit) {
  // Shared by all the helpers below and drawn from while the case table is built, top to bottom: a
  // new case changes the data of the cases after it and of the short spans at the end.
  std::mt19937 random(2024);
  const auto uniform = [&](double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(random);
  };
  const auto oneIn = [&](unsigned n) { return random() % n == 0; };
  // Sixteen values over 10007 draws come to some 625 copies of each, hence the heavy ties. NaN
  // appears with both sign bits, which lie at opposite ends when floats are ordered by their bits.
  // 1e-40 and -3e-39 are denormal, smaller in size than the least normal float.
  const std::vector<float> specials = {kNaN,
                                       -kNaN,
                                       kInf,
                                       -kInf,
                                       0.0f,
                                       -0.0f,
                                       std::numeric_limits<float>::denorm_min(),
                                       -std::numeric_limits<float>::denorm_min(),
                                       1e-40f,
                                       -3e-39f,
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::max(),
                                       -std::numeric_limits<float>::max(),
                                       1,
                                       -1,
                                       2.5f};
  const auto special = [&] { return specials[random() % specials.size()]; };
  // Cells row by row, as a grid holds them: a field rising from row to row with a little
  // noise, no data at the ends of each row.
  const auto surveyRows = [&](std::size_t columns, std::size_t rows) {
    std::vector<float> cells;
    for (std::size_t r = 0; r < rows; ++r) {
      // Needs at least four columns, or the remainder is by zero. The margin stays under a quarter
      // of the row: with 997 columns it is at most 248 at each end, leaving 501 cells or more.
      // Noise of 2 either way is less than the step of 7.5 between rows, so the values of
      // different rows do not overlap.
      const std::size_t margin = random() % (columns / 4);
      for (std::size_t c = 0; c < columns; ++c)
        cells.push_back(
            c < margin || c + margin >= columns
                ? kNaN
                : static_cast<float>(48'800 + 7.5 * static_cast<double>(r) + uniform(-2, 2)));
    }
    return cells;
  };
  // Lives outside the lambda, which captures it by reference, so the climb goes on from one draw
  // to the next.
  float ramp = 1000;
  const auto rampWithSpikes = [&] {
    // The ramp rises even when a spike is returned in its place, so the smooth values carry on as
    // if the spike had only covered one of them.
    ramp += 0.01f;
    return oneIn(500) ? (oneIn(2) ? -kInf : 1e6f) : ramp;
  };
  const auto drawn = [&](std::size_t count, const std::function<float()>& draw) {
    std::vector<float> v(count);
    for (float& x : v) x = draw();
    return v;
  };
  const struct {
    const char* label;
    std::vector<float> values;
  } cases[] = {
      {"no data, infinities, signed zeros, denormals, heavy ties", drawn(10'007, special)},
      {"any bit pattern",
       drawn(50'001, [&] { return std::bit_cast<float>(static_cast<std::uint32_t>(random())); })},
      {"survey rows with no data at their ends", surveyRows(997, 60)},
      {"smooth with rare spikes and infinities", drawn(40'000, rampWithSpikes)},
      {"few values, shuffled", drawn(20'000, [&] { return static_cast<float>(random() % 7) - 3; })},
      {"signed zeros only", drawn(3'000, [&] { return oneIn(2) ? 0.0f : -0.0f; })},
      {"+0 and negatives",
       drawn(5'000, [&] { return oneIn(2) ? 0.0f : -static_cast<float>(uniform(1, 9)); })},
      {"-0 and positives",
       drawn(5'000, [&] { return oneIn(2) ? -0.0f : static_cast<float>(uniform(1, 9)); })},
      {"+0 only, no data between", drawn(5'000, [&] { return oneIn(2) ? 0.0f : kNaN; })},
      {"denormals of both signs and zeros",
       drawn(30'000,
             [&] {
               // A fraction below one scaled by 2^-126 to 2^-149 falls under the smallest normal
               // float, down to its last bit or to zero.
               const float tiny = std::ldexp(static_cast<float>(uniform(0, 1)),
                                             -126 - static_cast<int>(random() % 24));
               return oneIn(10) ? special() : oneIn(2) ? -tiny : tiny;
             })},
      {"one value", {-0.0f}},
      {"two values", {kNaN, 3, -kInf, 1}},
      {"nothing finite", drawn(1'000, [&] { return oneIn(2) ? kNaN : -kInf; })},
  };
  // Includes equal percentages, which force the widening, a pair in reverse order, and one outside
  // 0 .. 100 that has to be clamped.
  const std::pair<double, double> percents[] = {{2, 98},     {0, 100},     {50, 50}, {98, 2},
                                                {0.1, 99.9}, {33.3, 66.7}, {-5, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const auto& [low, high] : percents) {
      SCOPED_TRACE(::testing::Message() << low << " .. " << high << " %");
      ExpectSameRangeAndExtremes(c.values, low, high);
    }
  }
  // Many short spans: sizes around the blocks in which the cells are taken.
  for (std::size_t count : {0u, 1u, 2u, 3u, 5u, 31u, 32u, 33u, 63u, 64u, 65u, 100u}) {
    for (int draw = 0; draw < 20; ++draw) {
      SCOPED_TRACE(::testing::Message() << count << " values, draw " << draw);
      // A third are special values and the rest whole numbers from -2 to 2, so even short spans
      // mix ties, signed zeros, NaN and infinities. Some of the shortest have no finite value at
      // all.
      const std::vector<float> values =
          drawn(count, [&] { return oneIn(3) ? special() : static_cast<float>(random() % 5) - 2; });
      ExpectSameRangeAndExtremes(values, 2, 98);
    }
  }
}

// The half-width is the larger of the two ends in size, whichever side it is on: -7 .. -1 gives 7
// from its low end. When both ends are zero it is 1, so the range never loses its width.
TEST(SymmetricRange, HoldsBothEndsAroundZero) {
  const struct {
    ValueRange in;
    double m;
  } cases[] = {
      {{-3, 5, true}, 5}, {{2, 4, true}, 4},         {{-7, -1, true}, 7},
      {{0, 0, true}, 1},  {{-0.5, 0.25, true}, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in.low << " .. " << c.in.high);
    const ValueRange out = SymmetricRange(c.in);
    EXPECT_EQ(out.low, -c.m);
    EXPECT_EQ(out.high, c.m);
  }
}

TEST(Viridis, TableRunsFromDarkPurpleToYellowWithRisingLightness) {
  const struct {
    std::size_t entry;
    int r, g, b;
  } entries[] = {
      {0, 68, 1, 84},      {1, 68, 2, 86},     {64, 59, 82, 139},
      {128, 33, 145, 140}, {192, 94, 201, 98}, {255, 253, 231, 37},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.entry);
    EXPECT_EQ(kViridis[e.entry].r, e.r);
    EXPECT_EQ(kViridis[e.entry].g, e.g);
    EXPECT_EQ(kViridis[e.entry].b, e.b);
  }
  // Luma (Rec. 709 weights on the bytes) rises over every two entries: a mistyped or
  // misplaced entry breaks it.
  const auto luma = [](const Rgb& c) { return 2126 * c.r + 7152 * c.g + 722 * c.b; };
  // Starts at 2 because the index is unsigned and i - 2 would wrap around. On this scale the luma
  // climbs from 212368 at entry 0 to 2216704 at entry 255.
  for (std::size_t i = 2; i < kViridis.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(luma(kViridis[i]), luma(kViridis[i - 2]));
  }
}

struct ColourCase {
  const char* label;
  double value;
  Rgba colour;
};

void ExpectColours(const ColourScale& scale, const std::vector<ColourCase>& cases) {
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Rgba got = scale(c.value);
    // The channels are widened to int for the message, since byte-sized ones would be printed as
    // characters.
    EXPECT_EQ(got, c.colour) << int{got.r} << "," << int{got.g} << "," << int{got.b} << ","
                             << int{got.a};
  }
}

TEST(ColourScale, SequentialEndsClampAndNoData) {
  // With the range 0 .. 255 one unit of value is one table entry, so the expected colours can be
  // read from the table: 127.5 lies between two entries and takes the upper, 128. Infinities clamp
  // like other values outside the range; only NaN turns transparent.
  const ColourScale scale{Palette::Viridis, {0, 255, true}};
  ExpectColours(scale, {
                           {"low end", 0, {68, 1, 84, 255}},
                           {"next entry", 1, {68, 2, 86, 255}},
                           {"middle", 127.5, {33, 145, 140, 255}},
                           {"high end", 255, {253, 231, 37, 255}},
                           {"below", -1000, {68, 1, 84, 255}},
                           {"above", 1e9, {253, 231, 37, 255}},
                           {"-inf", -std::numeric_limits<double>::infinity(), {68, 1, 84, 255}},
                           {"+inf", std::numeric_limits<double>::infinity(), {253, 231, 37, 255}},
                           {"no data", std::numeric_limits<double>::quiet_NaN(), {0, 0, 0, 0}},
                       });
}

TEST(ColourScale, DivergingIsWhiteAtZeroBlueBelowRedAbove) {
  // A value v sits at (v + 10) / 20 along the palette: -5 at 0.25, -2 at 0.4 and zero at 0.5, the
  // white middle. No data is transparent, which keeps it apart from a white zero.
  const ColourScale scale{Palette::BlueWhiteRed, {-10, 10, true}};
  ExpectColours(scale, {
                           {"zero", 0, {255, 255, 255, 255}},
                           {"negative zero", -0.0, {255, 255, 255, 255}},
                           {"low end", -10, {5, 48, 97, 255}},
                           {"high end", 10, {103, 0, 31, 255}},
                           // Halfway between the anchors at 0.2 and 0.3, halves rounded up.
                           {"-5", -5, {107, 172, 209, 255}},
                           // Halfway between the anchors at 0.7 and 0.8.
                           {"5", 5, {229, 131, 104, 255}},
                           {"-2, an anchor", -2, {209, 229, 240, 255}},
                           {"below", -11, {5, 48, 97, 255}},
                           {"no data", std::numeric_limits<double>::quiet_NaN(), {0, 0, 0, 0}},
                       });
}

TEST(ColourScale, ScalesOfCellMeans) {
  // The two NaN must not count as values: with 101 finite ones the percentiles stay exactly 2 and
  // 98.
  const std::vector<float> means = With(Counting(0, 100), {kNaN, kNaN});
  const ColourScale sequential = SequentialScale(means);
  EXPECT_EQ(sequential.palette, Palette::Viridis);
  EXPECT_EQ(sequential.range.low, 2);
  EXPECT_EQ(sequential.range.high, 98);

  // Levelled data: -30 .. 70, the range -m .. m with m = |98th percentile|.
  const ColourScale diverging = DivergingScale(With(Counting(-30, 70), {kNaN}));
  // The percentiles of -30 .. 70 are -28 and 68, and the larger in size sets both ends. Zero thus
  // stays white, and the deepest blue at -68 lies beyond the lowest value, -30.
  EXPECT_EQ(diverging.palette, Palette::BlueWhiteRed);
  EXPECT_EQ(diverging.range.low, -68);
  EXPECT_EQ(diverging.range.high, 68);
  EXPECT_EQ(diverging(0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(diverging(-68), (Rgba{5, 48, 97, 255}));

  // A constant levelled grid still draws: white in the middle of -1 .. 1.
  const ColourScale flat = DivergingScale(std::vector<float>{0, 0, kNaN});
  EXPECT_EQ(flat.range.low, -1);
  EXPECT_EQ(flat.range.high, 1);
  EXPECT_EQ(flat(0), (Rgba{255, 255, 255, 255}));
}

}  // namespace
}  // namespace zelvane
