#pragma once
// The failure of the coordinate layer: a CRS text that names nothing usable, a PROJ installation
// without its database, or a point that cannot be transformed. The text is meant for the user.

#include <stdexcept>

namespace zelvane {

class CrsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zelvane
