// Round numbers of the maps: scale bar lengths, tick steps and values, and their texts.

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <clocale>
#include <cmath>
#include <limits>
#include <vector>

#include "render/RoundNumbers.h"

namespace zelvane {
namespace {

// Feeds tables of inputs to the rounding and text functions and compares each result with a worked
// value. A SCOPED_TRACE per row names the failing input. Expected texts are put together from the
// typographic minus U+2212 and the thin space U+2009, so an ASCII hyphen or a plain space in a
// result fails. The locale test at the end changes process-wide state and has to restore it before
// other tests run.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const QString kMinus(QChar(0x2212));
const QString kThin(QChar(0x2009));

TEST(RoundLengthAtMost, LargestOneTwoOrFiveTimesAPowerOfTen) {
  // A limit of 25 lies between 20 and 50 and gives 20; 999.9 just misses 1000 and drops to 500.
  // Zero, negative, NaN and infinite limits give 0, which stands for no length.
  const struct {
    double limit, length;
  } cases[] = {
      {1, 1},     {1.99, 1},       {2, 2},         {4.999, 2},   {5, 5},       {9.99, 5},
      {10, 10},   {25, 20},        {250, 200},     {1000, 1000}, {999.9, 500}, {0.07, 0.05},
      {0.3, 0.2}, {0.0025, 0.002}, {0.001, 0.001}, {1e-7, 1e-7}, {7.5e6, 5e6}, {0, 0},
      {-3, 0},    {kNaN, 0},       {kInf, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "limit " << c.limit);
    EXPECT_DOUBLE_EQ(RoundLengthAtMost(c.limit), c.length);
  }
}

TEST(TickStep, SmallestRoundStepWithinTheCount) {
  // The step is span / maxSteps rounded up to 1, 2 or 5 times a power of ten: 930 / 6 = 155 gives
  // 200, and 938.4 / 8 = 117.3 also gives 200. A count below one works as one: 7 with 0.5 gives
  // 10, not the 20 that 7 / 0.5 = 14 would need.
  const struct {
    double span, maxSteps, step;
  } cases[] = {
      {10, 5, 2},      {10, 10, 1},   {10, 4, 5},   {1, 3, 0.5},  {930, 6, 200},
      {0.25, 5, 0.05}, {100, 1, 100}, {7, 0.5, 10}, {3, 1, 5},    {48950.7 - 48012.3, 8, 200},
      {1e-3, 4, 5e-4}, {0, 5, 0},     {-1, 5, 0},   {kNaN, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "span " << c.span << " in " << c.maxSteps);
    EXPECT_DOUBLE_EQ(TickStep(c.span, c.maxSteps), c.step);
  }
}

TEST(TickValues, MultiplesOfTheStepWithinTheEnds) {
  // Both ends are inclusive. A zero step, a NaN end or a range that would need about 1e9 values
  // gives an empty list.
  const struct {
    const char* label;
    double low, high, step;
    std::vector<double> values;
  } cases[] = {
      {"tenths", 0.1, 1.05, 0.2, {0.2, 0.4, 0.6, 0.8, 1.0}},
      {"around zero", -3, 3, 2, {-2, 0, 2}},
      {"both ends", 0, 1, 0.5, {0, 0.5, 1}},
      {"an end a hair inside a multiple", 0.99999999999, 2, 1, {1, 2}},
      {"one value", 5, 5, 1, {5}},
      {"none between", 0.1, 0.9, 1, {}},
      {"UTM northings", 6123410, 6123490, 20, {6123420, 6123440, 6123460, 6123480}},
      {"no step", 0, 1, 0, {}},
      {"too many", 0, 1e9, 1, {}},
      {"NaN end", kNaN, 1, 0.1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<double> values = TickValues(c.low, c.high, c.step);
    // Has to be fatal, because the loop below indexes both lists by the same i.
    ASSERT_EQ(values.size(), c.values.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_DOUBLE_EQ(values[i], c.values[i]);
  }
}

TEST(NumberTexts, DecimalsSignsAndUnits) {
  const struct {
    double step;
    int decimals;
  } steps[] = {{5, 0},    {1, 0},    {0.5, 1},   {0.2, 1}, {0.1, 1},
               {0.05, 2}, {0.01, 2}, {0.001, 3}, {200, 0}, {0, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    EXPECT_EQ(DecimalsForStep(s.step), s.decimals);
  }

  // The sign is decided after rounding: -0.0001 with 2 decimals becomes 0.00 without a minus,
  // while -0.6 with none becomes minus 1.
  const struct {
    double value;
    int decimals;
    QString text;
  } numbers[] = {
      {-12.5, 2, kMinus + "12.50"},
      {-3, 0, kMinus + "3"},
      {-0.0001, 2, "0.00"},
      {-0.0, 1, "0.0"},
      {0, 0, "0"},
      {48200, 0, "48200"},
      {0.30000000000000004, 1, "0.3"},
      {-0.6, 0, kMinus + "1"},
      {1e-7, 0, "0"},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE(::testing::Message() << n.value << " with " << n.decimals);
    EXPECT_EQ(NumberText(n.value, n.decimals), n.text);
  }

  const struct {
    double metres;
    QString text;
  } lengths[] = {{0.05, "0.05 m"}, {0.2, "0.2 m"}, {1, "1 m"},     {20, "20 m"},
                 {500, "500 m"},   {1000, "1 km"}, {2000, "2 km"}, {50000, "50 km"}};
  for (const auto& l : lengths) {
    SCOPED_TRACE(l.metres);
    EXPECT_EQ(LengthText(l.metres), l.text);
  }

  const struct {
    unsigned long long count;
    QString text;
  } counts[] = {{0, "0"},
                {999, "999"},
                {1000, "1" + kThin + "000"},
                {12345678, "12" + kThin + "345" + kThin + "678"}};
  for (const auto& c : counts) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(GroupedCount(c.count), c.text);
  }
}

TEST(NumberTexts, PointBeforeDecimalsUnderACommaLocale) {
  // A default-constructed QLocale takes the current default, so this holds the value to restore.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // setlocale returns null and changes nothing where the German locale is not installed; the test
  // then covers the Qt default alone.
  const bool haveCLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(NumberText(-1234.5, 1), kMinus + "1234.5");
  EXPECT_EQ(LengthText(0.5), "0.5 m");
  if (haveCLocale) std::setlocale(LC_ALL, "C");
  QLocale::setDefault(previous);
}

}  // namespace
}  // namespace zelvane
