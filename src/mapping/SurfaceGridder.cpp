/*
 * Keeps one function pointer for the whole program, atomic so that threads may set and read it at
 * once.
 */
#include "mapping/SurfaceGridder.h"

#include <atomic>

namespace zelvane {
namespace {

std::atomic<SurfaceInterpolator> registered{nullptr};

}  // namespace

void RegisterSurfaceInterpolator(SurfaceInterpolator interpolator) { registered = interpolator; }

SurfaceInterpolator RegisteredSurfaceInterpolator() { return registered; }

}  // namespace zelvane
