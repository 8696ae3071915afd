#include "shell/window/ScrollGroup.h"

#include "shell/window/StringGridView.h"

namespace zelvane {

void ScrollGroup::Add(StringGridView* grid) {
  grids_.push_back(grid);
  connect(grid, &StringGridView::TopRowChanged, this, [this, grid] { Follow(grid); });
  connect(grid, &StringGridView::SelectionMoved, this, [this, grid] { Follow(grid); });
}

void ScrollGroup::Follow(StringGridView* leader) {
  if (following_) return;
  following_ = true;
  for (StringGridView* other : grids_) {
    if (other == leader) continue;
    other->SetTopRow(leader->TopRow());
    other->FollowSelection(*leader);
    // The leader's top row wins over any scroll taking the selection caused.
    other->SetTopRow(leader->TopRow());
  }
  following_ = false;
}

}  // namespace zelvane
