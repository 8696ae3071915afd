// Cells sliced from the file read back in both reference forms: four bytes per cell while they
// sit near their line's start, eight bytes for a column holding one that does not.
// Written cells: every text reads back as written however the arena grows (texts across chunk
// ends, texts longer than a chunk), through compaction (shared texts stay shared) and copies.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// A table loaded from `lines` (cells split at ';'), as the log loader slices them.
SurveyTable SlicedTable(int columns, const std::vector<std::string>& lines) {
  std::string source;
  for (const auto& line : lines) source += line + "\n";
  SurveyTable table(columns);
  table.AdoptSource(std::move(source));
  table.AllocateRows(static_cast<int>(lines.size()));
  std::string_view rest = table.Source();
  for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(line.size() + 1);
    for (int column = 0; column < columns; ++column) {
      const std::size_t end = std::min(line.find(';'), line.size());
      if (end > 0) table.SetSlicedCell(column, row, line.substr(0, end));
      if (end == line.size()) break;
      line.remove_prefix(end + 1);
    }
  }
  return table;
}

TEST(SurveyTable, SlicedCellsReadBackInEitherForm) {
  const std::string wide(65534, 'w');      // the cell after it lies past a 16-bit offset
  const std::string longText(66000, 'L');  // past a 16-bit length
  const struct {
    const char* label;
    std::vector<std::string> lines;
  } cases[] = {
      {"short lines", {"a;bb;ccc", "1;;-22", ";x;"}},
      {"a cell far into a long line", {"a;b;c", "a;" + wide + ";far", "d;e;f"}},
      {"a cell longer than 65535 bytes", {"a;b;c", "x;" + longText + ";y", "d;e;f"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const SurveyTable table = SlicedTable(3, c.lines);
    SurveyTable rewritten = SlicedTable(3, c.lines);
    rewritten.SetCell(1, 0, "written");
    for (int row = 0; row < static_cast<int>(c.lines.size()); ++row) {
      std::string_view line = c.lines[row];
      for (int column = 0; column < 3; ++column) {
        const std::size_t end = std::min(line.find(';'), line.size());
        EXPECT_EQ(table.Cell(column, row), line.substr(0, end)) << column << "," << row;
        if (row > 0 || column != 1) {
          EXPECT_EQ(rewritten.Cell(column, row), line.substr(0, end)) << column << "," << row;
        }
        line.remove_prefix(end == line.size() ? end : end + 1);
      }
    }
    EXPECT_EQ(rewritten.Cell(1, 0), "written");
    EXPECT_FALSE(table.HasWrittenCells(0, 0));
    EXPECT_TRUE(rewritten.HasWrittenCells(1, 0));
    EXPECT_FALSE(rewritten.HasWrittenCells(2, 0));
    EXPECT_FALSE(rewritten.HasWrittenCells(0, 1));
  }
}

TEST(SurveyTable, CopiesKeepTheirTextFromNearAndFarRows) {
  const struct {
    const char* label;
    int from;
    int to;
  } cases[] = {
      {"from the row above", 2, 3},
      {"from a row below", 5, 1},
      {"from a row far above", 0, 4999},
      {"onto a row past the stored ones", 3, 6000},
  };
  std::vector<std::string> lines;
  for (int r = 0; r < 5000; ++r) lines.push_back(std::to_string(r) + ";v" + std::to_string(r));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SurveyTable table = SlicedTable(2, lines);
    table.CopyCell(1, c.from, 1, c.to);
    EXPECT_EQ(table.Cell(1, c.to), "v" + std::to_string(c.from));
    EXPECT_EQ(table.Cell(0, c.to), c.to < 5000 ? std::to_string(c.to) : "");
    EXPECT_EQ(table.Cell(1, 2500), "v2500");
    EXPECT_EQ(table.Cell(1, c.from), "v" + std::to_string(c.from));
    EXPECT_FALSE(table.HasWrittenCells(0, 0));
  }
}

TEST(SurveyTable, SlicedCellsCostFourBytesEach) {
  std::vector<std::string> lines;
  for (int r = 0; r < 20000; ++r)
    lines.push_back(std::to_string(r) + ";" + std::to_string(r % 97) + ";-" +
                    std::to_string(r % 13));
  const SurveyTable table = SlicedTable(3, lines);
  const std::size_t cells = 20000 * 3;
  // Four bytes per cell and per row beside the file's own bytes.
  EXPECT_LE(table.StorageBytes(), table.Source().capacity() + cells * 4 + 20000 * 4);
  EXPECT_EQ(table.Cell(2, 19999), "-5");
}

}  // namespace
}  // namespace zelvane
