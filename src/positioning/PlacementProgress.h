#pragma once
// Passes every placed reading on to another consumer and, now and then, tells how far the
// placement has come: the table row of the latest reading and the last data row. A long
// arrangement shows a sign of life this way without the placement knowing of any window.

#include <chrono>
#include <cstddef>
#include <functional>

#include "positioning/PlacementConsumer.h"

namespace zelvane {

class PlacementProgress : public PlacementConsumer {
 public:
  using Report = std::function<void(int row, int lastRow)>;

  // `report` is called at most once per `interval`, and only from Place.
  PlacementProgress(PlacementConsumer& target, Report report,
                    std::chrono::milliseconds interval = std::chrono::milliseconds(200))
      : target_(target), report_(std::move(report)), interval_(interval) {}

  void Begin(const PlacementStart& start) override {
    lastRow_ = static_cast<int>(start.capacity / kSensorCount) + 2;
    sinceCheck_ = 0;
    lastReport_ = Clock::now();
    target_.Begin(start);
  }

  void Place(const PlacedReading& reading) override {
    target_.Place(reading);
    // The clock is read once per block of readings: a placement runs at tens of millions
    // of readings a second.
    if (++sinceCheck_ < kReadingsPerCheck) return;
    sinceCheck_ = 0;
    const Clock::time_point now = Clock::now();
    if (now - lastReport_ < interval_) return;
    lastReport_ = now;
    report_(reading.row, lastRow_);
  }

  void Finish(const ArrangeOutcome& outcome) override { target_.Finish(outcome); }
  void LeftOut(const PlacedReading& reading) override { target_.LeftOut(reading); }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kReadingsPerCheck = 4096;

  PlacementConsumer& target_;
  Report report_;
  std::chrono::milliseconds interval_;
  int lastRow_ = 0;
  std::size_t sinceCheck_ = 0;
  Clock::time_point lastReport_;
};

}  // namespace zelvane
