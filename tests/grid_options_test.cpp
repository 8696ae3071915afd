// The grid's options: the default cell from the sensor spacing, the checks on what the user
// sets, and the settings they resolve to.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "mapping/GridError.h"
#include "mapping/GridOptions.h"
#include "mapping/SurveyGrid.h"

namespace zelvane {
namespace {

// NaN compares false with every number, itself included, so a check written as cell < 0 would let
// it through; that is why NaN has rows of its own in the tables below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DefaultCellSize, QuarterOfTheMedianGapBetweenNeighbouringOffsets) {
  const struct {
    const char* label;
    std::vector<double> offsetsM;
    double cellM;
  } cases[] = {
      {"even spacing", {0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75}, 0.0625},
      {"even spacing, unsorted",
       {1.5, 0, 2.75, 0.25, 1, 2.25, 0.5, 1.75, 2.5, 0.75, 1.25, 2},
       0.0625},
      {"centred on the cart",
       {-1.375, -1.125, -0.875, -0.625, -0.375, -0.125, 0.125, 0.375, 0.625, 0.875, 1.125, 1.375},
       0.0625},
      // Eleven gaps of 0.125 m, 0.125 m, ..., and one of 3.75 m: the median ignores the wide one.
      {"one wide gap",
       {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1, 1.125, 1.25, 5},
       0.03125},
      // Gaps 0.25, 0.5, 0.75 and 1: an even count takes the mean of the middle two, 0.625.
      {"even count of gaps", {2.5, 0, 0.75, 0.25, 1.5}, 0.15625},
      {"stacked pairs count once", {0, 0, 0.5, 0.5, 1, 1, 1.5, 1.5, 2, 2, 2.5, 2.5}, 0.125},
      {"eleven sensors at one place", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1.5}, 0.125},
      {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.25},
      {"all equal", {0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7}, 0.25},
      {"one offset", {0.5}, 0.25},
      {"no offsets", {}, 0.25},
      {"non-finite offsets left out", {kNaN, 0, kInf, 0.5}, 0.125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Compared without a tolerance: the offsets that form gaps are binary fractions, so gaps,
    // medians and quarters are exact. The 0.7 row forms no gap and yields the fixed fallback.
    EXPECT_EQ(DefaultCellSize(c.offsetsM), c.cellM);
  }
}

TEST(CheckGridOptions, RefusesCellsAndDistancesThatCannotBeUsed) {
  const struct {
    std::optional<double> cellM;
    std::optional<double> blankM;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {std::nullopt, std::nullopt, nullptr},
      {0.25, 1.0, nullptr},
      {0.001, 0.0, nullptr},
      {1e-300, 0.0, "grid cell must be at least 0.001 metres (1 mm), not 1e-300"},
      {0.00099, std::nullopt, "grid cell must be at least 0.001 metres (1 mm), not 0.00099"},
      {5e-324, std::nullopt, "grid cell must be at least 0.001 metres (1 mm), not 4.94066e-324"},
      {std::nullopt, 0.0, nullptr},
      {0.0, std::nullopt, "grid cell must be a positive number of metres, not 0"},
      {-0.0, std::nullopt, "grid cell must be a positive number of metres, not -0"},
      {-0.5, std::nullopt, "grid cell must be a positive number of metres, not -0.5"},
      {kInf, std::nullopt, "grid cell must be a positive number of metres, not inf"},
      {kNaN, std::nullopt, "grid cell must be a positive number of metres, not nan"},
      {0.25, -1.0, "blanking distance must be zero or a positive number of metres, not -1"},
      {std::nullopt, -0.001,
       "blanking distance must be zero or a positive number of metres, not -0.001"},
      {std::nullopt, kInf,
       "blanking distance must be zero or a positive number of metres, not inf"},
      {std::nullopt, kNaN,
       "blanking distance must be zero or a positive number of metres, not nan"},
  };
  for (const auto& c : cases) {
    // -99 stands for an unset value in the trace; no row uses it as an input.
    SCOPED_TRACE(::testing::Message()
                 << "cell " << c.cellM.value_or(-99) << " blank " << c.blankM.value_or(-99));
    const GridOptions options{c.cellM, c.blankM, std::nullopt};
    if (c.message == nullptr) {
      EXPECT_NO_THROW(CheckGridOptions(options));
      continue;
    }
    // EXPECT_THROW would check the type alone. Catching by hand lets the whole text be compared; a
    // call that throws nothing reaches ADD_FAILURE, and an exception of another type leaves the
    // test as a failure.
    try {
      CheckGridOptions(options);
      ADD_FAILURE() << "accepted";
    } catch (const GridOptionError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The option texts: decimal numbers only, then the checks above.
TEST(ParseGridOptionTexts, DecimalNumbersTheChecksAccept) {
  // What the refusal quotes depends on how the text fails. Text that is no decimal number, or one
  // too large such as 1e999, is quoted as typed. 1e-400 is below the smallest double, reads as 0
  // and is refused as 0. 1e-300 does parse and fails the 1 mm limit instead. Blanks around the
  // number, a leading plus and a missing digit on one side of the point are accepted.
  const struct {
    bool cell;  // --cell, else --blank
    const char* text;
    double metres;        // when accepted
    const char* message;  // nullptr: accepted
  } cases[] = {
      {true, "0.25", 0.25, nullptr},
      {true, " 2 ", 2, nullptr},
      {true, "1e-3", 0.001, nullptr},
      {true, ".5", 0.5, nullptr},
      {true, "+4.", 4, nullptr},
      {false, "0", 0, nullptr},
      {false, "1.5", 1.5, nullptr},
      {true, "0x10", 0, "grid cell must be a positive number of metres, not 0x10"},
      {true, "0x1p-2", 0, "grid cell must be a positive number of metres, not 0x1p-2"},
      {true, "inf", 0, "grid cell must be a positive number of metres, not inf"},
      {true, "nan", 0, "grid cell must be a positive number of metres, not nan"},
      {true, "1e999", 0, "grid cell must be a positive number of metres, not 1e999"},
      {true, "0.5m", 0, "grid cell must be a positive number of metres, not 0.5m"},
      {true, "0,5", 0, "grid cell must be a positive number of metres, not 0,5"},
      {true, "", 0, "grid cell must be a positive number of metres, not "},
      {true, "-0.5", 0, "grid cell must be a positive number of metres, not -0.5"},
      {true, "1e-300", 0, "grid cell must be at least 0.001 metres (1 mm), not 1e-300"},
      {true, "1e-400", 0, "grid cell must be a positive number of metres, not 0"},
      {false, "0x10", 0, "blanking distance must be zero or a positive number of metres, not 0x10"},
      {false, "-inf", 0, "blanking distance must be zero or a positive number of metres, not -inf"},
      {false, "nan", 0, "blanking distance must be zero or a positive number of metres, not nan"},
      {false, "-1", 0, "blanking distance must be zero or a positive number of metres, not -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cell ? "cell " : "blank ") + c.text);
    // Parsing waits inside the lambda, so a throw happens in the branch below that deals with it.
    const auto parse = [&] {
      return c.cell ? ParseGridCell(c.text) : ParseBlankingDistance(c.text);
    };
    if (c.message == nullptr) {
      // 1e-3 and the literal 0.001 round to the same double, so exact equality holds here too.
      EXPECT_EQ(parse(), c.metres);
      continue;
    }
    try {
      parse();
      ADD_FAILURE() << "accepted";
    } catch (const GridOptionError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// What a grid is built with: a cell drawn from sensors set a millimetre apart is finer than
// a user may choose, and still a cell.
TEST(CheckGridSettings, RefusesOnlyWhatNoGridCanUse) {
  // The 1 mm limit is absent here: 1e-9 passes, while zero, negative and non-finite cells and
  // negative or NaN blanking distances are refused.
  const struct {
    double cellM;
    std::optional<double> blankM;
    bool accepted;
  } cases[] = {
      {0.25, std::nullopt, true},  {0.00025, std::nullopt, true}, {1e-9, 0.0, true},
      {0.0, std::nullopt, false},  {-0.25, std::nullopt, false},  {kNaN, std::nullopt, false},
      {kInf, std::nullopt, false}, {0.25, -1.0, false},           {0.25, kNaN, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cell " << c.cellM << " blank " << c.blankM.value_or(-99));
    GridSettings settings;
    settings.cellM = c.cellM;
    settings.blankM = c.blankM;
    if (c.accepted) {
      EXPECT_NO_THROW(CheckGridSettings(settings));
    } else {
      EXPECT_THROW(CheckGridSettings(settings), GridOptionError);
    }
  }
  // Neighbours 0.001 m apart give a cell of about 0.00025 m. It is under kSmallestCellM, yet the
  // settings check and the SurveyGrid constructor must both take it; applying the user's limit to
  // derived cells would leave such a sensor layout without a default grid.
  const std::vector<double> millimetreApart = {0,     0.001, 0.002, 0.003, 0.004, 0.005,
                                               0.006, 0.007, 0.008, 0.009, 0.01,  0.011};
  const GridSettings fromSpacing = ResolveGridSettings({}, millimetreApart);
  EXPECT_LT(fromSpacing.cellM, kSmallestCellM);
  EXPECT_NO_THROW(CheckGridSettings(fromSpacing));
  EXPECT_NO_THROW(SurveyGrid{fromSpacing});
}

// Offsets 0.5 m apart give the default cell 0.125. Cell and blanking distance resolve
// independently: setting one leaves the other at its default, which for the blanking distance is
// unset. cellFromUser tells a chosen cell from a derived one, and an explicit blank of 0.0 must
// stay distinct from an unset one.
TEST(ResolveGridSettings, UserValuesWinOverTheDefaults) {
  const std::vector<double> offsets = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5};
  const struct {
    const char* label;
    GridOptions options;
    double cellM;
    bool cellFromUser;
    std::optional<double> blankM;
  } cases[] = {
      {"nothing set", {}, 0.125, false, std::nullopt},
      {"cell set", {0.3, std::nullopt, std::nullopt}, 0.3, true, std::nullopt},
      {"blank set", {std::nullopt, 1.5, std::nullopt}, 0.125, false, 1.5},
      {"both set", {2.0, 0.0, std::nullopt}, 2.0, true, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const GridSettings s = ResolveGridSettings(c.options, offsets);
    EXPECT_EQ(s.cellM, c.cellM);
    EXPECT_EQ(s.cellFromUser, c.cellFromUser);
    EXPECT_EQ(s.blankM, c.blankM);
  }
  // Resolving checks the options itself, so a bad value throws here without a separate call of
  // CheckGridOptions.
  EXPECT_THROW(ResolveGridSettings({-1.0, std::nullopt, std::nullopt}, offsets), GridOptionError);
  EXPECT_THROW(ResolveGridSettings({std::nullopt, -1.0, std::nullopt}, offsets), GridOptionError);
}

}  // namespace
}  // namespace zelvane
