// The render suites draw with Qt's fonts: one offscreen QGuiApplication for the whole run,
// made the way the converter makes it.

#include <gtest/gtest.h>

#include <memory>

#include "render/OffscreenGui.h"

namespace zelvane {
namespace {

class OffscreenGuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { scope_ = std::make_unique<OffscreenGuiScope>(); }
  void TearDown() override { scope_.reset(); }

 private:
  std::unique_ptr<OffscreenGuiScope> scope_;
};

[[maybe_unused]] ::testing::Environment* const kOffscreenGui =
    ::testing::AddGlobalTestEnvironment(new OffscreenGuiEnvironment);

}  // namespace
}  // namespace zelvane
