// Zelvane_3_component: the three-component survey log converter.

#include "shell/window/ProgramMain.h"
#include "shell/window/Zelvane_3C_Unit.h"

int main(int argc, char** argv) {
  return zelvane::RunWindowProgram<zelvane::ThreeComponentForm>(argc, argv);
}
