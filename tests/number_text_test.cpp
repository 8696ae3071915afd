// Number texts: parsing of number and integer cells, the coordinate, general and integer
// texts, and the checked 32-bit arithmetic.
//
// Expected texts come from the worked examples or were derived by hand from the exact binary
// value of each input (the double or 80-bit value, its 18-digit form, then half away from zero).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "survey/CheckedArithmetic.h"
#include "survey/Extended.h"
#include "survey/LoadSurveyLog.h"
#include "survey/NumberFormat.h"
#include "survey/NumberParsing.h"

namespace zelvane {
namespace {

struct NumberCase {
  const char* text;
  std::optional<double> value;  // nullopt: refused
};

TEST(ParseNumber, AcceptsAndRefusesCellForms) {
  const NumberCase cases[] = {
      {"12.5", 12.5},
      {"  12.5", 12.5},
      {"12.5  ", 12.5},
      {"   -12.5   ", -12.5},
      {"+3", 3.0},
      {"-0", -0.0},
      {"1.", 1.0},
      {".5", 0.5},
      {"-.25", -0.25},
      {"0005530.1234", 5530.1234},
      {"1e3", 1000.0},
      {"1E3", 1000.0},
      {"2.5e-1", 0.25},
      {"2.5E+2", 250.0},
      {".5e1", 5.0},
      {"1.e2", 100.0},
      {"1e-400", 0.0},  // below the smallest double: 0
      {"-1e-400", -0.0},
      {"4.9e-324", 4.9406564584124654e-324},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"+.", std::nullopt},
      {"e5", std::nullopt},
      {".e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1e5.0", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"infinity", std::nullopt},
      {"nan", std::nullopt},
      {"NAN", std::nullopt},
      {"0x10", std::nullopt},
      {"0x1p3", std::nullopt},
      {"12,5", std::nullopt},
      {"1,000.5", std::nullopt},
      {"\t1", std::nullopt},
      {"1\t", std::nullopt},
      {"- 1", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"1 2", std::nullopt},
      {"1..2", std::nullopt},
      {"1.2.3", std::nullopt},
      {"12a", std::nullopt},
      {"1e400", std::nullopt},  // beyond the largest double
      {"-1e400", std::nullopt},
      {"1.8e308", std::nullopt},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    const std::optional<double> got = TryParseNumber(c.text);
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (c.value) {
      EXPECT_EQ(*got, *c.value);
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.value));
      EXPECT_EQ(ParseNumber(c.text), *c.value);
    } else {
      EXPECT_THROW(ParseNumber(c.text), ConversionError);
    }
  }
}

struct IntegerCase {
  const char* text;
  std::optional<std::int32_t> value;
};

TEST(ParseInteger, AcceptsAndRefusesCellForms) {
  const IntegerCase cases[] = {
      {"0", 0},
      {"7", 7},
      {"+007", 7},
      {"-007", -7},
      {"  42", 42},
      {"  -42", -42},
      {"00000000000000000000012", 12},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"+2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"42 ", std::nullopt},  // blanks after are refused
      {"- 42", std::nullopt},
      {"+-4", std::nullopt},
      {"12.5", std::nullopt},
      {"12.", std::nullopt},
      {"1e3", std::nullopt},
      {"0x1A", std::nullopt},
      {"\t5", std::nullopt},
      {"5;", std::nullopt},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    const std::optional<std::int32_t> got = TryParseInteger(c.text);
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (c.value) {
      EXPECT_EQ(*got, *c.value);
      EXPECT_EQ(ParseInteger(c.text), *c.value);
    } else {
      EXPECT_THROW(ParseInteger(c.text), ConversionError);
    }
  }
}

struct CoordinateCase {
  double value;
  const char* text;
};

TEST(FormatCoordinate, FixedEightDecimalsRoundedOnce) {
  const CoordinateCase cases[] = {
      {0.5, "0.50000000"},
      {55.0, "55.00000000"},
      {-37.5, "-37.50000000"},
      {180.0, "180.00000000"},
      // exact binary ties at the ninth decimal (k / 512) go away from zero
      {0.001953125, "0.00195313"},
      {-0.001953125, "-0.00195313"},
      {0.009765625, "0.00976563"},
      {55.001953125, "55.00195313"},
      // a double just below the tie whose 18-digit form is the tie itself
      // (55.0000012449999999830...): rounded up
      {55.000001245, "55.00000125"},
      {-55.000001245, "-55.00000125"},
      {1.000000475, "1.00000048"},
      // near ties whose 18-digit form stays below the half (0.124999999...97 at 18 digits)
      {0.125000005, "0.12500000"},
      {9.999999995, "9.99999999"},
      {55.000000005, "55.00000000"},
      // above the half: carries through every digit
      {0.999999995, "1.00000000"},
      {99.999999996, "100.00000000"},
      {-99.999999996, "-100.00000000"},
      {37.123456785, "37.12345679"},
      // zero, negative zero and tiny values carry no sign
      {0.0, "0.00000000"},
      {-0.0, "0.00000000"},
      {1e-9, "0.00000000"},
      {-1e-9, "0.00000000"},
      {-4e-9, "0.00000000"},
      {1e-300, "0.00000000"},
      {-1e-300, "0.00000000"},
      {5e-9, "0.00000001"},  // 5.00000000000000010e-9
      {-5e-9, "-0.00000001"},
      {2.5e-8, "0.00000002"},  // 2.49999999999999989e-8
      // 12 significant digits take over from 10^4 on
      {1234.5678901234, "1234.56789012"},
      {12345.678901234, "12345.67890120"},
      {123456.123456789, "123456.12345700"},
      {-123456.123456789, "-123456.12345700"},
      {1e15, "1000000000000000.00000000"},
      {1.5e20, "150000000000000000000.00000000"},
      {123456789012345678.0, "123456789012000000.00000000"},
  };
  for (const CoordinateCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "value " << std::hexfloat << c.value);
    EXPECT_EQ(FormatCoordinate(c.value), c.text);
    std::string appended = "x;";
    AppendCoordinate(appended, c.value);
    EXPECT_EQ(appended, std::string("x;") + c.text);
    std::string separated = "x;";
    AppendCoordinate(separated, c.value, ';');
    EXPECT_EQ(separated, std::string("x;") + c.text + ";");
  }
}

struct GeneralCase {
  Extended value;
  const char* text;
};

TEST(FormatGeneral, FifteenDigitsFixedOrScientific) {
  const GeneralCase cases[] = {
      {0.0L, "0"},
      {-0.0L, "0"},
      {100.0L, "100"},
      {9.9L, "9.9"},
      {2.5L, "2.5"},
      {-2.5L, "-2.5"},
      {-3.3L, "-3.3"},
      {0.1L, "0.1"},
      {13.2L, "13.2"},
      // fixed from 0.0001 on, scientific below
      {0.0001L, "0.0001"},
      {0.00012345L, "0.00012345"},
      {0.00011L, "0.00011"},
      {1e-5L, "1E-5"},
      {-1.25e-7L, "-1.25E-7"},
      // the notation is chosen after rounding: 0.0000999999999999999999 becomes 0.0001
      {0.00009999999999999999995L, "0.0001"},
      // fixed below 10^15, scientific from there
      {999999999999999.0L, "999999999999999"},
      {100000000000000.0L, "100000000000000"},
      {123456789012345.6L, "123456789012346"},
      {999999999999999.9L, "1E15"},
      {1e15L, "1E15"},
      {1.5e20L, "1.5E20"},
      {-1.5e20L, "-1.5E20"},
      {1e100L, "1E100"},
      {123456789012345678.0L, "1.23456789012346E17"},
      // exact ties at the 16th digit go away from zero
      {0x1p-22L, "2.38418579101563E-7"},  // 2.384185791015625E-7
      {-0x1p-22L, "-2.38418579101563E-7"},
      {12345678901.03125L, "12345678901.0313"},
      // 80-bit values: the 18-digit form of 2.000000000000005L is a tie (the value lies
      // just below it) and goes up; 1.0000000000000005L has its 16th digit at 0
      {2.000000000000005L, "2.00000000000001"},
      {1.000000000000005L, "1.00000000000001"},
      {1.0000000000000005L, "1"},
      {-7.0000000000000025L, "-7"},
      // the same decimal as a double lies at 2.00000000000000488
      {static_cast<Extended>(2.000000000000005), "2"},
      {static_cast<Extended>(0.30000000000000004), "0.3"},
      {static_cast<Extended>(1.7976931348623157e308), "1.79769313486232E308"},
  };
  for (const GeneralCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "value " << std::hexfloat << c.value);
    EXPECT_EQ(FormatGeneral(c.value), c.text);
    std::string appended = "y;";
    AppendGeneral(appended, c.value);
    EXPECT_EQ(appended, std::string("y;") + c.text);
    std::string separated = "y;";
    AppendGeneral(separated, c.value, ';');
    EXPECT_EQ(separated, std::string("y;") + c.text + ";");
  }
}

TEST(FormatInteger, DecimalDigitsWithMinusOnly) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-12, "-12"},
      {48623, "48623"},
      {2147483647, "2147483647"},
      {-2147483648LL, "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatInteger(c.value), c.text);
    std::string appended = "v;";
    AppendInteger(appended, c.value);
    EXPECT_EQ(appended, std::string("v;") + c.text);
  }
}

TEST(CheckedArithmetic, ThrowsOnLeavingThe32BitRange) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(CheckedAdd(kMax - 1, 1), kMax);
  EXPECT_EQ(CheckedAdd(kMin, 0), kMin);
  EXPECT_EQ(CheckedAdd(kMin, kMax), -1);
  EXPECT_EQ(CheckedAdd(-5, 3), -2);
  EXPECT_THROW(CheckedAdd(kMax, 1), OverflowError);
  EXPECT_THROW(CheckedAdd(kMin, -1), OverflowError);
  EXPECT_THROW(CheckedAdd(kMax, kMax), OverflowError);

  EXPECT_EQ(CheckedSub(kMin + 1, 1), kMin);
  EXPECT_EQ(CheckedSub(kMax, 0), kMax);
  EXPECT_EQ(CheckedSub(-1, kMax), kMin);
  EXPECT_EQ(CheckedSub(0, kMax), -kMax);
  EXPECT_THROW(CheckedSub(kMin, 1), OverflowError);
  EXPECT_THROW(CheckedSub(0, kMin), OverflowError);
  EXPECT_THROW(CheckedSub(kMax, -1), OverflowError);
}

// The degrees of ddmm.mmmm and their coordinate texts, as the log loading writes them.
TEST(DegreesFromDdmm, WorkedValuesAsCoordinateText) {
  const struct {
    double ddmm;
    const char* text;
  } cases[] = {
      {5530.1234, "55.50205667"},
      {3710.5678, "37.17613000"},
      {13012.3456, "130.20576000"},
      {-5530.1234, "-55.50205667"},
      {0.0, "0.00000000"},
      {5500.0, "55.00000000"},
      {5530.0, "55.50000000"},
      // the degrees come from the rounded value: minutes of 99.5 and more take the next degree
      {5599.6, "55.99333333"},
      {5599.5, "55.99166667"},
      {5959.99999, "59.99999983"},
      {1.0, "0.01666667"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ddmm " << c.ddmm);
    EXPECT_EQ(FormatCoordinate(DegreesFromDdmm(c.ddmm)), c.text);
  }
}

TEST(DegreesFromDdmm, DegreesBeyond32BitsFail) {
  EXPECT_NO_THROW(DegreesFromDdmm(214748364799.0));
  EXPECT_NO_THROW(DegreesFromDdmm(-214748364899.0));
  EXPECT_THROW(DegreesFromDdmm(214748364800.0), ConversionError);
  // rounded to the even neighbour 214748364800 before the division
  EXPECT_THROW(DegreesFromDdmm(214748364799.5), ConversionError);
  EXPECT_THROW(DegreesFromDdmm(-214748364900.0), ConversionError);
  EXPECT_THROW(DegreesFromDdmm(1e300), ConversionError);
  EXPECT_THROW(DegreesFromDdmm(-1e300), ConversionError);
}

}  // namespace
}  // namespace zelvane
