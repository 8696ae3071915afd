// Reading cells parsed ahead: each text read by the rule of integer cells, empty cells kept
// apart from readings, and no parse at all when a cell is not an integer.

#include <gtest/gtest.h>

#include <optional>

#include "positioning/ReadingColumns.h"

namespace zelvane {
namespace {

constexpr ConverterVariant k3C = ConverterVariant::ThreeComponent;

// One data row (row 3) whose readings are all "1" but the first component of sensor 5.
SurveyTable OneRow(const char* text) {
  SurveyTable table(CellsPerLine(k3C));
  table.SetRowCount(4);
  for (int k = 0; k < kSensorCount; ++k)
    for (int c = 0; c < ComponentCount(k3C); ++c) table.SetCell(ReadingColumn(k3C, k, c), 3, "1");
  table.SetCell(ReadingColumn(k3C, 5, 0), 3, text);
  return table;
}

TEST(ReadingColumns, ReadsEveryCellByTheIntegerRule) {
  const struct {
    const char* text;
    std::optional<std::int32_t> value;  // nothing: the log is not parsed ahead
  } cases[] = {
      {"48623", 48623},
      {"-48623", -48623},
      {"0", 0},
      {"-0", 0},
      {"+7", 7},
      {"  12", 12},
      {"0012", 12},
      {"123456789", 123456789},
      {"-123456789", -123456789},
      {"1234567890", 1234567890},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"-", std::nullopt},
      {"12a", std::nullopt},
      {"1-2", std::nullopt},
      {"12 ", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ReadingColumns> parsed = ReadingColumns::Parse(OneRow(c.text), k3C);
    ASSERT_EQ(parsed.has_value(), c.value.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->LastRow(), 3);
    EXPECT_EQ(parsed->FilledComponents(3, 5), 3);
    EXPECT_EQ(parsed->Values(3, 5)[0], *c.value);
    EXPECT_EQ(parsed->Values(3, 5)[1], 1);
    EXPECT_EQ(parsed->Values(3, 4)[2], 1);
  }
}

TEST(ReadingColumns, CountsTheFilledComponentsUpToTheFirstGap) {
  const struct {
    const char* cells[3];
    int filled;
  } cases[] = {
      {{"1", "2", "3"}, 3}, {{"1", "2", ""}, 2}, {{"1", "", "3"}, 1},
      {{"", "2", "3"}, 0},  {{"", "", ""}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cells[0] << "|" << c.cells[1] << "|" << c.cells[2]);
    SurveyTable table = OneRow("1");
    for (int comp = 0; comp < 3; ++comp)
      table.SetCell(ReadingColumn(k3C, 5, comp), 3, c.cells[comp]);
    const std::optional<ReadingColumns> parsed = ReadingColumns::Parse(table, k3C);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->FilledComponents(3, 5), c.filled);
    EXPECT_EQ(parsed->FilledComponents(3, 6), 3);
    if (c.filled > 0) {
      EXPECT_EQ(parsed->Values(3, 5)[0], 1);
    }
  }
}

}  // namespace
}  // namespace zelvane
