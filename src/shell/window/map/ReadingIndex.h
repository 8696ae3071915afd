#pragma once
// Which readings fell in each cell of a finished grid, to find the reading nearest the mouse
// without scanning millions: reading numbers grouped by cell (offsets per cell, then the
// readings of all cells one after the other).

#include <cstdint>
#include <optional>
#include <vector>

#include "mapping/Grid.h"
#include "shell/window/map/MapReadings.h"

namespace zelvane {

class ReadingIndex {
 public:
  ReadingIndex() = default;
  ReadingIndex(const Grid& grid, const MapReadings& readings);

  // The reading nearest (xM, yM) among those in the cell holding the point and its eight
  // neighbours; nullopt when none of them holds a reading.
  std::optional<std::size_t> Nearest(const Grid& grid, const MapReadings& readings, double xM,
                                     double yM) const;

 private:
  std::vector<std::uint32_t> cellStart_;  // grid cells + 1 entries
  std::vector<std::uint32_t> readings_;
};

}  // namespace zelvane
