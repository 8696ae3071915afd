// Readings parsed in blocks shared by two readers on two threads: every row reads as the whole
// log parsed at once, a block with an unreadable cell is left to the cells, a reader never runs
// more than a ring of blocks ahead, and one that leaves never holds the other back.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "positioning/ReadingBlocks.h"
#include "positioning/ReadingColumns.h"

namespace zelvane {
namespace {

constexpr ConverterVariant k3C = ConverterVariant::ThreeComponent;

// Data rows 3..`last` whose readings differ by row, sensor and component.
SurveyTable Readings(int last) {
  SurveyTable table(CellsPerLine(k3C));
  table.SetRowCount(last + 1);
  for (int r = 3; r <= last; ++r)
    for (int k = 0; k < kSensorCount; ++k)
      for (int c = 0; c < 3; ++c)
        table.SetCell(ReadingColumn(k3C, k, c), r, std::to_string(r * 100 + k * 3 + c - 500));
  return table;
}

// What one reader saw: per row, the first reading of sensor 7 or nothing for cells to read.
std::vector<std::optional<std::int32_t>> ReadAll(ReadingBlocks& blocks, int reader, int last) {
  std::vector<std::optional<std::int32_t>> seen;
  ReadingCursor cursor(&blocks, reader);
  for (int r = 3; r <= last; ++r) {
    const ReadingColumns* parsed = cursor.At(r);
    seen.push_back(parsed ? std::optional<std::int32_t>(parsed->Values(r, 7)[1]) : std::nullopt);
  }
  return seen;
}

TEST(ReadingBlocks, TwoReadersSeeEveryRowAsParsedWhole) {
  const struct {
    const char* label;
    int last, blockRows, ringBlocks;
    int unreadableRow;  // 0: none
  } cases[] = {
      {"one block", 9, 16, 2, 0},
      {"blocks past the ring, last one short", 3 + 5 * 4 + 2, 4, 2, 0},
      {"a ring of one block", 3 + 7 * 3, 3, 1, 0},
      {"an unreadable cell in the third block", 3 + 6 * 4, 4, 2, 3 + 2 * 4 + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SurveyTable table = Readings(c.last);
    if (c.unreadableRow) table.SetCell(ReadingColumn(k3C, 2, 0), c.unreadableRow, "12x");
    ReadingBlocks blocks(table, k3C, 2, c.blockRows, c.ringBlocks);
    std::vector<std::optional<std::int32_t>> other;
    std::thread second([&] { other = ReadAll(blocks, 1, c.last); });
    const auto first = ReadAll(blocks, 0, c.last);
    second.join();
    ASSERT_EQ(first.size(), static_cast<std::size_t>(c.last - 2));
    EXPECT_EQ(first, other);
    for (int r = 3; r <= c.last; ++r) {
      SCOPED_TRACE(r);
      const bool inUnreadableBlock =
          c.unreadableRow && (r - 3) / c.blockRows == (c.unreadableRow - 3) / c.blockRows;
      if (inUnreadableBlock) {
        EXPECT_FALSE(first[r - 3].has_value());
      } else {
        EXPECT_EQ(first[r - 3], r * 100 + 7 * 3 + 1 - 500);
      }
    }
  }
}

TEST(ReadingBlocks, AReaderWaitsARingAheadUntilTheOtherMovesOrLeaves) {
  const int last = 3 + 10 * 2 - 1;  // ten blocks of two rows
  SurveyTable table = Readings(last);
  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "the slow reader leaves" : "the slow reader moves on");
    ReadingBlocks blocks(table, k3C, 2, 2, 3);
    std::atomic<int> reached{0};
    std::thread ahead([&] {
      ReadingCursor cursor(&blocks, 0);
      for (int r = 3; r <= last; ++r) {
        EXPECT_NE(cursor.At(r), nullptr);
        reached = r;
      }
    });
    // Reader 1 has not started: reader 0 may fill the three slots of the ring, no more.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(reached.load(), 3 + 3 * 2 - 1);
    if (leave) {
      blocks.Leave(1);
    } else {
      ReadAll(blocks, 1, last);
    }
    ahead.join();
    EXPECT_EQ(reached.load(), last);
  }
}

TEST(ReadingBlocks, LevelsAsFromTheCells) {
  SurveyTable table = Readings(40);
  table.SetCell(ReadingColumn(k3C, 4, 1), 17, "");
  table.SetCell(ReadingColumn(k3C, 9, 0), 21, "x");
  ReadingBlocks blocks(table, k3C, 2, 8, 2);
  for (LevelForm form : {LevelForm::Rounded, LevelForm::Truncated})
    EXPECT_EQ(blocks.Levels(form), ComputeSignalLevels(table, k3C, true, form));
  const SignalLevels levels = blocks.Levels(LevelForm::Truncated);
  // Every one of the 38 data rows counts; a gap or an unreadable cell leaves its row's sum out.
  EXPECT_EQ(levels[0][0], 1650);  // (81700 + 38 * -500) / 38
  EXPECT_EQ(levels[4][1], 1631);  // (80000 + 37 * -487) / 38, row 17 left out
  EXPECT_EQ(levels[9][0], 1634);  // (79600 + 37 * -473) / 38, row 21 left out
}

}  // namespace
}  // namespace zelvane
