#pragma once
// The scope of a running command of the main window, shared by the files that hold its
// commands.

#include "shell/window/TForm1.h"

namespace zelvane {

// Marks a command as running. A close request during it waits: the window closes when the
// outermost command has ended.
class TForm1::CommandScope {
 public:
  explicit CommandScope(TForm1& form) : form_(form) { ++form_.commandDepth_; }
  ~CommandScope() {
    if (--form_.commandDepth_ == 0 && (form_.closeRequested_ || form_.closeAfterRun_)) {
      form_.closeRequested_ = false;
      form_.closeAfterRun_ = false;
      form_.close();
    }
  }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

 private:
  TForm1& form_;
};

}  // namespace zelvane
