// Exact projection through PROJ: published UTM coordinates, the symmetries of the transverse
// Mercator grid, easting-first order for CRSs that declare northing first, round trips,
// names and WKT, errors, and a PROJ installation without its database.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "TestFiles.h"
#include "geo/CrsError.h"
#include "geo/Projection.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Checks Projection, which is built from an EPSG code, takes longitude and latitude in degrees to
// easting and northing in metres with Forward, and goes back with Inverse. Absolute coordinates
// are pinned first, then symmetries, axis order and round trips, which would not by themselves
// reveal an error common to both directions. The later tests cover names and WKT, CrsError for bad
// codes and points, moving and cloning, and where ProjContext looks for proj.db. The last of these
// changes PROJ_DATA for the whole process for a while, so the order of its steps matters.
std::string Where(int epsg, double lon, double lat) {
  return "EPSG:" + std::to_string(epsg) + " lon " + std::to_string(lon) + " lat " +
         std::to_string(lat);
}

TEST(Projection, MatchesPublishedUtmCoordinates) {
  // On a central meridian the northing is 0.9996 times the WGS 84 meridian arc from the
  // equator (published: 3,320,113.398 m to 30 degrees, 4,984,944.378 m to 45, 6,654,072.819 m
  // to 60); south of the equator it is counted down from 10,000,000 m.
  const struct {
    int epsg;
    double lon;
    double lat;
    double east;   // metres
    // At 30 N, 0.9996 times 3,320,113.398 is 3,318,785.353. At 45 S, 10,000,000 less 4,982,950.400
    // leaves 5,017,049.600.
    double north;  // metres
  } cases[] = {
      {32631, 3, 0, 500000.000, 0.000},
      {32632, 9, 0, 500000.000, 0.000},
      {32731, 3, -0.0, 500000.000, 10000000.000},
      {32632, 9, 30, 500000.000, 3318785.353},
      {32632, 9, 45, 500000.000, 4982950.400},
      {32632, 9, 60, 500000.000, 6651411.190},
      {32732, 9, -45, 500000.000, 5017049.600},
      {32733, 15, -60, 500000.000, 3348588.810},
      {32723, -45, -30, 500000.000, 6681214.647},
      {32660, 177, 45, 500000.000, 4982950.400},
      {32601, -177, 45, 500000.000, 4982950.400},
      {3035, 10, 52, 4321000.000, 3210000.000},   // LAEA Europe: its centre and false origin
      {5041, 0, 90, 2000000.000, 2000000.000},    // UPS North: the pole
      {32761, 0, -90, 2000000.000, 2000000.000},  // UPS South: the pole
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Where(c.epsg, c.lon, c.lat));
    Projection projection(c.epsg);
    const EastNorth p = projection.Forward(LonLat{c.lon, c.lat});
    // Half a millimetre is the rounding of figures given to three decimals, so a tighter bound
    // could fail on the table itself.
    EXPECT_NEAR(p.east, c.east, 0.0005);
    EXPECT_NEAR(p.north, c.north, 0.0005);
  }
}

TEST(Projection, KeepsTheSymmetriesOfTheUtmGrid) {
  // East and west of the central meridian mirror each other; the southern zone mirrors the
  // northern one about 10,000,000 m; the equator has northing 0 (north) all along.
  Projection north(32632);
  // Both zones have their central meridian at 9 E, which lets one offset serve for north and south
  // alike.
  Projection south(32732);
  const double latitudes[] = {0, 0.5, 12, 30, 47.25, 60, 72.5, 80};
  // A zone reaches 3 degrees either side of its central meridian, so 5.5 also tests the grid well
  // outside the zone.
  const double offsets[] = {0.001, 0.5, 1, 3, 5.5};
  for (double lat : latitudes) {
    for (double d : offsets) {
      SCOPED_TRACE("lat " + std::to_string(lat) + " offset " + std::to_string(d));
      const EastNorth east = north.Forward(LonLat{9 + d, lat});
      const EastNorth west = north.Forward(LonLat{9 - d, lat});
      const EastNorth mirrored = south.Forward(LonLat{9 + d, -lat});
      // Without this, a projection that returned 500000 for every point would pass the mirror
      // check that follows.
      EXPECT_GT(east.east, 500000);
      EXPECT_NEAR(east.east - 500000, 500000 - west.east, 1e-6);
      EXPECT_NEAR(east.north, west.north, 1e-6);
      EXPECT_NEAR(mirrored.east, east.east, 1e-6);
      EXPECT_NEAR(mirrored.north, 10000000 - east.north, 1e-6);
      if (lat == 0) {
        EXPECT_NEAR(east.north, 0, 1e-6);
      }
    }
  }
}

TEST(Projection, GivesEastingFirstWhateverTheCrsDeclares) {
  // EPSG:3035 and EPSG:31468 declare northing before easting.
  const struct {
    int epsg;
    double lon;
    double lat;
    // The easting and northing ranges of a row do not overlap, so swapped axes fail. The row for
    // 31468 has wide bounds because its datum is not WGS 84 and the shift between the two moves
    // the point off the round figures.
    double eastMin, eastMax, northMin, northMax;  // metres
  } cases[] = {
      {3035, 10, 52, 4320999.999, 4321000.001, 3209999.999, 3210000.001},
      {31468, 12, 50, 4499000, 4501000, 5539000, 5542000},
      {32632, 9, 45, 499999.999, 500000.001, 4982950.399, 4982950.401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Where(c.epsg, c.lon, c.lat));
    Projection projection(c.epsg);
    const EastNorth p = projection.Forward(LonLat{c.lon, c.lat});
    EXPECT_GE(p.east, c.eastMin);
    EXPECT_LE(p.east, c.eastMax);
    EXPECT_GE(p.north, c.northMin);
    EXPECT_LE(p.north, c.northMax);
    // Inverse has to take easting first as well: if it followed the declared order, the point
    // would not come back.
    const LonLat back = projection.Inverse(p);
    EXPECT_NEAR(back.lon, c.lon, 1e-9);
    EXPECT_NEAR(back.lat, c.lat, 1e-9);
  }
}

TEST(Projection, RoundTripsToANanodegree) {
  const struct {
    int epsg;
    double lon;
    double lat;
  } cases[] = {
      {32632, 9, 45},      {32632, 6.0001, 0.0001}, {32632, 11.9999, 83.9},
      {32632, 3.2, 60.5},  {32633, 9.1, 79.5},      {32637, 41.9, 72.1},
      {32732, 7.5, -33.3}, {32723, -43.21, -22.91}, {32755, 147.33, -42.88},
      {32660, 179.99, 10}, {32601, -179.99, -0.0},  {32719, -70.5, -79.9},
      {5041, 123, 86.5},   {31468, 12.5, 51.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Where(c.epsg, c.lon, c.lat));
    Projection projection(c.epsg);
    // The bound of 1e-9 degrees is about 0.1 mm of latitude on the ground. Several points lie
    // outside the plain six-degree strip of their zone, such as 3.2 E in zone 32, which begins at
    // 6 E.
    const LonLat back = projection.Inverse(projection.Forward(LonLat{c.lon, c.lat}));
    EXPECT_NEAR(back.lon, c.lon, 1e-9);
    EXPECT_NEAR(back.lat, c.lat, 1e-9);
  }
}

TEST(Projection, NamesItsCrsForGisFiles) {
  const struct {
    int epsg;
    const char* name;
    const char* wkt2Start;
    const char* wkt2Id;
    const char* esriStart;
  } cases[] = {
      {32632, "WGS 84 / UTM zone 32N", "PROJCRS[\"WGS 84 / UTM zone 32N\"", "ID[\"EPSG\",32632]",
       "PROJCS[\"WGS_1984_UTM_Zone_32N\""},
      {32723, "WGS 84 / UTM zone 23S", "PROJCRS[\"WGS 84 / UTM zone 23S\"", "ID[\"EPSG\",32723]",
       "PROJCS[\"WGS_1984_UTM_Zone_23S\""},
      {3035, "ETRS89-extended / LAEA Europe", "PROJCRS[\"ETRS89-extended / LAEA Europe\"",
       "ID[\"EPSG\",3035]", "PROJCS[\"ETRS_1989_LAEA\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Projection projection(c.epsg);
    EXPECT_EQ(projection.EpsgCode(), c.epsg);
    EXPECT_EQ(projection.Name(), c.name);
    const std::string wkt2 = projection.Wkt();
    // Searching backwards from position 0 can match at the very start or not at all, so this is a
    // prefix test.
    EXPECT_EQ(wkt2.rfind(c.wkt2Start, 0), 0u) << wkt2;
    EXPECT_NE(wkt2.find(c.wkt2Id), std::string::npos) << wkt2;
    // The WKT must stay on one line.
    EXPECT_EQ(wkt2.find('\n'), std::string::npos);
    const std::string esri = projection.Wkt(WktVersion::Wkt1Esri);
    EXPECT_EQ(esri.rfind(c.esriStart, 0), 0u) << esri;
  }
}

TEST(Projection, RefusesPointsPROJCannotTransformAndGoesOn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One object serves all the cases on purpose, so that a refused point is followed by a good one
  // on the same Projection.
  Projection projection(32632);
  const struct {
    LonLat position;
    const char* messageStart;
  } cases[] = {
      {{9, 95}, "longitude, latitude 9, 95 cannot be projected into WGS 84 / UTM zone 32N"},
      {{99, 0}, "longitude, latitude 99, 0 cannot be projected into WGS 84 / UTM zone 32N"},
      {{nan, 45}, "longitude, latitude nan, 45 cannot be projected into WGS 84 / UTM zone 32N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.messageStart);
    try {
      projection.Forward(c.position);
      ADD_FAILURE() << "no error";
    } catch (const CrsError& e) {
      // The start of the message is pinned and whatever follows it is left free.
      EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << e.what();
    }
    // A refusal must leave no error state behind, or this ordinary point would fail or come out
    // wrong.
    const EastNorth after = projection.Forward(LonLat{9, 45});
    EXPECT_NEAR(after.north, 4982950.400, 0.0005);
  }
  try {
    projection.Inverse(EastNorth{nan, 0});
    ADD_FAILURE() << "no error";
  } catch (const CrsError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "easting, northing nan, 0 cannot be taken back from WGS 84 / UTM zone 32N", 0),
              0u)
        << e.what();
  }
}

TEST(Projection, RefusesWhatIsNotAProjectedCrsInMetres) {
  const struct {
    int epsg;
    const char* message;
  } cases[] = {
      {4326, "EPSG:4326 is not a projected CRS: maps and grids need metres"},
      {99999, "EPSG:99999 is not a known coordinate reference system"},
      {2229, "EPSG:2229 measures in US survey foot, not metres: maps and grids need metres"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      // The constructor itself must throw, so a Projection for an unusable CRS never comes into
      // being.
      Projection projection(c.epsg);
      ADD_FAILURE() << "no error";
    } catch (const CrsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Projection, MovesAndClonesForAnotherThread) {
  Projection original(32633);
  const EastNorth expected = original.Forward(LonLat{15.5, 60.25});
  Projection moved = std::move(original);
  const EastNorth afterMove = moved.Forward(LonLat{15.5, 60.25});
  // Exact equality is intended: a move must carry the same transformation along, not build one
  // that is merely close.
  EXPECT_EQ(afterMove.east, expected.east);
  EXPECT_EQ(afterMove.north, expected.north);

  Projection assigned(32632);
  // The target already holds zone 32, so the assignment has to replace a live projection and its
  // code.
  assigned = std::move(moved);
  EXPECT_EQ(assigned.EpsgCode(), 32633);
  EXPECT_EQ(assigned.Forward(LonLat{15.5, 60.25}).north, expected.north);

  std::optional<EastNorth> fromThread;
  // The clone is made on the calling thread, in the capture, and then belongs to the worker. PROJ
  // contexts must not be used by two threads at once, hence a clone in place of a reference.
  std::thread worker([clone = assigned.Clone(), &fromThread]() mutable {
    fromThread = clone.Forward(LonLat{15.5, 60.25});
  });
  // The join must come before fromThread is read, because the worker writes to it through a
  // reference.
  worker.join();
  ASSERT_TRUE(fromThread.has_value());
  EXPECT_EQ(fromThread->east, expected.east);
  EXPECT_EQ(fromThread->north, expected.north);
}

// Sets an environment variable for one scope and restores it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, since the pointer from getenv may no longer be
    // valid after it.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    // A variable that was not set before is removed again; setting it to an empty string would be
    // a different state.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // The pointer is kept, not a copy of the text, so the name must outlive the object, as a string
  // literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProjContext, SaysSoWhenTheDatabaseIsMissing) {
  // The installed path is taken first, while the environment is untouched, because the last steps
  // need a folder known to hold the database.
  const std::string installed = ProjContext().DatabasePath();
  ASSERT_EQ(std::filesystem::path(installed).filename(), "proj.db");
  const std::string installedFolder = std::filesystem::path(installed).parent_path().string();

  const TempDir empty;
  const std::string message =
      "PROJ cannot find its database proj.db: install the package proj-data, or set PROJ_DATA to "
      "the folder that holds proj.db";
  try {
    // A folder list that holds no database must fail even though the machine has one installed, so
    // the list is not quietly extended by the default folders.
    ProjContext context({empty.Str()});
    ADD_FAILURE() << "no error";
  } catch (const CrsError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
  }
  {
    // The variable has to be set before the Projection is built, and it is restored at the end of
    // this block, before the successful lookups below.
    const ScopedEnvironment data("PROJ_DATA", empty.Str());
    try {
      Projection projection(32632);
      ADD_FAILURE() << "no error";
    } catch (const CrsError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
  // A folder given explicitly is where the database is looked for.
  const ProjContext explicitFolder({empty.Str(), installedFolder});
  EXPECT_EQ(explicitFolder.DatabasePath(), installed);
  // The context is a temporary, so the Projection and its clone must work after this line without
  // it.
  Projection projection(32632, ProjContext({installedFolder}));
  EXPECT_NEAR(projection.Forward(LonLat{9, 45}).north, 4982950.400, 0.0005);
  EXPECT_NEAR(projection.Clone().Forward(LonLat{9, 45}).north, 4982950.400, 0.0005);
}

}  // namespace
}  // namespace zelvane
