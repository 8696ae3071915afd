#pragma once
// The readings of one log as numbers, sample by sample and sensor by sensor, for the processing
// steps to change before they are placed: despiked, detrended, some left out. Sample i is data
// row i + 3 of the table.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "survey/ConverterVariant.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// Allocates without clearing: a log's readings are cleared by the thread that fills them, so
// that the pages are first touched on both threads rather than all on one.
template <typename T>
struct UnclearedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <typename U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

class LogReadings {
 public:
  // State bits of one sensor's reading at one sample.
  static constexpr std::uint8_t kComplete = 1;    // every cell holds text: it is placed
  static constexpr std::uint8_t kReadable = 2;    // and every cell is a 32-bit integer
  static constexpr std::uint8_t kUnrepaired = 4;  // every cell "0" after the repair
  static constexpr std::uint8_t kRepaired = 8;    // copied from a neighbouring sample
  static constexpr std::uint8_t kLeftOut = 16;    // not placed, not in the levels
  static constexpr std::uint8_t kSpike = 32;      // a component was replaced by its median

  LogReadings() = default;
  LogReadings(const SurveyTable& table, ConverterVariant variant);

  int Samples() const { return samples_; }
  int Components() const { return components_; }

  std::uint8_t State(int sample, int sensor) const { return state_[Slot(sample, sensor)]; }
  void Mark(int sample, int sensor, std::uint8_t bits) { state_[Slot(sample, sensor)] |= bits; }
  // A reading that takes part in the series of its sensor: readable and not left out.
  bool InSeries(int sample, int sensor) const {
    return (State(sample, sensor) & (kReadable | kLeftOut)) == kReadable;
  }

  std::int32_t Value(int sample, int sensor, int component) const {
    return values_[ValueSlot(sample, sensor, component)];
  }
  void SetValue(int sample, int sensor, int component, std::int32_t value) {
    values_[ValueSlot(sample, sensor, component)] = value;
  }

  // The samples in the series of `sensor`, in order: all of them, or those in [first, end).
  std::vector<int> SeriesSamples(int sensor) const { return SeriesSamples(sensor, 0, samples_); }
  std::vector<int> SeriesSamples(int sensor, int first, int end) const;

  // Leaves every unrepaired reading out; the count per sensor.
  std::vector<std::size_t> LeaveOutUnrepaired();

 private:
  // Series by series: the steps run along one sensor's samples, and the placement reads the
  // twelve sensors of a sample from as many series, each in order.
  std::size_t Slot(int sample, int sensor) const {
    return static_cast<std::size_t>(sensor) * static_cast<std::size_t>(samples_) + sample;
  }
  std::size_t ValueSlot(int sample, int sensor, int component) const {
    return (static_cast<std::size_t>(sensor) * components_ + component) *
               static_cast<std::size_t>(samples_) +
           sample;
  }

  int samples_ = 0;
  int components_ = 0;
  std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>> state_;  // [sensor][sample]
  std::vector<std::int32_t, UnclearedAllocator<std::int32_t>>
      values_;  // [sensor][component][sample]
};

}  // namespace zelvane
