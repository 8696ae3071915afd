// UTM zones of positions and of survey extents: the six-degree grid with its western edges,
// the wide zone over south-west Norway, the Svalbard zones, hemispheres, wrapping longitudes,
// and the note for a survey that reaches into a neighbouring zone.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "geo/CrsError.h"
#include "geo/UtmZone.h"

namespace zelvane {
namespace {

// Checks how a position or a survey's extent gets its UTM zone. UtmZoneAt places a single
// position, with the exceptions round Norway and Svalbard, and yields a zone with a name and an
// EPSG code. LonLatExtent::Centre finds the middle of an extent, and ChooseUtmZone takes the zone
// of that middle for the whole survey, adding a note when the extent reaches into other zones.
// Positions and centres outside 80 S to 84 N are refused with CrsError.
struct ZoneCase {
  double lon;
  double lat;
  const char* zone;  // expected name
  int epsg;
};

// An ordinary zone number is the whole part of (longitude + 180) / 6, plus 1: 9 E gives 31.5, so
// zone 32. Many rows come in pairs a millionth of a degree apart, to pin which side owns an edge.
// Edits to the exceptions must keep these pairs: at 60 N, 3 E belongs to zone 32 and 2.999999 E to
// zone 31.
TEST(UtmZoneAt, FollowsTheStandardZoneTable) {
  const ZoneCase cases[] = {
      // Ordinary six-degree zones; each holds its western edge.
      {9, 45, "32N", 32632},
      {0, 10, "31N", 32631},
      {-0.000001, 10, "30N", 32630},
      {5.999999, 10, "31N", 32631},
      {6, 10, "32N", 32632},
      {59.999999, 10, "40N", 32640},
      {60, 10, "41N", 32641},
      {-60, 10, "21N", 32621},
      {-60.000001, 10, "20N", 32620},
      // The first and the last zone, and longitudes that wrap.
      {-180, 10, "1N", 32601},
      {-174.000001, 10, "1N", 32601},
      {-174, 10, "2N", 32602},
      {173.999999, 10, "59N", 32659},
      {174, 10, "60N", 32660},
      {179.999999, 10, "60N", 32660},
      {180, 10, "1N", 32601},  // 180 E is 180 W
      {181, 10, "1N", 32601},
      {-181, 10, "60N", 32660},
      {369, 10, "32N", 32632},
      // Hemispheres: the equator (also -0) counts as north.
      {9, 0, "32N", 32632},
      {9, -0.0, "32N", 32632},
      {9, -0.000001, "32S", 32732},
      {9, -45, "32S", 32732},
      {-43.2, -22.9, "23S", 32723},
      {147.3, -42.9, "55S", 32755},
      {179.5, -10, "60S", 32760},
      {-180, -10, "1S", 32701},
      {-70, -80, "19S", 32719},  // southern limit of UTM
      // Zone 32V reaches west to 3 E between 56 N and 64 N.
      {5, 60, "32N", 32632},
      {3, 56, "32N", 32632},
      {2.999999, 60, "31N", 32631},
      {3, 55.999999, "31N", 32631},
      {11.999999, 63.999999, "32N", 32632},
      {5, 64, "31N", 32631},
      {12, 60, "33N", 32633},
      {5, -60, "31S", 32731},  // no such widening in the south
      // Band X (72 N to 84 N) from 0 to 42 E: zones 31X, 33X, 35X and 37X.
      {7, 71.999999, "32N", 32632},
      {7, 72, "31N", 32631},
      {0, 80, "31N", 32631},
      {8.999999, 80, "31N", 32631},
      {9, 80, "33N", 32633},
      {20.999999, 80, "33N", 32633},
      {21, 80, "35N", 32635},
      {32.999999, 80, "35N", 32635},
      {33, 80, "37N", 32637},
      {41.999999, 84, "37N", 32637},  // northern limit of UTM
      {42, 80, "38N", 32638},
      {-0.000001, 80, "30N", 32630},
  };
  for (const ZoneCase& c : cases) {
    // std::to_string prints six decimals, just enough to tell 5.999999 from 6 in a failure report.
    SCOPED_TRACE("lon " + std::to_string(c.lon) + " lat " + std::to_string(c.lat));
    const UtmZone zone = UtmZoneAt(LonLat{c.lon, c.lat});
    // N and S in the name mean the hemisphere, not a latitude band: a point in 32V is named 32N.
    // The code follows it, 32600 plus the number in the north and 32700 plus the number in the
    // south.
    EXPECT_EQ(zone.Name(), c.zone);
    EXPECT_EQ(zone.Epsg(), c.epsg);
  }
}

// A latitude out of range gets advice to name a polar CRS, while a value that is not finite gets a
// plain message without it. The limits themselves, 84 N and 80 S, still count as inside, as the
// zone table shows.
TEST(UtmZoneAt, RefusesPositionsOutsideUtm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double lon;
    double lat;
    const char* message;
  } cases[] = {
      {9, 84.000001,
       "latitude 84.000001 lies outside UTM (80 S to 84 N): name a polar CRS with --crs EPSG:N"},
      {9, -80.5,
       "latitude -80.5 lies outside UTM (80 S to 84 N): name a polar CRS with --crs EPSG:N"},
      {9, 90, "latitude 90 lies outside UTM (80 S to 84 N): name a polar CRS with --crs EPSG:N"},
      {nan, 45, "no UTM zone for longitude nan, latitude 45"},
      {9, nan, "no UTM zone for longitude 9, latitude nan"},
      {inf, 45, "no UTM zone for longitude inf, latitude 45"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      UtmZoneAt(LonLat{c.lon, c.lat});
      ADD_FAILURE() << "no error";
    } catch (const CrsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(LonLatExtent, CentreIsTheMiddleAlsoOverTheAntimeridian) {
  const struct {
    LonLatExtent extent;
    double lon;
    double lat;
  } cases[] = {
      {{8.5, 9.5, 45, 46}, 9, 45.5}, {{-10, -8, -20, -10}, -9, -15},
      {{179, -179, 0, 2}, -180, 1},  // over the antimeridian
      {{178, -176, 0, 2}, -179, 1},  {{170, 178, 0, 2}, 174, 1},
      {{5, 5, 60, 60}, 5, 60},  // a single point
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("west " + std::to_string(c.extent.westLon) + " east " +
                 std::to_string(c.extent.eastLon));
    // West greater than east means the extent crosses the antimeridian: 178 to -176 is read as 178
    // to 184, whose middle 181 is given as -179. A middle of exactly 180 comes back as -180.
    const LonLat centre = c.extent.Centre();
    EXPECT_DOUBLE_EQ(centre.lon, c.lon);
    EXPECT_DOUBLE_EQ(centre.lat, c.lat);
  }
}

// The zone comes from the middle, not from the larger share or the first corner: 5.8 to 6.1 has
// its middle at 5.95 and gets zone 31, and 0 to 13 has it at 6.5 and gets zone 32.
TEST(ChooseUtmZone, TakesTheCentreZoneAndNotesNeighbours) {
  const struct {
    const char* label;
    LonLatExtent extent;
    int epsg;
    // Zones are listed by number, not from west to east, so 1N stands before 60N over the
    // antimeridian, and 32S before 32N. The extent that ends at 84.03 N has its middle at 83.99,
    // so it is accepted, and the strip beyond UTM adds no note.
    const char* note;
  } cases[] = {
      {"inside one zone", {8.5, 8.7, 45, 45.1}, 32632, ""},
      {"touching the west edge from inside", {6, 6.2, 45, 45.1}, 32632, ""},
      {"centre on the edge",
       {5.9, 6.1, 45, 45.1},
       32632,
       "the survey spans UTM zones 31N and 32N; all of it is projected in zone 32N (EPSG:32632)"},
      {"centre west of the edge",
       {5.8, 6.1, 45, 45.1},
       32631,
       "the survey spans UTM zones 31N and 32N; all of it is projected in zone 31N (EPSG:32631)"},
      {"three zones",
       {0, 13, 45, 46},
       32632,
       "the survey spans UTM zones 31N, 32N and 33N; all of it is projected in zone 32N "
       "(EPSG:32632)"},
      {"over the equator",
       {9, 9.1, -0.05, 0.1},
       32632,
       "the survey spans UTM zones 32S and 32N; all of it is projected in zone 32N (EPSG:32632)"},
      {"over the antimeridian",
       {179.95, -179.99, 10, 10.1},
       32660,
       "the survey spans UTM zones 1N and 60N; all of it is projected in zone 60N (EPSG:32660)"},
      {"into the wide zone 32V by latitude",
       {5, 5.1, 55.95, 56.05},
       32632,
       "the survey spans UTM zones 31N and 32N; all of it is projected in zone 32N (EPSG:32632)"},
      {"from 33X into 35X",
       {20.9, 21.05, 78, 78.1},
       32633,
       "the survey spans UTM zones 33N and 35N; all of it is projected in zone 33N (EPSG:32633)"},
      {"grazing 84 N", {15, 15.1, 83.95, 84.03}, 32633, ""},
      {"south", {-43.3, -43.1, -23, -22.8}, 32723, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const UtmZoneChoice choice = ChooseUtmZone(c.extent);
    EXPECT_EQ(choice.zone.Epsg(), c.epsg);
    EXPECT_EQ(choice.note, c.note);
  }
}

TEST(ChooseUtmZone, RefusesAnExtentCentredOutsideUtm) {
  // The southern edge at 84 N is still within UTM, but the middle at 84.1 is not, and the middle
  // decides.
  EXPECT_THROW(ChooseUtmZone(LonLatExtent{15, 15.1, 84, 84.2}), CrsError);
  EXPECT_THROW(ChooseUtmZone(LonLatExtent{15, 15.1, -81, -80.5}), CrsError);
}

}  // namespace
}  // namespace zelvane
