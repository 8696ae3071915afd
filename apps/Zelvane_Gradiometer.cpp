// Zelvane_Gradiometer: the gradiometer survey log converter.

#include "shell/window/ProgramMain.h"
#include "shell/window/Zelvane_Gradiometer_Unit.h"

int main(int argc, char** argv) {
  return zelvane::RunWindowProgram<zelvane::GradiometerForm>(argc, argv);
}
