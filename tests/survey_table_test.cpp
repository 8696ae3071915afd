// Written cells: every text reads back as written however the arena grows (texts across chunk
// ends, texts longer than a chunk), through compaction (shared texts stay shared) and copies.

#include <gtest/gtest.h>

#include <string>

#include "survey/SurveyTable.h"

namespace zelvane {
namespace {

std::string Text(std::size_t length, char fill) { return std::string(length, fill) + "|"; }

TEST(SurveyTable, WrittenTextsReadBackAsWritten) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const struct {
    const char* label;
    std::size_t lengths[4];
  } cases[] = {
      {"short texts", {10, 11, 12, 13}},
      {"the second ends a chunk exactly", {kMiB - 101, 99, 5, 7}},
      {"one crosses a chunk end", {kMiB - 10, 40, 3, 1}},
      {"a text longer than a chunk, then short ones", {5, 2 * kMiB + 17, 8, 9}},
      {"two long texts in a row", {3 * kMiB, kMiB + 1, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SurveyTable table(4);
    for (int i = 0; i < 4; ++i) table.SetCell(i, 3, Text(c.lengths[i], static_cast<char>('a' + i)));
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(table.Cell(i, 3), Text(c.lengths[i], static_cast<char>('a' + i)));
    const SurveyTable copy = table;
    table.SetCell(1, 3, "rewritten");
    EXPECT_EQ(copy.Cell(1, 3), Text(c.lengths[1], 'b'));
    EXPECT_EQ(table.Cell(1, 3), "rewritten");
    EXPECT_EQ(table.Cell(2, 3), Text(c.lengths[2], 'c'));
  }
}

TEST(SurveyTable, ManyShortTextsThroughGrowingChunks) {
  SurveyTable table(2);
  const auto text = [](int row) {
    return "row " + std::to_string(row) + std::string(row % 41, '.');
  };
  for (int r = 0; r < 40000; ++r) table.SetCell(1, r, text(r));
  for (int r = 0; r < 40000; ++r) ASSERT_EQ(table.Cell(1, r), text(r)) << r;
  // About 1.3 MB of texts in chunks that doubled from a few kilobytes: little room is left over.
  EXPECT_LT(table.StorageBytes(), 40000 * sizeof(std::uint64_t) + (std::size_t{3} << 20));
}

TEST(SurveyTable, CompactionKeepsLiveAndSharedTexts) {
  SurveyTable table(3);
  table.SetCell(0, 3, "55.63660083");
  for (int r = 4; r < 100; ++r) table.CopyCell(0, 3, 0, r);  // a fix over many samples
  table.SetCell(1, 7, "kept");
  // Rewriting one cell 80 times with a megabyte leaves 79 dead megabytes behind.
  for (int i = 0; i < 80; ++i) {
    table.SetCell(2, 9, std::string(std::size_t{1} << 20, static_cast<char>('A' + i % 26)));
    // A text taken from the table itself survives the compaction it may cause.
    table.SetCell(2, 10, table.Cell(2, 9).substr(0, 4));
  }
  EXPECT_EQ(table.Cell(2, 9), std::string(std::size_t{1} << 20, static_cast<char>('A' + 79 % 26)));
  EXPECT_EQ(table.Cell(2, 10), "BBBB");
  EXPECT_EQ(table.Cell(1, 7), "kept");
  for (int r = 3; r < 100; ++r) EXPECT_EQ(table.Cell(0, r), "55.63660083") << r;
  EXPECT_LT(table.StorageBytes(), std::size_t{72} << 20);  // compacted at least once
}

}  // namespace
}  // namespace zelvane
