/*
 * Ensures that a GUI application exists for drawing: keeps one already there, else starts one on
 * the offscreen platform, and undoes its own setup on destruction.
 */
#include "render/OffscreenGui.h"

#include <QCoreApplication>
#include <QFile>
#include <QtGlobal>

#include "render/RenderError.h"

namespace zelvane {

OffscreenGuiScope::OffscreenGuiScope() {
  if (QCoreApplication::instance() != nullptr) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
      throw RenderError(
          "maps need a QGuiApplication, and this program already made a QCoreApplication");
    return;
  }
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    runtimeDir_ = std::make_unique<QTemporaryDir>();  // owner-only, as Qt expects
    if (runtimeDir_->isValid())
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir_->path()));
    else
      runtimeDir_.reset();
  }
  // Filled before the application is made, which reads this null-terminated vector.
  for (int i = 0; i < argc_; ++i) argv_[i] = arguments_[i].data();
  argv_[argc_] = nullptr;
  application_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

OffscreenGuiScope::~OffscreenGuiScope() {
  // The application goes first, while its runtime folder still exists; the folder is deleted
  // afterwards, with the members.
  application_.reset();
  if (runtimeDir_) qunsetenv("XDG_RUNTIME_DIR");
}

}  // namespace zelvane
