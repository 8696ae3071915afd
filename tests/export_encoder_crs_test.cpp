// The encoder frame for GIS software: the origin option's text, the rigid motion into the
// projected CRS (signs and sense of rotation) and the engineering CRS named after the survey.

#include <gtest/gtest.h>

#include <ogr_spatialref.h>

#include <cmath>
#include <string>

#include "export/EncoderFrameCrs.h"
#include "export/ExportError.h"

namespace zelvane {
namespace {

TEST(EncoderOrigin, ReadsThreeNumbers) {
  const struct {
    const char* text;
    double east, north, azimuth;
  } cases[] = {
      {"500000,6000000,0", 500000, 6000000, 0},
      {"412345.25,5712345.5,-37.5", 412345.25, 5712345.5, -37.5},
      {" 1e3 , 2E3 , +90 ", 1000, 2000, 90},
      {".5,-0.25,360", 0.5, -0.25, 360},
      {"100000000,-100000000,-360", 1e8, -1e8, -360},
      {"-1e8,1e8,0", -1e8, 1e8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const EncoderOrigin origin = ParseEncoderOrigin(c.text);
    EXPECT_EQ(origin.eastM, c.east);
    EXPECT_EQ(origin.northM, c.north);
    EXPECT_EQ(origin.azimuthDeg, c.azimuth);
  }
}

TEST(EncoderOrigin, RefusesOtherTexts) {
  for (const char* text : {"", "1,2", "1,2,3,4", "1;2;3", "1,,3", "a,2,3", "1,2,nan", "1,2,inf",
                           "1,2,3,", "1e999,2,3", "1,5 000,3", "1,2,3deg"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseEncoderOrigin(text), ExportError);
  }
}

// Beyond what a projected CRS holds, or more than a turn: refused with the value.
TEST(EncoderOrigin, RefusesValuesOutOfBounds) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"0,1e308,0",
       "--enc-origin \"0,1e308,0\": \"1e308\" is not within -100000000 to 100000000 "
       "metres"},
      {"-1e308,0,0",
       "--enc-origin \"-1e308,0,0\": \"-1e308\" is not within -100000000 to "
       "100000000 metres"},
      {"100000000.5,0,0",
       "--enc-origin \"100000000.5,0,0\": \"100000000.5\" is not within "
       "-100000000 to 100000000 metres"},
      {"0,-2e8,0",
       "--enc-origin \"0,-2e8,0\": \"-2e8\" is not within -100000000 to 100000000 "
       "metres"},
      {"0,0,360.5", "--enc-origin \"0,0,360.5\": \"360.5\" is not within -360 to 360 degrees"},
      {"0,0,-1e300", "--enc-origin \"0,0,-1e300\": \"-1e300\" is not within -360 to 360 degrees"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseEncoderOrigin(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ExportError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// +Y points along the azimuth (clockwise from grid north), +X a right angle clockwise from it.
TEST(EncoderPlacement, ShiftsAndTurnsTheFrameClockwise) {
  const double s30 = 0.5, c30 = std::sqrt(3.0) / 2;
  const struct {
    double azimuth, x, y;
    double east, north;  // offsets from the origin, metres
  } cases[] = {
      {0, 3, 4, 3, 4},
      {0, -2, 0, -2, 0},
      {90, 0, 10, 10, 0},  // profile running east
      {90, 3, 0, 0, -3},   // across it: south
      {180, 3, 4, -3, -4},
      {270, 0, 10, -10, 0},
      {-90, 0, 10, -10, 0},
      {30, 0, 10, 10 * s30, 10 * c30},
      {30, 2, 0, 2 * c30, -2 * s30},
      {30, 2, 10, 2 * c30 + 10 * s30, 10 * c30 - 2 * s30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "AZ " << c.azimuth << ", x " << c.x << ", y " << c.y);
    const EncoderPlacement placement(EncoderOrigin{500000, 6000000, c.azimuth});
    const EastNorth p = placement.Apply(c.x, c.y);
    EXPECT_NEAR(p.east, 500000 + c.east, 1e-9);
    EXPECT_NEAR(p.north, 6000000 + c.north, 1e-9);
  }
}

TEST(EncoderFrameCrs, IsALocalMetricCrsNamedAfterTheSurvey) {
  for (const char* survey : {"run07.csv", "Field \"north\" 2024", "combined.txt"}) {
    SCOPED_TRACE(survey);
    OGRSpatialReference srs;
    ASSERT_EQ(srs.importFromWkt(EncoderFrameCrsWkt(survey).c_str()), OGRERR_NONE);
    EXPECT_TRUE(srs.IsLocal());
    EXPECT_FALSE(srs.IsGeographic());
    EXPECT_FALSE(srs.IsProjected());
    EXPECT_EQ(std::string(srs.GetName()), "Zelvane encoder frame: " + std::string(survey));
    const char* unit = nullptr;
    EXPECT_EQ(srs.GetLinearUnits(&unit), 1.0);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(std::string(unit), "metre");
  }
}

}  // namespace
}  // namespace zelvane
