#pragma once
// Drawing maps needs a QGuiApplication (fonts, the raster paint engine). A program without a
// window, such as the converter, keeps one of these alive while it draws: it creates a
// QGuiApplication on the offscreen platform when none exists, and leaves an existing one (the
// window's) alone. Without XDG_RUNTIME_DIR in the environment it points Qt at a private
// temporary folder for its life.

#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace zelvane {

class OffscreenGuiScope {
 public:
  // Call on the main thread. Throws RenderError when a QCoreApplication that is not a
  // QGuiApplication already exists: Qt allows one application object per process.
  OffscreenGuiScope();
  ~OffscreenGuiScope();
  OffscreenGuiScope(const OffscreenGuiScope&) = delete;
  OffscreenGuiScope& operator=(const OffscreenGuiScope&) = delete;

  // True when this scope created the application (and will delete it).
  bool Created() const { return application_ != nullptr; }

 private:
  // Qt warns on every start without a private runtime folder; a temporary one serves when
  // the environment names none.
  std::unique_ptr<QTemporaryDir> runtimeDir_;
  // QGuiApplication keeps references to the argument count and vector: they live here.
  int argc_ = 3;
  std::string arguments_[3] = {"zelvane", "-platform", "offscreen"};
  char* argv_[4] = {};
  std::unique_ptr<QGuiApplication> application_;
};

}  // namespace zelvane
