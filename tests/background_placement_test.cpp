// BackgroundPlacement: the consumer behind it gets the same calls in the same order, its
// readings on another thread, and a failure there comes back to the arrangement once.

#include "mapping/BackgroundPlacement.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RecordingConsumer.h"

namespace zelvane {
namespace {

using testing::RecordingConsumer;

PlacedReading ReadingNumber(int i) {
  PlacedReading reading;
  reading.mode = ArrangeMode::Gps;
  reading.row = 3 + i / 12;
  reading.sensor = i % 12;
  reading.longitude = 30 + i * 1e-6;
  reading.latitude = 50 - i * 1e-6;
  reading.componentCount = 3;
  reading.values = {i, -i, 7 * i};
  return reading;
}

// Records like RecordingConsumer, and which thread placed the readings; throws on the reading
// whose row is `failRow`.
class ThreadRecordingConsumer : public RecordingConsumer {
 public:
  void Place(const PlacedReading& reading) override {
    placingThreads.push_back(std::this_thread::get_id());
    if (reading.row == failRow) throw std::runtime_error("no room for row " + std::to_string(failRow));
    RecordingConsumer::Place(reading);
  }
  int failRow = -1;
  std::vector<std::thread::id> placingThreads;
};

// One arrangement of `count` readings starting at `first`.
void Arrange(PlacementConsumer& consumer, int first, int count) {
  PlacementStart start;
  start.mode = ArrangeMode::Gps;
  start.xCaption = "X";
  start.yCaption = "Y";
  start.capacity = static_cast<std::size_t>(count);
  consumer.Begin(start);
  for (int i = first; i < first + count; ++i) consumer.Place(ReadingNumber(i));
  consumer.Finish(ArrangeOutcome{static_cast<std::size_t>(count), std::nullopt});
}

TEST(BackgroundPlacement, PassesEveryCallOnInOrder) {
  // Less than a batch, exactly one, and batches with a part left over.
  for (int count : {0, 1, 8192, 8193, 3 * 8192 + 17, 70000}) {
    SCOPED_TRACE(count);
    RecordingConsumer direct;
    ThreadRecordingConsumer behind;
    {
      BackgroundPlacement background(behind);
      Arrange(direct, 0, count);
      Arrange(background, 0, count);
      testing::ExpectSameCalls(direct, behind);
      Arrange(direct, count, 5);  // a second log after the first
      Arrange(background, count, 5);
      testing::ExpectSameCalls(direct, behind);
    }
    for (std::thread::id id : behind.placingThreads) ASSERT_NE(id, std::this_thread::get_id());
  }
}

TEST(BackgroundPlacement, DrainPassesOnAPartBatch) {
  RecordingConsumer behind;
  BackgroundPlacement background(behind);
  PlacementStart start;
  background.Begin(start);
  for (int i = 0; i < 10; ++i) background.Place(ReadingNumber(i));
  background.Drain();
  ASSERT_EQ(behind.readings.size(), 10u);
  EXPECT_EQ(behind.readings[9].values, (std::array<std::int32_t, 3>{9, -9, 63}));
}

TEST(BackgroundPlacement, AFailureBehindReachesTheArrangementOnce) {
  ThreadRecordingConsumer behind;
  behind.failRow = 3 + 20000 / 12;  // in the third batch
  BackgroundPlacement background(behind);
  int failures = 0;
  try {
    Arrange(background, 0, 50000);
  } catch (const std::runtime_error& e) {
    ++failures;
    EXPECT_EQ(std::string(e.what()), "no room for row " + std::to_string(behind.failRow));
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(behind.finishes, 0);  // the arrangement left at the failure
  // Nothing after the failing reading is passed on...
  ASSERT_FALSE(behind.readings.empty());
  EXPECT_LT(behind.readings.back().row, behind.failRow);
  EXPECT_NO_THROW(background.Drain());  // ...and the failure is told once.

  // The next log is passed on whole.
  behind.failRow = -1;
  const std::size_t before = behind.readings.size();
  Arrange(background, 0, 100);
  EXPECT_EQ(behind.finishes, 1);
  ASSERT_EQ(behind.readings.size(), before + 100);
  EXPECT_EQ(behind.readings.back().values, (std::array<std::int32_t, 3>{99, -99, 693}));
}

}  // namespace
}  // namespace zelvane
