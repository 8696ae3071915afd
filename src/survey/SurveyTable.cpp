/*
 * Keeps cell texts as offsets and lengths into two byte stores, the loaded file and an arena for
 * later writes. Loading runs AdoptSource, AllocateRows, then SetSlicedCell for the cells. A later
 * write goes through Reach, which grows the rows, and Place, which appends the bytes, and ends in
 * Store, which chooses the narrow or the wide form. Because cells hold offsets rather than
 * pointers, the vectors and the arena can grow without any cell being rewritten.
 */
#include "survey/SurveyTable.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

namespace zelvane {

SurveyTable::SurveyTable(int columns)
    : columns_(columns), wide_(static_cast<std::size_t>(columns > 0 ? columns : 0)) {}

void SurveyTable::SetRowCount(int rows) { rowCount_ = rows < 1 ? 1 : rows; }

void SurveyTable::EnsureRows(int rows) {
  const std::size_t need = static_cast<std::size_t>(rows) * columns_;
  if (cells_.size() >= need) return;
  cells_.resize(need);
  lineStarts_.resize(static_cast<std::size_t>(rows), kNoLineStart);
  // An empty vector marks a narrow column; resizing it too would turn the column wide and hide its
  // cells.
  for (auto& column : wide_)
    if (!column.empty()) column.resize(static_cast<std::size_t>(rows));
}

void SurveyTable::Reach(int column, int row) {
  if (column < 0 || column >= columns_ || row < 0)
    throw std::out_of_range("Grid index out of range");
  EnsureRows(row + 1);
}

SurveyTable::CellRef SurveyTable::WideRef(int column, int row) const {
  if (column < 0 || column >= columns_ || row < 0) return {};
  const std::size_t index = static_cast<std::size_t>(row) * columns_ + column;
  if (index >= cells_.size()) return {};
  // The wide form must be asked first: once a column is wide, its entries in cells_ are stale.
  if (IsWide(column)) return wide_[column][row];
  const LineRef narrow = cells_[index];
  if (narrow.length == 0) return {};
  return CellRef{lineStarts_[row] + narrow.offset, narrow.length};
}

void SurveyTable::Widen(int column) {
  const std::size_t rows = cells_.size() / columns_;
  // Built aside, because WideRef reads the narrow cells only while wide_[column] is still empty.
  std::vector<CellRef> refs(rows);
  for (std::size_t r = 0; r < rows; ++r) refs[r] = WideRef(column, static_cast<int>(r));
  wide_[column] = std::move(refs);
}

void SurveyTable::Store(int column, int row, CellRef ref) {
  const std::size_t index = static_cast<std::size_t>(row) * columns_ + column;
  if (!IsWide(column)) {
    if (ref.length == 0) {
      cells_[index] = LineRef{};
      return;
    }
    std::uint32_t& start = lineStarts_[row];
    if (!(ref.length & kArenaBit) && ref.length <= 0xFFFFu) {
      // The first non-empty file cell stored in a row fixes its start, which then stays put since
      // the row's other narrow cells are measured from it. With a start of 1000, a cell at 1012 of
      // length 5 becomes {12, 5}, while one at 990 or at 66536 lies out of 16-bit reach and widens
      // its column.
      if (start == kNoLineStart) start = ref.offset;
      if (ref.offset >= start && ref.offset - start <= 0xFFFFu) {
        cells_[index] = LineRef{static_cast<std::uint16_t>(ref.offset - start),
                                static_cast<std::uint16_t>(ref.length)};
        return;
      }
    }
    Widen(column);
  }
  wide_[column][row] = ref;
}

void SurveyTable::SetCell(int column, int row, std::string_view text) {
  Reach(column, row);  // validates and grows before any arena work
  if (text.empty()) {
    Store(column, row, CellRef{});
    return;
  }
  if (text.size() >= kArenaBit) throw std::length_error("Cell text too long");
  // Rewritten cells leave their old text behind; repeated arrangements of one log would
  // grow the arena without end, so it is compacted once half of it is dead.
  if (arena_.End() > (std::size_t{64} << 20) && arena_.End() > 2 * arenaAfterCompaction_) {
    // A text taken from this table's arena must survive the compaction.
    std::string aliased;
    // A text from source_ needs no such copy, as compaction leaves that buffer alone.
    if (arena_.Holds(text.data())) {
      aliased.assign(text);
      text = aliased;
    }
    // Also sets the mark for the next run: with 50 MiB left alive the arena must pass 100 MiB,
    // with 10 MiB it must pass 64 MiB.
    CompactArena();
    Place(column, row, text);
    return;
  }
  Place(column, row, text);
}

void SurveyTable::Place(int column, int row, std::string_view text) {
  // The extra chunk covers the tail Append may skip, so offsets stay below the top bit. Throwing
  // before the append leaves the cell as it was.
  if (arena_.End() + text.size() + Arena::kChunkBytes >= kArenaBit)
    throw std::length_error("Table too large");
  const std::uint32_t offset = arena_.Append(text);
  Store(column, row, CellRef{offset, static_cast<std::uint32_t>(text.size()) | kArenaBit});
}

void SurveyTable::CopyCell(int fromColumn, int fromRow, int toColumn, int toRow) {
  // A source out of range yields an empty reference, so the target cell is emptied.
  const CellRef from = WideRef(fromColumn, fromRow);
  Reach(toColumn, toRow);
  Store(toColumn, toRow, from);
}

void SurveyTable::CompactArena() {
  Arena fresh;
  // A text shared down a column (a fix repeated over many samples) stays shared. Arena texts
  // live in wide columns only.
  for (auto& column : wide_) {
    // The zero length matches no arena reference, so a column's first arena text is copied. Just
    // the last copied text is remembered: A A B A is stored as A B A.
    CellRef old{}, movedTo{};
    for (CellRef& ref : column) {
      if (!(ref.length & kArenaBit)) continue;
      if (old.length == ref.length && old.offset == ref.offset) {
        ref.offset = movedTo.offset;
        continue;
      }
      const std::uint32_t length = ref.length & ~kArenaBit;
      const std::uint32_t offset = fresh.Append(std::string_view(arena_.At(ref.offset), length));
      // Taken before ref.offset changes, because the cells below still carry the old offset.
      old = ref;
      movedTo.offset = offset;
      ref.offset = offset;
    }
  }
  arena_ = std::move(fresh);
  arenaAfterCompaction_ = arena_.End();
}

std::size_t SurveyTable::StorageBytes() const {
  std::size_t bytes = cells_.capacity() * sizeof(LineRef) +
                      lineStarts_.capacity() * sizeof(std::uint32_t) + source_.capacity() +
                      arena_.ReservedBytes();
  for (const auto& column : wide_) bytes += column.capacity() * sizeof(CellRef);
  return bytes;
}

void SurveyTable::Clear() {
  // clear() alone would keep the capacity, which StorageBytes counts.
  cells_.clear();
  cells_.shrink_to_fit();
  lineStarts_.clear();
  lineStarts_.shrink_to_fit();
  for (auto& column : wide_) std::vector<CellRef>().swap(column);
  source_.clear();
  source_.shrink_to_fit();
  arena_.Clear();
  arenaAfterCompaction_ = 0;
  rowCount_ = 1;
  std::vector<bool>().swap(ownFixes_);
}

SurveyTable::Arena::Arena(const Arena& other)
    : chunkBytes_(other.chunkBytes_), end_(other.end_), reservedBytes_(other.reservedBytes_) {
  for (std::size_t i = 0; i < other.chunks_.size(); ++i) {
    chunks_.emplace_back();
    // A null entry is a later number of a long text's run; it keeps its place so that offsets
    // still pick the right chunk.
    if (!other.chunks_[i]) continue;
    chunks_[i] = std::make_unique_for_overwrite<char[]>(chunkBytes_[i]);
    std::memcpy(chunks_[i].get(), other.chunks_[i].get(), chunkBytes_[i]);
  }
}

SurveyTable::Arena& SurveyTable::Arena::operator=(const Arena& other) {
  // The copy is finished before the move, so a failed allocation leaves this arena intact.
  if (this != &other) *this = Arena(other);
  return *this;
}

bool SurveyTable::Arena::Holds(const char* text) const {
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    const char* start = chunks_[i].get();
    // std::less orders pointers into unrelated blocks, which the built-in < does not promise.
    if (start && std::less_equal<>()(start, text) && std::less<>()(text, start + chunkBytes_[i]))
      return true;
  }
  return false;
}

std::uint32_t SurveyTable::Arena::Append(std::string_view text) {
  std::size_t at = end_;
  const std::size_t reserved = chunks_.size() * kChunkBytes;
  // The first test also covers the empty arena, where back() would be invalid. With 4090 of the
  // first 4096 bytes used, a 10-byte text does not fit and goes to offset 1048576, in a new chunk
  // of 8192 bytes.
  if (at == reserved || (at & (kChunkBytes - 1)) + text.size() > chunkBytes_.back()) {
    // A fresh chunk (a run of chunk numbers for a long text); the rest of the last one stays
    // unused. Chunks start small and double up to the full size, so that a small log's
    // written cells take little room.
    at = reserved;
    // A text of 2.5 MiB takes three numbers: one 3 MiB block and two null entries.
    const std::size_t numbers = (text.size() + kChunkBytes - 1) / kChunkBytes;
    const std::size_t grown =
        chunkBytes_.empty()
            ? kFirstChunkBytes
            : std::min(kChunkBytes, 2 * std::max(chunkBytes_.back(), kFirstChunkBytes));
    const std::size_t bytes = numbers > 1 ? numbers * kChunkBytes : std::max(grown, text.size());
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    chunkBytes_.push_back(bytes);
    reservedBytes_ += bytes;
    for (std::size_t i = 1; i < numbers; ++i) {
      chunks_.emplace_back();
      chunkBytes_.push_back(0);
    }
  }
  std::memcpy(chunks_[at >> kChunkBits].get() + (at & (kChunkBytes - 1)), text.data(), text.size());
  end_ = at + text.size();
  // Past a long text the run is full: the next text starts a fresh chunk.
  if (text.size() > kChunkBytes) end_ = chunks_.size() * kChunkBytes;
  return static_cast<std::uint32_t>(at);
}

void SurveyTable::Arena::Clear() {
  chunks_.clear();
  chunks_.shrink_to_fit();
  chunkBytes_.clear();
  chunkBytes_.shrink_to_fit();
  end_ = 0;
  reservedBytes_ = 0;
}

void SurveyTable::AdoptSource(std::string bytes) {
  // Offsets and lengths must leave the top bit free for the arena mark.
  if (bytes.size() >= kArenaBit) throw std::length_error("Log too large");
  source_ = std::move(bytes);
}

void SurveyTable::AllocateRows(int rows) {
  const std::size_t count = static_cast<std::size_t>(rows) * columns_;
  for (auto& column : wide_) std::vector<CellRef>().swap(column);
  cells_.clear();
  cells_.reserve(count);
  // Advised between reserve and resize, before the resize first writes to the memory; the reserved
  // room keeps it from moving.
  platform::AdviseHugePages(cells_.data(), count * sizeof(LineRef));
  cells_.resize(count);
  lineStarts_.assign(static_cast<std::size_t>(rows), kNoLineStart);
}

void SurveyTable::SetSlicedCell(int column, int row, std::string_view slice) {
  // Nothing is checked here: the slice must lie in source_ and the row must already be allocated.
  Store(column, row,
        CellRef{static_cast<std::uint32_t>(slice.data() - source_.data()),
                static_cast<std::uint32_t>(slice.size())});
}

bool SurveyTable::HasWrittenCells(int fromColumn, int fromRow) const {
  // Narrow columns have size 0 in wide_ and drop out of the scan, which is right because they hold
  // no arena text.
  const std::size_t first = fromRow < 0 ? 0 : static_cast<std::size_t>(fromRow);
  for (int c = fromColumn < 0 ? 0 : fromColumn; c < columns_; ++c)
    for (std::size_t r = first; r < wide_[c].size(); ++r)
      if (wide_[c][r].length & kArenaBit) return true;
  return false;
}

}  // namespace zelvane
