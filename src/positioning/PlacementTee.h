#pragma once
// Feeds every call of one arrangement to several consumers, in the order given, so that the
// readings are placed once however many consumers use them.

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "positioning/PlacementConsumer.h"

namespace zelvane {

class PlacementTee : public PlacementConsumer {
 public:
  PlacementTee(std::initializer_list<PlacementConsumer*> consumers) : consumers_(consumers) {}
  // The consumers that are there: null entries (an output not asked for) are left out.
  explicit PlacementTee(std::vector<PlacementConsumer*> consumers)
      : consumers_(std::move(consumers)) {
    std::erase(consumers_, nullptr);
  }

  void Begin(const PlacementStart& start) override {
    for (PlacementConsumer* consumer : consumers_) consumer->Begin(start);
  }
  void Place(const PlacedReading& reading) override {
    for (PlacementConsumer* consumer : consumers_) consumer->Place(reading);
  }
  void Finish(const ArrangeOutcome& outcome) override {
    for (PlacementConsumer* consumer : consumers_) consumer->Finish(outcome);
  }
  void LeftOut(const PlacedReading& reading) override {
    for (PlacementConsumer* consumer : consumers_) consumer->LeftOut(reading);
  }

 private:
  std::vector<PlacementConsumer*> consumers_;
};

}  // namespace zelvane
