#pragma once
// The window of Zelvane_Gradiometer: the log view on the left, the result column on the right
// with the GPS views (H, grad(H)) above and the encoder block below.

#include "shell/window/TForm1.h"

namespace zelvane {

class GradiometerForm : public TForm1 {
  Q_OBJECT

 public:
  explicit GradiometerForm(std::unique_ptr<WindowDialogs> dialogs = nullptr,
                           QWidget* parent = nullptr);

  // The encoder block takes the lower half of the result column.
  void FormResize() override;

  StringGridView* AbsGpsStringGrid = nullptr;
  StringGridView* DiffGpsStringGrid = nullptr;
  StringGridView* AbsEncStringGrid = nullptr;
  StringGridView* DiffEncStringGrid = nullptr;
};

}  // namespace zelvane
