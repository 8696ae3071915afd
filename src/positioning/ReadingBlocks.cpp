/*
 * Parses reading cells block by block into a ring of slots that several readers share. Each
 * request records the reader's position, which frees earlier blocks, then waits for the slot,
 * finds it parsed or parses it. One mutex guards slots and positions, and one condition variable
 * announces every change to them.
 */
#include "positioning/ReadingBlocks.h"

#include <algorithm>
#include <limits>

#include "positioning/Arrange.h"

namespace zelvane {

namespace {
// Greater than any block number, so a reader that left counts as past every block.
constexpr int kLeft = std::numeric_limits<int>::max();
}

ReadingBlocks::ReadingBlocks(const SurveyTable& table, ConverterVariant variant, int readers,
                             int blockRows, int ringBlocks)
    : table_(table),
      variant_(variant),
      lastRow_(table.RowCount() - 1),
      blockRows_(blockRows),
      slots_(static_cast<std::size_t>(ringBlocks)),
      positions_(static_cast<std::size_t>(readers), 0) {}

SignalLevels ReadingBlocks::Levels(LevelForm form) {
  std::call_once(sumsFormed_, [this] { sums_ = SumReadings(table_, variant_); });
  return LevelsOfSums(sums_, form);
}

// Call with the mutex held. An unused slot has block -1, which every position exceeds, so it is
// free at once.
bool ReadingBlocks::EveryReaderPassed(int block) const {
  return std::all_of(positions_.begin(), positions_.end(), [&](int at) { return at > block; });
}

const std::optional<ReadingColumns>& ReadingBlocks::BlockOf(int reader, int row) {
  // With 2048 rows a block, row 2050 is in block 0 and row 2051 in block 1.
  const int block = (row - 3) / blockRows_;
  std::unique_lock<std::mutex> lock(mutex_);
  positions_[reader] = block;
  changed_.notify_all();  // a reader waiting for room may go on
  // In a ring of 24, blocks 0 and 24 share slot 0.
  Slot& slot = slots_[static_cast<std::size_t>(block) % slots_.size()];
  // The slot holds this block (parsed or being parsed by another reader), or an earlier one
  // that it may take over once no reader still needs it.
  changed_.wait(lock, [&] { return slot.block == block || EveryReaderPassed(slot.block); });
  if (slot.block == block) {
    changed_.wait(lock, [&] { return slot.ready; });
    return slot.columns;
  }
  slot.block = block;
  slot.ready = false;
  // Parsing runs unlocked so that other readers can go on. The slot cannot be taken meanwhile, as
  // this reader's own position still holds it.
  lock.unlock();
  const int first = 3 + block * blockRows_;
  std::optional<ReadingColumns> columns = ReadingColumns::ParseRows(
      table_, variant_, first, std::min(first + blockRows_ - 1, lastRow_));
  lock.lock();
  slot.columns = std::move(columns);
  slot.ready = true;
  changed_.notify_all();
  return slot.columns;
}

ArrangeOptions WithReadingBlocks(ArrangeOptions options, std::optional<ReadingBlocks>& blocks,
                                 const SurveyTable& table, ConverterVariant variant) {
  if (options.processing || options.readings) return options;
  blocks.emplace(table, variant, 1);
  // The options now point into `blocks`, which must outlive their use.
  options.readings = &*blocks;
  options.reader = 0;
  return options;
}

void ReadingBlocks::Leave(int reader) {
  std::lock_guard<std::mutex> lock(mutex_);
  positions_[reader] = kLeft;
  changed_.notify_all();
}

}  // namespace zelvane
