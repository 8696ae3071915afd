#pragma once
// The reading cells of a log parsed a block of rows at a time, shared by the arrangements that
// run side by side: each block is parsed once, by whichever arrangement reaches it first, and
// its memory is reused once every arrangement has passed it. A million-sample log so never
// holds its readings twice (as text and as numbers); an arrangement that runs ahead of the
// other by a full ring of blocks waits for it.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "positioning/ReadingColumns.h"
#include "positioning/SignalLevels.h"
#include "survey/ConverterVariant.h"
#include "survey/SurveyTable.h"

namespace zelvane {

class ReadingBlocks {
 public:
  static constexpr int kBlockRows = 2048;
  static constexpr int kRingBlocks = 24;

  // `readers` arrangements read the blocks, numbered 0..readers-1; every one of them must
  // pass the blocks or Leave(), else the others wait for it. The table's reading cells must
  // not change while the blocks are read. A reader runs at most `ringBlocks` blocks of
  // `blockRows` rows ahead of the slowest.
  ReadingBlocks(const SurveyTable& table, ConverterVariant variant, int readers,
                int blockRows = kBlockRows, int ringBlocks = kRingBlocks);
  ReadingBlocks(const ReadingBlocks&) = delete;
  ReadingBlocks& operator=(const ReadingBlocks&) = delete;

  const SurveyTable& Table() const { return table_; }
  int BlockRows() const { return blockRows_; }
  ConverterVariant Variant() const { return variant_; }

  // The levels of every sensor and component, the sums formed once for both forms by whichever
  // reader asks first (the others wait for them).
  SignalLevels Levels(LevelForm form);

  // The readings of the block holding `row` (a data row), for `reader`, who thereby passes
  // every earlier block; nothing when a reading cell of the block is not an integer (the
  // reader then reads those rows' cells). Valid until the reader asks for a later block.
  const std::optional<ReadingColumns>& BlockOf(int reader, int row);

  // The reader reads no further block.
  void Leave(int reader);

 private:
  struct Slot {
    int block = -1;
    bool ready = false;
    std::optional<ReadingColumns> columns;
  };
  bool EveryReaderPassed(int block) const;

  const SurveyTable& table_;
  ConverterVariant variant_;
  int lastRow_;
  int blockRows_;
  std::once_flag sumsFormed_;
  ReadingSums sums_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;     // block b lives in slot b % the ring's size
  std::vector<int> positions_;  // the block each reader is at; past every block once it left
};

struct ArrangeOptions;

// `options` for one arrangement that runs alone, with the log's readings parsed a block at a
// time into `blocks` (the fast reading of integer cells), unless field processing places the
// readings or readings are given already.
ArrangeOptions WithReadingBlocks(ArrangeOptions options, std::optional<ReadingBlocks>& blocks,
                                 const SurveyTable& table, ConverterVariant variant);

// One reader's way through the blocks, row by row; Leave() when it goes out of scope. Without
// blocks every row's cells are to be read.
class ReadingCursor {
 public:
  ReadingCursor(ReadingBlocks* blocks, int reader) : blocks_(blocks), reader_(reader) {}
  ~ReadingCursor() {
    if (blocks_) blocks_->Leave(reader_);
  }
  ReadingCursor(const ReadingCursor&) = delete;
  ReadingCursor& operator=(const ReadingCursor&) = delete;

  ReadingBlocks* Blocks() const { return blocks_; }

  // The parsed readings of `row`'s block, or null when the row's cells are to be read.
  const ReadingColumns* At(int row) {
    if (blocks_ && (row < first_ || row > last_)) {
      const std::optional<ReadingColumns>& block = blocks_->BlockOf(reader_, row);
      current_ = block ? &*block : nullptr;
      const int rows = blocks_->BlockRows();
      first_ = 3 + (row - 3) / rows * rows;
      last_ = first_ + rows - 1;
    }
    return current_;
  }

 private:
  ReadingBlocks* blocks_;
  int reader_;
  int first_ = 0, last_ = -1;
  const ReadingColumns* current_ = nullptr;
};

}  // namespace zelvane
