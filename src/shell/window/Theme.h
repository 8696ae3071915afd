#pragma once
// The look of both programs: the Fusion style in slate grey.

#include <QPalette>

class QApplication;

namespace zelvane {

QPalette SlateGreyPalette();

// Applies the style and palette to the application; false when the style is missing
// (the application keeps its default look).
bool ApplySlateGreyTheme(QApplication& app);

}  // namespace zelvane
