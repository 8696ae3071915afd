/*
 * Registers the GMT surface gridder, or does nothing in builds without ZELVANE_HAVE_SURFACE.
 */
#include "shell/window/ConvertersGridder.h"

#if ZELVANE_HAVE_SURFACE
#include "interpolation/GmtSurface.h"
#endif

namespace zelvane {

void UseTheConvertersGridder() {
#if ZELVANE_HAVE_SURFACE
  RegisterGmtSurface();
#endif
}

}  // namespace zelvane
