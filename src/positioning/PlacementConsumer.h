#pragma once
// The seam between the arrangements and everything that uses their readings. An arrangement
// calls Begin once, Place for every placed reading in order, and Finish when it has ended,
// completed or stopped by a placement failure. Point tables, point files and any later
// consumer implement this interface; a PlacementTee feeds several in the one pass.
//
// An exception thrown by a consumer (an output that cannot be written, no memory) is not a
// placement failure: it leaves the arrangement at once, and Finish is not called.

#include <cstddef>
#include <string_view>

#include "positioning/ArrangeOutcome.h"
#include "positioning/EncoderFrame.h"
#include "positioning/PlacedReading.h"
#include "survey/ConverterVariant.h"

namespace zelvane {

struct PlacementStart {
  ConverterVariant variant = ConverterVariant::ThreeComponent;
  ArrangeMode mode = ArrangeMode::Gps;
  // Captions of the X and Y columns (the value captions follow from the variant); the texts
  // are valid only during Begin.
  std::string_view xCaption;
  std::string_view yCaption;
  std::size_t capacity = 0;  // the most readings that can follow
  // Encoder arrangements: the frame of the log, valid only during Begin. Null for GPS, and
  // for a log whose frame cannot be formed (no reading follows then).
  const EncoderFrame* encoderFrame = nullptr;
};

class PlacementConsumer {
 public:
  virtual ~PlacementConsumer() = default;
  virtual void Begin(const PlacementStart& start) = 0;
  virtual void Place(const PlacedReading& reading) = 0;
  virtual void Finish(const ArrangeOutcome& outcome) = 0;
  // A reading the run leaves out of every table (an unrepaired one, with --skip-unrepaired),
  // handed over with its place so that a map can still show where it was. Between Begin and
  // Finish, in order with the placed ones; tables and files ignore it.
  virtual void LeftOut(const PlacedReading& reading) { (void)reading; }
};

}  // namespace zelvane
