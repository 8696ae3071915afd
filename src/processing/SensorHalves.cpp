#include "processing/SensorHalves.h"

#include <exception>
#include <system_error>
#include <thread>

#include "survey/ConverterVariant.h"

namespace zelvane {

void ForEachSensorHalf(const std::function<void(int first, int end)>& work) {
  constexpr int kSplit = kSensorCount / 2;
  std::exception_ptr firstFailure, secondFailure;
  const auto firstHalf = [&] {
    try {
      work(0, kSplit);
    } catch (...) {
      firstFailure = std::current_exception();
    }
  };
  std::thread first;
  try {
    first = std::thread(firstHalf);
  } catch (const std::system_error&) {
    // No thread to be had: both halves on this one, one after the other.
    firstHalf();
  }
  try {
    work(kSplit, kSensorCount);
  } catch (...) {
    secondFailure = std::current_exception();
  }
  if (first.joinable()) first.join();
  if (firstFailure) std::rethrow_exception(firstFailure);
  if (secondFailure) std::rethrow_exception(secondFailure);
}

}  // namespace zelvane
