// The details kept beside the point tables give back every reading as the arrangement handed it
// over, whichever reading first carries a flag, a count between samples or a map position apart
// from its table position: the first one included.

#include <gtest/gtest.h>

#include <vector>

#include "RecordingConsumer.h"
#include "output/PointTable.h"
#include "positioning/PlacementTee.h"
#include "shell/window/PlacementDetails.h"

namespace zelvane {
namespace {

// Builds six synthetic readings per case, alters the marked ones, and sends them through a
// PlacementTee into a PointTableSet and a PlacementDetails, in the order Begin, Place for each
// reading, Finish. Replay then takes the filled tables and hands the readings to a recorder, where
// they are compared one by one with those placed. The mode decides whether a reading carries
// positions or an encoder count.
PlacedReading Reading(ArrangeMode mode, int i) {
  PlacedReading r;
  r.mode = mode;
  r.row = 3 + i / 2;
  r.sensor = i % 2;
  r.componentCount = 3;
  r.values = {i, -i, 48000 + i};
  if (mode == ArrangeMode::Gps) {
    r.longitude = r.mapLongitude = 37.2 + 1e-6 * i;
    r.latitude = r.mapLatitude = 55.5 + 1e-6 * i;
  } else {
    r.encoderCount = 100 * i;
  }
  return r;
}

TEST(PlacementDetails, ReplayGivesBackEveryReadingAsPlaced) {
  const struct {
    const char* label;
    ArrangeMode mode;
    // Zero-based: {2, 5} marks the third and sixth readings, so two plain ones are placed before
    // the detail first appears.
    std::vector<int> marked;  // readings that carry the detail
    void (*mark)(PlacedReading&);
  } cases[] = {
      {"a flag on the first reading",
       ArrangeMode::Gps,
       {0, 3},
       [](PlacedReading& r) { r.quality = kFixInterpolated; }},
      {"a flag from the third reading",
       ArrangeMode::Gps,
       {2, 5},
       [](PlacedReading& r) { r.quality = kSpikeReplaced | kReadingRepaired; }},
      {"a count between samples on the first reading",
       ArrangeMode::Enc,
       {0, 1},
       [](PlacedReading& r) { r.interpolatedCount = Extended{12.5L}; }},
      {"a map position apart on the first reading",
       ArrangeMode::Gps,
       {0, 1, 2, 3, 4, 5},
       [](PlacedReading& r) { r.mapLongitude += 1e-5, r.mapLatitude -= 2e-5; }},
      {"a map position apart from the second reading",
       ArrangeMode::Gps,
       {1, 4},
       [](PlacedReading& r) { r.mapLongitude -= 3e-5; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<PlacedReading> given;
    for (int i = 0; i < 6; ++i) given.push_back(Reading(c.mode, i));
    // Marking comes before placement, so `given` serves as both the input and the expected result.
    for (const int i : c.marked) c.mark(given[static_cast<std::size_t>(i)]);

    PointTableSet tables(ConverterVariant::ThreeComponent, c.mode);
    PlacementDetails details;
    PlacementTee arrangement{&tables, &details};
    PlacementStart start;
    start.mode = c.mode;
    start.capacity = given.size();
    const EncoderFrame frame{};
    // The start takes a pointer, so `frame` is a local of the loop body and lives until the replay
    // is checked.
    if (c.mode == ArrangeMode::Enc) start.encoderFrame = &frame;
    arrangement.Begin(start);
    for (const PlacedReading& r : given) arrangement.Place(r);
    arrangement.Finish(ArrangeOutcome{});

    testing::RecordingConsumer replayed;
    details.Replay(tables, replayed);
    // A fatal check, because the loop below indexes `replayed.readings` by the size of `given`.
    ASSERT_EQ(replayed.readings.size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
      SCOPED_TRACE("reading " + std::to_string(i));
      EXPECT_EQ(testing::Fields(replayed.readings[i]), testing::Fields(given[i]));
      // Compared for unmarked readings too, which must come back with the value they started with.
      EXPECT_EQ(replayed.readings[i].interpolatedCount, given[i].interpolatedCount);
    }
  }
}

}  // namespace
}  // namespace zelvane
