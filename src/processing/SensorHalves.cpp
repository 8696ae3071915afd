/*
 * Runs one half of the sensors through a BesideTask and the other on the calling thread.
 */
#include "processing/SensorHalves.h"

#include <exception>

#include "processing/BesideTask.h"
#include "survey/ConverterVariant.h"

namespace zelvane {

void ForEachSensorHalf(const std::function<void(int first, int end)>& work) {
  constexpr int kSplit = kSensorCount / 2;
  BesideTask first([&] { work(0, kSplit); });
  std::exception_ptr secondFailure;
  try {
    work(kSplit, kSensorCount);
  } catch (...) {
    // Held back so that the first half is joined before this failure leaves.
    secondFailure = std::current_exception();
  }
  first.Join();
  if (secondFailure) std::rethrow_exception(secondFailure);
}

}  // namespace zelvane
