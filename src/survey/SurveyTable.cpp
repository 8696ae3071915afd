#include "survey/SurveyTable.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

namespace zelvane {

SurveyTable::SurveyTable(int columns) : columns_(columns) {}

void SurveyTable::SetRowCount(int rows) { rowCount_ = rows < 1 ? 1 : rows; }

void SurveyTable::EnsureRows(int rows) {
  const std::size_t need = static_cast<std::size_t>(rows) * columns_;
  if (cells_.size() < need) cells_.resize(need);
}

SurveyTable::CellRef& SurveyTable::Ref(int column, int row) {
  if (column < 0 || column >= columns_ || row < 0)
    throw std::out_of_range("Grid index out of range");
  EnsureRows(row + 1);
  return cells_[static_cast<std::size_t>(row) * columns_ + column];
}

void SurveyTable::SetCell(int column, int row, std::string_view text) {
  Ref(column, row);  // validates and grows before any arena work
  if (text.empty()) {
    Ref(column, row) = CellRef{};
    return;
  }
  if (text.size() >= kArenaBit) throw std::length_error("Cell text too long");
  // Rewritten cells leave their old text behind; repeated arrangements of one log would
  // grow the arena without end, so it is compacted once half of it is dead.
  if (arena_.End() > (std::size_t{64} << 20) && arena_.End() > 2 * arenaAfterCompaction_) {
    // A text taken from this table's arena must survive the compaction.
    std::string aliased;
    if (arena_.Holds(text.data())) {
      aliased.assign(text);
      text = aliased;
    }
    CompactArena();
    Place(column, row, text);
    return;
  }
  Place(column, row, text);
}

void SurveyTable::Place(int column, int row, std::string_view text) {
  if (arena_.End() + text.size() + Arena::kChunkBytes >= kArenaBit)
    throw std::length_error("Table too large");
  const std::uint32_t offset = arena_.Append(text);
  CellRef& ref = Ref(column, row);
  ref.offset = offset;
  ref.length = static_cast<std::uint32_t>(text.size()) | kArenaBit;
}

void SurveyTable::CopyCell(int fromColumn, int fromRow, int toColumn, int toRow) {
  CellRef from{};
  if (fromColumn >= 0 && fromColumn < columns_ && fromRow >= 0) {
    const std::size_t index = static_cast<std::size_t>(fromRow) * columns_ + fromColumn;
    if (index < cells_.size()) from = cells_[index];
  }
  Ref(toColumn, toRow) = from;
}

void SurveyTable::CompactArena() {
  Arena fresh;
  // A text shared down a column (a fix repeated over many samples) stays shared.
  std::vector<std::pair<CellRef, std::uint32_t>> lastMoved(static_cast<std::size_t>(columns_));
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    CellRef& ref = cells_[i];
    if (!(ref.length & kArenaBit)) continue;
    auto& [old, movedTo] = lastMoved[i % static_cast<std::size_t>(columns_)];
    if (old.length == ref.length && old.offset == ref.offset) {
      ref.offset = movedTo;
      continue;
    }
    const std::uint32_t length = ref.length & ~kArenaBit;
    const std::uint32_t offset = fresh.Append(std::string_view(arena_.At(ref.offset), length));
    old = ref;
    movedTo = offset;
    ref.offset = offset;
  }
  arena_ = std::move(fresh);
  arenaAfterCompaction_ = arena_.End();
}

void SurveyTable::Clear() {
  cells_.clear();
  cells_.shrink_to_fit();
  source_.clear();
  source_.shrink_to_fit();
  arena_.Clear();
  arenaAfterCompaction_ = 0;
  rowCount_ = 1;
}

SurveyTable::Arena::Arena(const Arena& other)
    : chunkBytes_(other.chunkBytes_), end_(other.end_), reservedBytes_(other.reservedBytes_) {
  for (std::size_t i = 0; i < other.chunks_.size(); ++i) {
    chunks_.emplace_back();
    if (!other.chunks_[i]) continue;
    chunks_[i] = std::make_unique_for_overwrite<char[]>(chunkBytes_[i]);
    std::memcpy(chunks_[i].get(), other.chunks_[i].get(), chunkBytes_[i]);
  }
}

SurveyTable::Arena& SurveyTable::Arena::operator=(const Arena& other) {
  if (this != &other) *this = Arena(other);
  return *this;
}

bool SurveyTable::Arena::Holds(const char* text) const {
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    const char* start = chunks_[i].get();
    if (start && std::less_equal<>()(start, text) && std::less<>()(text, start + chunkBytes_[i]))
      return true;
  }
  return false;
}

std::uint32_t SurveyTable::Arena::Append(std::string_view text) {
  std::size_t at = end_;
  const std::size_t reserved = chunks_.size() * kChunkBytes;
  if (at == reserved || (at & (kChunkBytes - 1)) + text.size() > chunkBytes_.back()) {
    // A fresh chunk (a run of chunk numbers for a long text); the rest of the last one stays
    // unused. Chunks start small and double up to the full size, so that a small log's
    // written cells take little room.
    at = reserved;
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
  if (bytes.size() >= kArenaBit) throw std::length_error("Log too large");
  source_ = std::move(bytes);
}

void SurveyTable::AllocateRows(int rows) {
  const std::size_t count = static_cast<std::size_t>(rows) * columns_;
  cells_.clear();
  cells_.reserve(count);
  platform::AdviseHugePages(cells_.data(), count * sizeof(CellRef));
  cells_.resize(count);
}

void SurveyTable::SetSlicedCell(int column, int row, std::string_view slice) {
  CellRef& ref = cells_[static_cast<std::size_t>(row) * columns_ + column];
  ref.offset = static_cast<std::uint32_t>(slice.data() - source_.data());
  ref.length = static_cast<std::uint32_t>(slice.size());
}

bool SurveyTable::HasWrittenCells(int fromColumn, int fromRow) const {
  const std::size_t rows = cells_.size() / columns_;
  for (std::size_t r = fromRow < 0 ? 0 : static_cast<std::size_t>(fromRow); r < rows; ++r)
    for (int c = fromColumn < 0 ? 0 : fromColumn; c < columns_; ++c)
      if (cells_[r * columns_ + c].length & kArenaBit) return true;
  return false;
}

}  // namespace zelvane
