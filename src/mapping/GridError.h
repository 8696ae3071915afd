#pragma once
// Failures of the survey grid that a user can act on: options out of range and a grid that
// would not fit the memory budget. Their what() is the whole message, ready to show.

#include <stdexcept>
#include <string>

namespace zelvane {

class GridError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A cell size or blanking distance that cannot be used.
class GridOptionError : public GridError {
 public:
  using GridError::GridError;
};

// A grid whose cell the user chose and whose extent needs more cells than the budget allows.
class GridTooLarge : public GridError {
 public:
  using GridError::GridError;
};

}  // namespace zelvane
