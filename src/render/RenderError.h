#pragma once
// Failures of the map pictures that a user can act on (a file that cannot be written, a
// picture size out of range, no QGuiApplication to draw with). what() is the whole message.

#include <stdexcept>

namespace zelvane {

class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zelvane
