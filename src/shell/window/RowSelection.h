#pragma once
// The selected rows of a grid, its current row and the anchor a range grows from, in rows of a
// table of a known row count (counted from 0). Plain data: the grid applies it to its view, a
// scroll group copies it from grid to grid.

#include <vector>

namespace zelvane {

// Rows, both ends included.
struct RowRange {
  int first;
  int last;
  bool operator==(const RowRange& other) const = default;
};

class RowSelection {
 public:
  explicit RowSelection(int rowCount = 0) : rowCount_(rowCount < 0 ? 0 : rowCount) {}

  int RowCount() const { return rowCount_; }
  // Sorted, neither overlapping nor touching.
  const std::vector<RowRange>& Ranges() const { return ranges_; }
  // -1 when there is none.
  int Current() const { return current_; }
  int Anchor() const { return anchor_; }
  long long SelectedCount() const;
  bool Contains(int row) const;

  // A new table: nothing selected, no current row, no anchor.
  void Reset(int rowCount);
  // The table grew or shrank: rows beyond its end leave the selection; the current row and
  // the anchor stop at its last row.
  void SetRowCount(int rowCount);

  // A click (or a key moving the current row) on `row`: it alone is selected and anchors a
  // later range. With `extend` (Shift held) the range runs from the anchor to it instead.
  void Click(int row, bool extend);
  // The current row moves to `row` and the range follows it from the anchor (a drag, or
  // Shift with a key). Without an anchor the current row, else `row` itself, anchors.
  void ExtendTo(int row);
  // The right button: a row outside the selection is taken as by a click; inside it (or with
  // `extend`) the selection stays and only the current row moves.
  void RightClick(int row, bool extend);
  // Every row; the current row and the anchor stay.
  void SelectAll();
  // The selection stays; `row` becomes current.
  void SetCurrent(int row);
  // No row selected; the current row and the anchor stay (a click beside the rows).
  void ClearRows();
  // The rows, current row and anchor of `leader`, cut to this table's rows. A current row or
  // anchor of the leader beyond them leaves this one's as it was.
  void Follow(const RowSelection& leader);

  // Same rows selected and same current row (the anchor is not seen).
  bool SameAs(const RowSelection& other) const {
    return ranges_ == other.ranges_ && current_ == other.current_;
  }

 private:
  int Clamped(int row) const;
  void SetRanges(std::vector<RowRange> ranges);

  int rowCount_;
  std::vector<RowRange> ranges_;
  int current_ = -1;
  int anchor_ = -1;
};

}  // namespace zelvane
