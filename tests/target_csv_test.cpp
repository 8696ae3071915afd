// The dig list's CSV text: the header, the modes in the order given, fixed decimals with '.',
// no sign on a number that rounds to zero, longitude and latitude empty where a row has none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/TargetCsv.h"

namespace zelvane {
namespace {

TargetRow Row(int id, double x, double y, std::optional<double> lon, std::optional<double> lat) {
  TargetRow row;
  row.id = id;
  row.x = x, row.y = y;
  row.lon = lon, row.lat = lat;
  row.depth = 0.8125;
  row.moment = 0.123456;
  row.fit = 0.9876;
  row.amplitude = -114.345;
  row.sigmaX = 0.0051, row.sigmaY = 0.0004, row.sigmaDepth = -0.0004;
  return row;
}

TEST(TargetCsv, ListsEachModesRowsAfterTheHeader) {
  struct Case {
    const char* name;
    std::vector<ModeTargets> lists;
    std::string expected;
  };
  const std::string header =
      "id,mode,x,y,lon,lat,depth,moment,fit,amplitude,sigma_x,sigma_y,sigma_depth\n";
  const Case cases[] = {
      {"no list", {}, header},
      {"empty modes", {{ArrangeMode::Gps, {}}, {ArrangeMode::Enc, {}}}, header},
      {"a GPS row with its place",
       {{ArrangeMode::Gps, {Row(1, 387066.6504, 6151375.3916, 37.212352214, 55.495418484)}}},
       header + "1,gps,387066.650,6151375.392,37.21235221,55.49541848,0.812,0.12346,0.988,-114.34,"
                "0.005,0.000,0.000\n"},
      {"encoder rows without a place, after the GPS ones",
       {{ArrangeMode::Gps, {Row(1, 1, 2, 37.5, 55.25)}},
        {ArrangeMode::Enc, {Row(1, -0.0001, 25.6974, {}, {}), Row(2, 4.4, -3, {}, {})}}},
       header + "1,gps,1.000,2.000,37.50000000,55.25000000,0.812,0.12346,0.988,-114.34,0.005,0.000,"
                "0.000\n"
                "1,enc,0.000,25.697,,,0.812,0.12346,0.988,-114.34,0.005,0.000,0.000\n"
                "2,enc,4.400,-3.000,,,0.812,0.12346,0.988,-114.34,0.005,0.000,0.000\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(TargetCsvText(c.lists), c.expected) << c.name;
}

}  // namespace
}  // namespace zelvane
