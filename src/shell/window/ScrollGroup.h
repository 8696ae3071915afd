#pragma once
// Grids that scroll and select together, so that the rows side by side always belong to the
// same placed reading.

#include <QObject>

#include <vector>

namespace zelvane {

class StringGridView;

// After a scroll or a selection change in any of its grids, every other grid, in the order
// they were added, takes that grid's top row and then its selection.
class ScrollGroup : public QObject {
  Q_OBJECT

 public:
  explicit ScrollGroup(QObject* parent = nullptr) : QObject(parent) {}
  void Add(StringGridView* grid);
  const std::vector<StringGridView*>& Grids() const { return grids_; }

 private:
  void Follow(StringGridView* leader);

  std::vector<StringGridView*> grids_;
  bool following_ = false;
};

}  // namespace zelvane
