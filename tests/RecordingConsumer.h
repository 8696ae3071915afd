/*
 * Copies each placement call into public fields and compares two such recordings. Begin and Finish
 * count their calls and keep only the latest arguments, while Place appends, so the readings of
 * several logs run on in one list. How the three kinds of call interleaved is not recorded.
 */
#pragma once
// A consumer of placed readings that keeps everything it is given, for the suites that check
// what the arrangements hand over.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "positioning/PlacementConsumer.h"

namespace zelvane::testing {

// One tuple lets a single == compare a whole reading. The match is exact, without tolerance, and a
// NaN in a floating-point field makes even identical readings differ.
inline auto Fields(const PlacedReading& r) {
  return std::make_tuple(r.mode, r.row, r.sensor, r.longitude, r.latitude, r.mapLongitude,
                         r.mapLatitude, r.encoderCount, r.componentCount, r.values, r.quality);
}

class RecordingConsumer : public PlacementConsumer {
 public:
  struct Start {
    ConverterVariant variant;
    ArrangeMode mode;
    std::string xCaption, yCaption;
    std::size_t capacity;
    std::optional<EncoderFrame> frame;
  };

  void Begin(const PlacementStart& start) override {
    ++begins;
    // The frame is copied out of the pointer, so the recording does not depend on the caller's
    // frame once Begin has returned.
    std::optional<EncoderFrame> frame;
    if (start.encoderFrame) frame = *start.encoderFrame;
    this->start =
        Start{start.variant,  start.mode, std::string(start.xCaption), std::string(start.yCaption),
              start.capacity, frame};
  }
  void Place(const PlacedReading& reading) override { readings.push_back(reading); }
  void Finish(const ArrangeOutcome& outcome) override {
    ++finishes;
    finished = outcome;
  }

  int begins = 0;
  int finishes = 0;
  std::optional<Start> start;
  std::vector<PlacedReading> readings;
  std::optional<ArrangeOutcome> finished;
};

// Both consumers saw the same calls with the same contents.
inline void ExpectSameCalls(const RecordingConsumer& a, const RecordingConsumer& b) {
  EXPECT_EQ(a.begins, b.begins);
  EXPECT_EQ(a.finishes, b.finishes);
  // A failed ASSERT returns from this helper only, and the calling test runs on. Here it also
  // keeps b.start from being dereferenced while empty.
  ASSERT_EQ(a.start.has_value(), b.start.has_value());
  if (a.start) {
    EXPECT_EQ(a.start->variant, b.start->variant);
    EXPECT_EQ(a.start->mode, b.start->mode);
    EXPECT_EQ(a.start->xCaption, b.start->xCaption);
    EXPECT_EQ(a.start->yCaption, b.start->yCaption);
    EXPECT_EQ(a.start->capacity, b.start->capacity);
    ASSERT_EQ(a.start->frame.has_value(), b.start->frame.has_value());
    if (a.start->frame) {
      EXPECT_EQ(a.start->frame->xText, b.start->frame->xText);
      EXPECT_EQ(a.start->frame->yOffset, b.start->frame->yOffset);
      EXPECT_EQ(a.start->frame->scale, b.start->frame->scale);
    }
  }
  // Equal sizes are required before the loop indexes both lists: with 5 readings against 3, it
  // would otherwise read past the end of b at index 3.
  ASSERT_EQ(a.readings.size(), b.readings.size());
  for (std::size_t i = 0; i < a.readings.size(); ++i)
    EXPECT_TRUE(Fields(a.readings[i]) == Fields(b.readings[i])) << "reading " << i;
  ASSERT_EQ(a.finished.has_value(), b.finished.has_value());
  if (a.finished) {
    EXPECT_EQ(a.finished->placed, b.finished->placed);
    ASSERT_EQ(a.finished->stop.has_value(), b.finished->stop.has_value());
    if (a.finished->stop) {
      EXPECT_EQ(a.finished->stop->row, b.finished->stop->row);
      EXPECT_EQ(a.finished->stop->column, b.finished->stop->column);
      EXPECT_EQ(a.finished->stop->cellText, b.finished->stop->cellText);
      EXPECT_EQ(a.finished->stop->message, b.finished->stop->message);
    }
  }
}

}  // namespace zelvane::testing
