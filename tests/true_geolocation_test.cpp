// Metre-true placement checked against PROJ's geodesics on WGS 84: the azimuth of short track
// steps, each sensor's place from the antenna and the heading, the heading smoothed along
// straight and curved tracks, and the arrangement handing tables and maps their positions.

#include <gtest/gtest.h>

#include <geodesic.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "LogText.h"
#include "RecordingConsumer.h"
#include "positioning/Arrange.h"
#include "positioning/TrueGeolocation.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

struct Wgs84 {
  geod_geodesic g;
  Wgs84() { geod_init(&g, 6378137.0, 1 / 298.257223563); }
  // Destination of `metres` along `azimuthDeg` from (lat, lon).
  void Direct(double lat, double lon, double azimuthDeg, double metres, double& outLat,
              double& outLon) const {
    geod_direct(&g, lat, lon, azimuthDeg, metres, &outLat, &outLon, nullptr);
  }
  double Distance(double lat0, double lon0, double lat1, double lon1) const {
    double s = 0;
    geod_inverse(&g, lat0, lon0, lat1, lon1, &s, nullptr, nullptr);
    return s;
  }
  // Azimuth (degrees) of the geodesic at its middle.
  double MidAzimuth(double lat0, double lon0, double lat1, double lon1) const {
    double s = 0, a1 = 0;
    geod_inverse(&g, lat0, lon0, lat1, lon1, &s, &a1, nullptr);
    double midLat, midLon, midAz;
    geod_direct(&g, lat0, lon0, a1, s / 2, &midLat, &midLon, &midAz);
    return midAz;
  }
};

double AngleBetween(double a, double b) {
  double d = std::fmod(a - b, 2 * kPi);
  if (d > kPi) d -= 2 * kPi;
  if (d < -kPi) d += 2 * kPi;
  return std::fabs(d);
}

const double kLatitudes[] = {0, 35, -35, 55, -55, 70, -70};
const double kHeadingsDeg[] = {0, 45, 90, 180, 270, 300};

TEST(TrackAzimuth, ShortStepsFollowTheGeodesic) {
  const Wgs84 wgs;
  for (const double lat : kLatitudes)
    for (const double az : kHeadingsDeg)
      for (const double lon : {37.2, -122.4, 179.99999}) {
        SCOPED_TRACE("latitude " + std::to_string(lat) + ", azimuth " + std::to_string(az) +
                     ", longitude " + std::to_string(lon));
        double lat1, lon1;
        wgs.Direct(lat, lon, az, 2.0, lat1, lon1);
        EXPECT_LT(AngleBetween(TrackAzimuth(lat, lon, lat1, lon1),
                               wgs.MidAzimuth(lat, lon, lat1, lon1) * kDeg),
                  1e-6);
        EXPECT_NEAR(TrackDistance(lat, lon, lat1, lon1), 2.0, 1e-6);
      }
  EXPECT_EQ(TrackAzimuth(55, 37, 55, 37), 0);
}

LogHeader HeaderWithOffset(double x, double y) {
  LogHeader header;
  for (auto& o : header.Offsets) o = SensorOffset{x, y};
  return header;
}

TEST(TrueSensorPlacement, EachSensorWhereTheGeodesicPutsIt) {
  const Wgs84 wgs;
  const struct {
    double x, y;  // metres right of travel, behind the antenna
  } offsets[] = {{0, 0}, {1, 1}, {3.6, 0.8}, {-2.5, 0.3}, {0, -1.2}, {20, 0}, {0, 20}, {14, 14}};
  for (const double lat : kLatitudes)
    for (const double headingDeg : kHeadingsDeg)
      for (const auto& o : offsets) {
        SCOPED_TRACE("latitude " + std::to_string(lat) + ", heading " + std::to_string(headingDeg) +
                     ", offset " + std::to_string(o.x) + " right " + std::to_string(o.y) +
                     " behind");
        TrueSensorPlacement placement(HeaderWithOffset(o.x, o.y));
        const double lon = 37.21208;
        placement.SetSample(lat, lon, headingDeg * kDeg);
        const GeoPosition placed = placement.Place(0);
        // The sensor's bearing from the antenna: x to the right, y behind.
        const double bearing = headingDeg + std::atan2(o.x, -o.y) / kDeg;
        double lat1 = lat, lon1 = lon;
        if (o.x != 0 || o.y != 0) wgs.Direct(lat, lon, bearing, std::hypot(o.x, o.y), lat1, lon1);
        EXPECT_LT(wgs.Distance(placed.latitude, placed.longitude, lat1, lon1), 0.0005);
      }
}

TEST(TrueSensorPlacement, AcrossTheAntimeridianTheLongitudeStaysInRange) {
  const Wgs84 wgs;
  for (const auto& [lon, headingDeg, right] :
       {std::tuple{179.99999, 0.0, 2.0}, std::tuple{-179.99999, 0.0, -2.0},
        std::tuple{179.999995, 90.0, 0.0}}) {
    SCOPED_TRACE(std::to_string(lon) + " heading " + std::to_string(headingDeg));
    TrueSensorPlacement placement(HeaderWithOffset(right, headingDeg == 90.0 ? -3.0 : 0.0));
    placement.SetSample(10, lon, headingDeg * kDeg);
    const GeoPosition placed = placement.Place(0);
    EXPECT_GE(placed.longitude, -180);
    EXPECT_LE(placed.longitude, 180);
    EXPECT_LT(std::fabs(placed.longitude), 180);
    const double bearing = headingDeg + std::atan2(right, headingDeg == 90.0 ? 3.0 : 0.0) / kDeg;
    double lat1, lon1;
    wgs.Direct(10, lon, bearing, std::hypot(right, headingDeg == 90.0 ? 3.0 : 0.0), lat1, lon1);
    EXPECT_LT(wgs.Distance(placed.latitude, placed.longitude, lat1, lon1), 0.0005);
  }
}

TEST(TrueSensorPlacement, RightOfTravelAndBehindOnTheEquator) {
  // Heading north at latitude 0, one metre right and one behind: a metre east and a metre
  // south (the specified placement errs by metres here).
  TrueSensorPlacement placement(HeaderWithOffset(1, 1));
  placement.SetSample(0, 10, 0);
  const GeoPosition p = placement.Place(0);
  EXPECT_NEAR((p.longitude - 10) * kDeg * 6378137.0, 1.0, 1e-6);
  EXPECT_NEAR(p.latitude * kDeg * 6335439.327, -1.0, 1e-6);  // the meridian radius there
}

// A track sampled every `step` metres from (lat, lon), its azimuth turning by `turnDeg` per
// metre (0: a geodesic).
struct Track {
  std::vector<double> lat, lon, azimuthDeg;
};

Track DriveTrack(double lat, double lon, double azimuthDeg, double turnDegPerMetre, double step,
                 int samples) {
  const Wgs84 wgs;
  Track t;
  for (int i = 0; i < samples; ++i) {
    t.lat.push_back(lat);
    t.lon.push_back(lon);
    t.azimuthDeg.push_back(azimuthDeg);
    // Half the turn before the step and half after: the chord of an arc.
    double az2 = 0;
    const double chordAz = azimuthDeg + turnDegPerMetre * step / 2;
    geod_direct(&wgs.g, lat, lon, chordAz, step, &lat, &lon, &az2);
    azimuthDeg = az2 + turnDegPerMetre * step / 2;
  }
  return t;
}

TEST(TrueHeadings, StraightAndGentlyCurvedTracksPlaceSensorsWithinACentimetre) {
  const Wgs84 wgs;
  const struct {
    const char* label;
    double lat, azimuthDeg, turnDegPerMetre, window;
  } cases[] = {
      {"straight north, window 1.5 m", 55.5, 0, 0, 1.5},
      {"straight east, southern latitudes", -35, 90, 0, 1.5},
      {"straight north-west at 70 degrees", 70, 315, 0, 1.5},
      {"straight south, no smoothing", 0, 180, 0, 0},
      {"curved, radius 200 m, window 1.5 m", 55.5, 80, 180 / (kPi * 200), 1.5},
      {"curved the other way, radius 200 m, window 1 m", -35, 260, -180 / (kPi * 200), 1},
      {"curved, radius 200 m, no smoothing", 20, 10, 180 / (kPi * 200), 0},
  };
  const double right = 3.6, behind = 0.8;  // the outermost sensor of the example cart
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Track track = DriveTrack(c.lat, 37.2, c.azimuthDeg, c.turnDegPerMetre, 0.17, 400);
    const std::vector<double> heading = TrueHeadings(track.lat, track.lon, c.window, false);
    TrueSensorPlacement placement(HeaderWithOffset(right, behind));
    double worst = 0;
    for (std::size_t i = 0; i < track.lat.size(); ++i) {
      placement.SetSample(track.lat[i], track.lon[i], heading[i]);
      const GeoPosition placed = placement.Place(0);
      double lat1, lon1;
      wgs.Direct(track.lat[i], track.lon[i],
                 track.azimuthDeg[i] + std::atan2(right, -behind) / kDeg, std::hypot(right, behind),
                 lat1, lon1);
      worst = std::max(worst, wgs.Distance(placed.latitude, placed.longitude, lat1, lon1));
    }
    EXPECT_LT(worst, 0.01);
  }
}

TEST(TrueHeadings, StandstillsEndsAndTheAverage) {
  // North for three samples, a standstill, then east.
  const double d = 1e-5;
  const std::vector<double> lat = {50, 50 + d, 50 + 2 * d, 50 + 2 * d, 50 + 2 * d, 50 + 2 * d};
  const std::vector<double> lon = {8, 8, 8, 8, 8 + d, 8 + 2 * d};
  const std::vector<double> step = TrueHeadings(lat, lon, 0, false);
  ASSERT_EQ(step.size(), 6u);
  EXPECT_NEAR(step[0], 0, 1e-9);
  EXPECT_NEAR(step[1], 0, 1e-9);
  EXPECT_NEAR(step[2], 0, 1e-9) << "standing still keeps the last heading";
  EXPECT_NEAR(step[3], kPi / 2, 1e-9);
  EXPECT_NEAR(step[4], kPi / 2, 1e-9);
  EXPECT_NEAR(step[5], kPi / 2, 1e-9) << "the last row keeps the heading before it";

  // A cart that stands still first takes the first heading it shows.
  const std::vector<double> startLat = {50, 50, 50, 50 - d};
  const std::vector<double> startLon = {8, 8, 8, 8};
  for (const double window : {0.0, 1.5}) {
    SCOPED_TRACE("window " + std::to_string(window));
    for (const double h : TrueHeadings(startLat, startLon, window, false))
      EXPECT_NEAR(AngleBetween(h, kPi), 0, 1e-9);
  }

  // The average: the line from the first to the last sample for every sample.
  for (const double h : TrueHeadings(lat, lon, 1.5, true))
    EXPECT_NEAR(h, TrackAzimuth(lat.front(), lon.front(), lat.back(), lon.back()), 0);

  // No movement at all: north.
  for (const double h : TrueHeadings({1, 1}, {2, 2}, 1.5, false)) EXPECT_EQ(h, 0);
  EXPECT_TRUE(TrueHeadings({}, {}, 1.5, false).empty());
}

// A southern, westward-signed log driven due north, sensor k 0.3 k m right of travel and 0.5 m
// behind the antenna.
struct NorthboundLog {
  NorthboundLog() : table(CellsPerLine(ConverterVariant::ThreeComponent)) {
    const ConverterVariant v = ConverterVariant::ThreeComponent;
    std::vector<std::string> offsets;
    for (int k = 0; k < kSensorCount; ++k) {
      offsets.push_back(std::to_string(30 * k));
      offsets.push_back("50");
    }
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i) {
      // Three ten-thousandths of a minute of latitude (about 0.56 m) a sample.
      const int tenThousandths = 121000 - 3 * i;
      std::string fraction = std::to_string(tenThousandths % 10000);
      fraction.insert(0, 4 - fraction.size(), '0');
      lines.push_back(
          testing::DataLine(v, "33" + std::to_string(tenThousandths / 10000) + "." + fraction,
                            "7001.0000", std::to_string(i * 76), "48000"));
    }
    const std::string text =
        testing::LogText(v, testing::RunValuesLine("1", "2.5", "0", offsets), lines, "\r\n",
                         testing::CaptionLine(v, "Latitude,S", "Longitude,W"));
    EXPECT_EQ(LoadSurveyBytes(text, v, table, header), LoadOutcome::Loaded);
  }
  std::vector<PlacedReading> Placed(GeolocationChoice choice) {
    SurveyTable copy = table;  // the GPS arrangement densifies its table
    ArrangeOptions options;
    options.geolocation.choice = choice;
    testing::RecordingConsumer consumer;
    const ArrangeOutcome outcome =
        ArrangeToGps(copy, header, ConverterVariant::ThreeComponent, options, consumer);
    EXPECT_FALSE(outcome.stop.has_value());
    return consumer.readings;
  }
  SurveyTable table;
  LogHeader header;
};

TEST(GpsPlacementChoice, TablesAndMapsFollowTheirPlacement) {
  NorthboundLog log;
  const std::vector<PlacedReading> legacy = log.Placed(GeolocationChoice::Legacy);
  const std::vector<PlacedReading> byDefault = log.Placed(GeolocationChoice::Default);
  const std::vector<PlacedReading> metreTrue = log.Placed(GeolocationChoice::True);
  ASSERT_GE(legacy.size(), 10u * kSensorCount);
  ASSERT_EQ(legacy.size() % kSensorCount, 0u);
  ASSERT_EQ(byDefault.size(), legacy.size());
  ASSERT_EQ(metreTrue.size(), legacy.size());
  const Wgs84 wgs;
  for (std::size_t i = 0; i < legacy.size(); ++i) {
    SCOPED_TRACE("reading " + std::to_string(i));
    // The specified placement: tables and maps alike.
    EXPECT_EQ(legacy[i].mapLongitude, legacy[i].longitude);
    EXPECT_EQ(legacy[i].mapLatitude, legacy[i].latitude);
    // By default the tables keep it bit for bit and the maps take the metre-true position.
    EXPECT_EQ(byDefault[i].longitude, legacy[i].longitude);
    EXPECT_EQ(byDefault[i].latitude, legacy[i].latitude);
    EXPECT_EQ(byDefault[i].mapLongitude, metreTrue[i].longitude);
    EXPECT_EQ(byDefault[i].mapLatitude, metreTrue[i].latitude);
    EXPECT_EQ(metreTrue[i].mapLongitude, metreTrue[i].longitude);
    EXPECT_EQ(metreTrue[i].mapLatitude, metreTrue[i].latitude);
    // Due north, a sensor 0.3 k m right (east; west longitudes are negative) and 0.5 m behind
    // (south; southern latitudes negative): measured from the antenna's place, which the
    // sensor at no lateral offset gives half a metre ahead of it.
    const PlacedReading& r = metreTrue[i];
    const PlacedReading& first = metreTrue[i - i % kSensorCount];
    double antennaLat, antennaLon;
    wgs.Direct(first.latitude, first.longitude, 0, 0.5, antennaLat, antennaLon);
    double expectedLat, expectedLon;
    const double right = 0.3 * r.sensor;
    wgs.Direct(antennaLat, antennaLon, std::atan2(right, -0.5) / kDeg, std::hypot(right, 0.5),
               expectedLat, expectedLon);
    EXPECT_LT(wgs.Distance(r.latitude, r.longitude, expectedLat, expectedLon), 0.001);
  }
}

}  // namespace
}  // namespace zelvane
