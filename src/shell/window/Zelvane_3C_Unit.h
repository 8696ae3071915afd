#pragma once
// The window of Zelvane_3_component: the log view above, the GPS and encoder panels below,
// three point views (Hx, Hy, Hz) in each.

#include "shell/window/TForm1.h"

namespace zelvane {

class ThreeComponentForm : public TForm1 {
  Q_OBJECT

 public:
  explicit ThreeComponentForm(std::unique_ptr<WindowDialogs> dialogs = nullptr,
                              QWidget* parent = nullptr);

  // Lower block half of the space below the tool strip, GPS panel the left half, point
  // views a sixth of the width each.
  void FormResize() override;

  DockPanel* Panel7 = nullptr;
  StringGridView* HxGpsStringGrid = nullptr;
  StringGridView* HyGpsStringGrid = nullptr;
  StringGridView* HzGpsStringGrid = nullptr;
  StringGridView* HxEncStringGrid = nullptr;
  StringGridView* HyEncStringGrid = nullptr;
  StringGridView* HzEncStringGrid = nullptr;
};

}  // namespace zelvane
