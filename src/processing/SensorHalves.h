#pragma once
// The per-sensor work of the processing steps on two threads: each sensor's series is its own,
// so the first six sensors go to a thread of their own while the caller takes the other six.
// The results do not depend on the split.

#include <functional>

#include "survey/ConverterVariant.h"

namespace zelvane {

// Calls work(first, end) for the sensors [0, 6) beside the calling thread and [6, 12) on it,
// and returns when both are done; an exception from either is thrown here (the first half's
// first). Without a thread to start, both halves run on the calling thread.
void ForEachSensorHalf(const std::function<void(int first, int end)>& work);

}  // namespace zelvane
