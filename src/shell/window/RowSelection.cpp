/*
 * Keeps selected rows as a short list of inclusive ranges, so selecting a whole table costs one
 * entry whatever its size. The changes that select rows go through SetRanges, which restores the
 * order and the gaps between ranges that the other methods rely on. Clicks set the anchor, and
 * ExtendTo draws the range between it and the current row.
 */
#include "shell/window/RowSelection.h"

#include <algorithm>

namespace zelvane {

// Both ends count, so the range 2 to 4 adds 3.
long long RowSelection::SelectedCount() const {
  long long count = 0;
  for (const RowRange& range : ranges_) count += range.last - range.first + 1;
  return count;
}

bool RowSelection::Contains(int row) const {
  return std::any_of(ranges_.begin(), ranges_.end(), [row](const RowRange& range) {
    return row >= range.first && row <= range.last;
  });
}

// An empty table gives 0, which is not a valid row, so the callers return early when there are no
// rows.
int RowSelection::Clamped(int row) const { return std::clamp(row, 0, std::max(rowCount_ - 1, 0)); }

// Takes its argument by value: SetRowCount and Follow pass a stored list, and ranges_ is cleared
// here before the new one is built.
void RowSelection::SetRanges(std::vector<RowRange> ranges) {
  // Cut to the table, sorted, overlapping and touching ranges merged.
  for (RowRange& range : ranges) {
    range.first = std::max(range.first, 0);
    range.last = std::min(range.last, rowCount_ - 1);
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const RowRange& a, const RowRange& b) { return a.first < b.first; });
  ranges_.clear();
  for (const RowRange& range : ranges) {
    if (range.first > range.last) continue;
    // The + 1 joins neighbours: 0 to 3 and 4 to 6 become 0 to 6, while 5 to 6 would stay apart.
    // The maximum keeps the longer end when one range lies inside another.
    if (!ranges_.empty() && range.first <= ranges_.back().last + 1) {
      ranges_.back().last = std::max(ranges_.back().last, range.last);
    } else {
      ranges_.push_back(range);
    }
  }
}

void RowSelection::Reset(int rowCount) {
  rowCount_ = std::max(rowCount, 0);
  ranges_.clear();
  current_ = -1;
  anchor_ = -1;
}

void RowSelection::SetRowCount(int rowCount) {
  rowCount_ = std::max(rowCount, 0);
  if (rowCount_ == 0) {
    Reset(0);
    return;
  }
  SetRanges(ranges_);
  if (current_ >= rowCount_) current_ = rowCount_ - 1;
  if (anchor_ >= rowCount_) anchor_ = rowCount_ - 1;
}

void RowSelection::Click(int row, bool extend) {
  if (rowCount_ == 0) return;
  if (extend) {
    ExtendTo(row);
    return;
  }
  row = Clamped(row);
  SetRanges({{row, row}});
  current_ = row;
  anchor_ = row;
}

void RowSelection::ExtendTo(int row) {
  if (rowCount_ == 0) return;
  row = Clamped(row);
  if (anchor_ < 0) anchor_ = current_ >= 0 ? current_ : row;
  anchor_ = Clamped(anchor_);
  SetRanges({{std::min(anchor_, row), std::max(anchor_, row)}});
  current_ = row;
}

void RowSelection::RightClick(int row, bool extend) {
  if (rowCount_ == 0) return;
  row = Clamped(row);
  if (!extend && !Contains(row)) {
    Click(row, false);
  } else {
    current_ = row;
  }
}

void RowSelection::SelectAll() {
  if (rowCount_ == 0) return;
  SetRanges({{0, rowCount_ - 1}});
}

void RowSelection::SetCurrent(int row) {
  if (rowCount_ == 0) return;
  current_ = Clamped(row);
}

void RowSelection::ClearRows() { ranges_.clear(); }

void RowSelection::Follow(const RowSelection& leader) {
  SetRanges(leader.ranges_);
  if (leader.current_ >= 0 && leader.current_ < rowCount_) current_ = leader.current_;
  if (leader.anchor_ < rowCount_) anchor_ = leader.anchor_;
}

}  // namespace zelvane
