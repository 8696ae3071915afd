// Sensor geolocation on its own: the heading of travel, the worked placements, the failures
// that stop a placement, and the per-log placement that keeps its shifts per heading giving
// the bits of the placement from scratch.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "positioning/SensorGeolocation.h"
#include "survey/ConversionFailure.h"
#include "survey/NumberFormat.h"

namespace zelvane {
namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

// The latitude sign mirrors the heading: the same step up in latitude gives -pi/2 with sign 1 and
// pi/2 with sign -1. Due west lies on the cut between -pi and pi, so with no change of latitude
// the sign alone decides which of the two is expected.
TEST(HeadingOfTravel, FromOnePositionToTheNext) {
  const struct {
    const char* label;
    int latitudeSign;
    double lat0, lon0, lat1, lon1;
    double heading;
  } cases[] = {
      {"due east", 1, 55, 37, 55, 37.00001, 0},
      {"due north", 1, 55, 37, 55.00001, 37, -kHalfPi},
      {"due north, southern latitudes", -1, 55, 37, 55.00001, 37, kHalfPi},
      {"due west", 1, 55, 37, 55, 36.99999, -kPi},
      {"due west, southern latitudes", -1, 55, 37, 55, 36.99999, kPi},
      {"standing still", 1, 55, 37, 55, 37, 0},
      {"standing still, southern latitudes", -1, 55, 37, 55, 37, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the rows that expect 0 accept a zero of either
    // sign.
    EXPECT_EQ(HeadingOfTravel(c.latitudeSign, c.lat0, c.lon0, c.lat1, c.lon1, 3), c.heading);
  }
}

// Latitude and longitude go in as magnitudes and the signs show in the shifted result: one metre
// across at heading 0 takes 55 to 54.99998588, and with latitude sign -1 the same shift gives
// -54.99998588. At heading -pi/2 that offset moves the longitude instead, from 37 to 36.99996977.
TEST(GeolocateSensor, WorkedPlacements) {
  const struct {
    const char* label;
    SensorOffset offset;
    double heading;
    int latitudeSign, longitudeSign;
    const char* x;
    const char* y;
  } cases[] = {
      {"at the centre", {0, 0}, 0, 1, 1, "37.00000000", "55.00000000"},
      {"one metre along the track", {0, 1}, 0, 1, 1, "36.99996977", "55.00000000"},
      {"one metre across the track", {1, 0}, 0, 1, 1, "37.00000000", "54.99998588"},
      {"one metre each way", {1, 1}, 0, 1, 1, "36.99996977", "54.99998588"},
      {"across the track, heading north", {1, 0}, -kHalfPi, 1, 1, "36.99996977", "55.00000000"},
      {"southern latitudes", {1, 0}, 0, -1, 1, "37.00000000", "-54.99998588"},
      {"southern latitudes, heading north", {1, 0}, kHalfPi, -1, 1, "37.00003023", "-55.00000000"},
      {"western longitudes", {0, 1}, 0, 1, -1, "-36.99996977", "55.00000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const GeoPosition at =
        GeolocateSensor(c.offset, c.heading, 55, 37, c.latitudeSign, c.longitudeSign, 3);
    // Comparing the formatted text pins eight decimals and leaves smaller differences out.
    EXPECT_EQ(FormatCoordinate(at.longitude), c.x);
    EXPECT_EQ(FormatCoordinate(at.latitude), c.y);
  }
}

// The first case sits just past its limit: half of 180.5 is 90.25. Each failure must carry the row
// passed in, 17, and kNowhere as its column.
TEST(GeolocateSensor, NonFiniteResultsStopAtTheirRow) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* label;
    SensorOffset offset;
    double latitude, longitude;
  } cases[] = {
      {"half the latitude beyond 90 degrees", {0, 0}, 180.5, 37},
      {"an offset of thousands of kilometres", {9000000, 0}, 55, 37},
      {"an infinite longitude", {0, 0}, 55, inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      GeolocateSensor(c.offset, 0.5, c.latitude, c.longitude, 1, 1, 17);
      ADD_FAILURE() << "placed";
    } catch (const InvalidOperation& e) {
      EXPECT_EQ(e.Row(), 17);
      EXPECT_EQ(e.Column(), PlacementFailure::kNowhere);
    }
  }
  try {
    // Both latitudes are finite, but 1e308 - (-1e308) is 2e308, above the largest double of about
    // 1.8e308, so the difference overflows to infinity.
    HeadingOfTravel(1, -1e308, 37, 1e308, 37, 9);
    ADD_FAILURE() << "an infinite difference gave a heading";
  } catch (const InvalidOperation& e) {
    EXPECT_EQ(e.Row(), 9);
  }
}

// The per-log placement keeps the shifts of the last heading: a stale shift after a change
// of heading, or a shift of another sensor, shows as different bits.
TEST(SensorGeolocation, GivesThePlacementFromScratchBitForBit) {
  LogHeader header;
  const double offsets[kSensorCount][2] = {{0, 0},    {0.3, -1.2}, {-2.5, 0.7}, {1, 1},
                                           {-0.1, 0}, {0, -0.35},  {4.2, 2.1},  {-3.3, -0.8},
                                           {0.05, 9}, {-0.0, 0.5}, {12, -12},   {3.3, 0.8}};
  for (int k = 0; k < kSensorCount; ++k) header.Offsets[k] = {offsets[k][0], offsets[k][1]};
  // Samples in order: repeated headings keep the shifts, changed ones renew them.
  const struct {
    // The samples at latitude 89.9 go from heading -0.0 to 0, which compare equal with == though
    // their bits differ, so shifts kept across that step must still give the bits of a fresh
    // placement.
    double latitude, longitude, heading;
  } samples[] = {
      {55.5, 37.2, 0},      {55.51, 37.21, 0},    {55.52, 37.2, 1.234}, {55.52, 37.2, 1.234},
      {0, 0, -kHalfPi},     {89.9, 179.9, -0.0},  {89.9, 179.9, 0},     {12.3456, 0.5, kPi},
      {12.3456, 0.5, -kPi}, {33.3, 151.2, -2.75}, {33.3, 151.2, 0.001}, {33.3, 151.2, 0.001},
  };
  for (int latitudeSign : {1, -1}) {
    for (int longitudeSign : {1, -1}) {
      SCOPED_TRACE(::testing::Message() << "signs " << latitudeSign << ", " << longitudeSign);
      header.LatitudeSign = static_cast<std::int8_t>(latitudeSign);
      header.LongitudeSign = static_cast<std::int8_t>(longitudeSign);
      // Built anew for each pair of signs, after the header has them, so no shifts carry over from
      // the previous pair.
      SensorGeolocation geolocation(header);
      int row = 3;
      for (const auto& s : samples) {
        // Must come before the Place calls of its row: Place takes only the sensor number, so
        // position, heading and row come from here.
        geolocation.SetSample(row, s.latitude, s.longitude, s.heading);
        for (int k = 0; k < kSensorCount; ++k) {
          const GeoPosition kept = geolocation.Place(k);
          const GeoPosition fresh = GeolocateSensor(header.Offsets[k], s.heading, s.latitude,
                                                    s.longitude, latitudeSign, longitudeSign, row);
          // Comparing the bits tells -0.0 from 0.0, which a comparison of doubles would let pass.
          EXPECT_EQ(std::bit_cast<std::uint64_t>(kept.longitude),
                    std::bit_cast<std::uint64_t>(fresh.longitude))
              << "row " << row << ", sensor " << k;
          EXPECT_EQ(std::bit_cast<std::uint64_t>(kept.latitude),
                    std::bit_cast<std::uint64_t>(fresh.latitude))
              << "row " << row << ", sensor " << k;
        }
        ++row;
      }
    }
  }
}

}  // namespace
}  // namespace zelvane
