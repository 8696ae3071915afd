#pragma once
// Feeds every call of one arrangement to several consumers, in the order given, so that the
// readings are placed once however many consumers use them.

#include <initializer_list>
#include <vector>

#include "positioning/PlacementConsumer.h"

namespace zelvane {

class PlacementTee : public PlacementConsumer {
 public:
  PlacementTee(std::initializer_list<PlacementConsumer*> consumers) : consumers_(consumers) {}

  void Begin(const PlacementStart& start) override {
    for (PlacementConsumer* consumer : consumers_) consumer->Begin(start);
  }
  void Place(const PlacedReading& reading) override {
    for (PlacementConsumer* consumer : consumers_) consumer->Place(reading);
  }
  void Finish(const ArrangeOutcome& outcome) override {
    for (PlacementConsumer* consumer : consumers_) consumer->Finish(outcome);
  }

 private:
  std::vector<PlacementConsumer*> consumers_;
};

}  // namespace zelvane
