#include "processing/SensorHalves.h"

#include <exception>
#include <thread>

#include "survey/ConverterVariant.h"

namespace zelvane {

void ForEachSensorHalf(const std::function<void(int first, int end)>& work) {
  constexpr int kSplit = kSensorCount / 2;
  std::exception_ptr firstFailure, secondFailure;
  std::thread first([&] {
    try {
      work(0, kSplit);
    } catch (...) {
      firstFailure = std::current_exception();
    }
  });
  try {
    work(kSplit, kSensorCount);
  } catch (...) {
    secondFailure = std::current_exception();
  }
  first.join();
  if (firstFailure) std::rethrow_exception(firstFailure);
  if (secondFailure) std::rethrow_exception(secondFailure);
}

}  // namespace zelvane
