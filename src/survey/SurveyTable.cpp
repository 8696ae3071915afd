#include "survey/SurveyTable.h"

#include "platform/Platform.h"

#include <limits>
#include <stdexcept>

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
  // A text taken from this table's arena must survive the arena growing or compacting.
  std::string aliased;
  if (!arena_.empty() && text.data() >= arena_.data() &&
      text.data() < arena_.data() + arena_.size()) {
    aliased.assign(text);
    text = aliased;
  }
  // Rewritten cells leave their old text behind; repeated arrangements of one log would
  // grow the arena without end, so it is compacted once half of it is dead.
  if (arena_.size() > (std::size_t{64} << 20) && arena_.size() > 2 * arenaAfterCompaction_)
    CompactArena();
  if (arena_.size() + text.size() >= kArenaBit) throw std::length_error("Table too large");
  CellRef& ref = Ref(column, row);
  ref.offset = static_cast<std::uint32_t>(arena_.size());
  ref.length = static_cast<std::uint32_t>(text.size()) | kArenaBit;
  arena_.append(text.data(), text.size());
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
  std::string fresh;
  fresh.reserve(arena_.size() / 2);
  for (CellRef& ref : cells_) {
    if (!(ref.length & kArenaBit)) continue;
    const std::uint32_t length = ref.length & ~kArenaBit;
    const std::uint32_t offset = static_cast<std::uint32_t>(fresh.size());
    fresh.append(arena_, ref.offset, length);
    ref.offset = offset;
  }
  arena_ = std::move(fresh);
  arenaAfterCompaction_ = arena_.size();
}

void SurveyTable::Clear() {
  cells_.clear();
  cells_.shrink_to_fit();
  source_.clear();
  source_.shrink_to_fit();
  arena_.clear();
  arena_.shrink_to_fit();
  arenaAfterCompaction_ = 0;
  rowCount_ = 1;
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
