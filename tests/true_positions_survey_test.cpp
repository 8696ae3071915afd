// A survey driven up and back over buried objects, every strip both ways, placed by GPS at
// metre-true positions: the passes of each direction alone put an object's anomaly where the
// object lies, and where the passes of the other direction put it. The specified placement,
// which mirrors and stretches the sensors' offsets, puts the two directions' peaks metres
// apart: the check tells the two apart.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ConverterRun.h"
#include "TestFiles.h"
#include "geo/Projection.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::RunConverter;
using testing::TempDir;

constexpr int kUtm37N = 32637;

struct Reading {
  double east, north, value;
};

// The readings of an "Easting,m;Northing,m;value;" file.
std::vector<Reading> ReadingsOf(const fs::path& path) {
  const std::string text = testing::ReadFile(path);
  std::vector<Reading> readings;
  std::size_t line = 0;
  while (line < text.size()) {
    double cells[3] = {};
    const char* p = text.data() + line;
    const char* end = text.data() + text.size();
    bool numbers = true;
    for (double& cell : cells) {
      const auto parsed = std::from_chars(p, end, cell);
      numbers = numbers && parsed.ec == std::errc{};
      p = parsed.ptr + 1;  // past the ';'
    }
    if (numbers) readings.push_back({cells[0], cells[1], cells[2]});  // not a caption line
    const std::size_t next = text.find('\n', line);
    if (next == std::string::npos) break;
    line = next + 1;
  }
  return readings;
}

struct Place {
  double east, north;
};

double Apart(Place a, Place b) { return std::hypot(a.east - b.east, a.north - b.north); }

// Where an anomaly near `guess` peaks: the readings smoothed by a Gaussian of 0.3 m, the
// smoothed field's highest point on a 2 cm lattice within 1.5 m of the guess.
Place PeakNear(const std::vector<Reading>& readings, Place guess) {
  std::vector<Reading> near;
  for (const Reading& r : readings)
    if (std::hypot(r.east - guess.east, r.north - guess.north) < 3.0) near.push_back(r);
  const double sigma = 0.3;
  Place best = guess;
  double bestValue = -1e300;
  for (double de = -1.5; de <= 1.5; de += 0.02)
    for (double dn = -1.5; dn <= 1.5; dn += 0.02) {
      const double e = guess.east + de, n = guess.north + dn;
      double sum = 0, weights = 0;
      for (const Reading& r : near) {
        const double d2 = (r.east - e) * (r.east - e) + (r.north - n) * (r.north - n);
        const double w = std::exp(-d2 / (2 * sigma * sigma));
        sum += w * r.value;
        weights += w;
      }
      if (weights > 1 && sum / weights > bestValue) {
        bestValue = sum / weights;
        best = {e, n};
      }
    }
  return best;
}

// The survey: 12 profiles of 400 samples, strip j driven up by profile 2j and back by 2j + 1,
// its GPS texts with 6 decimals of a minute (4 would quantise the lateral position of these
// east-west lines to a fifth of a metre); returns where its strongest object (listed first)
// lies, projected.
Place GenerateSurvey(const fs::path& folder, const char* variant) {
  const fs::path objects = folder.parent_path() / "objects.txt";
  const std::string command =
      std::string("\"") + ZELVANE_GENERATE_LOGS + "\" --survey \"" + folder.string() +
      "\" --variant " + variant +
      " --seed 11 --profiles 12 --samples-per-profile 400 --overlapping --gps-decimals 6"
      " --objects \"" +
      objects.string() + "\" >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<Reading> listed = ReadingsOf(objects);  // latitude, longitude, depth
  if (listed.empty()) return {};
  Projection utm(kUtm37N);
  const EastNorth at = utm.Forward(LonLat{listed[0].north, listed[0].east});
  return {at.east, at.north};
}

// The readings of the even (up) or the odd (back) profiles alone, projected.
std::vector<Reading> DirectionReadings(const fs::path& survey, bool up,
                                       const std::vector<std::string>& placement,
                                       const char* variant, const char* table, const TempDir& dir) {
  const std::string name = up ? "up" : "back";
  const fs::path logs = dir.Path() / name;
  fs::create_directories(logs);
  for (int profile = up ? 0 : 1; profile < 12; profile += 2) {
    const std::string line = (profile < 10 ? "line_0" : "line_") + std::to_string(profile) + ".csv";
    fs::copy_file(survey / line, logs / line);
  }
  // Each sensor's level removed: the sensors' own offsets (some nT) would pull the peak
  // towards the sensors that read high.
  std::vector<std::string> args{"--variant",       variant,        "--folder",
                                logs.string(),     "--combined",   name,
                                "--utm",           "--crs",        "EPSG:32637",
                                "--level-signals", "--output-dir", (dir.Path() / "out").string()};
  args.insert(args.end(), placement.begin(), placement.end());
  const testing::RunResult run = RunConverter(args, dir.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  return ReadingsOf(dir.Path() / "out" / ("UTM_GPS_" + std::string(table) + "_" + name + ".txt"));
}

TEST(TruePositionsSurvey, EachDirectionPutsAnAnomalyWhereItsObjectLies) {
  const struct {
    const char* variant;
    const char* table;
    std::vector<std::string> placement;
    bool metreTrue;
    // The vertical field right above a vertical dipole peaks over it; the total field in an
    // inclined main field peaks beside it, the same way for both directions.
    bool peaksOverTheObject;
  } cases[] = {
      {"3c", "HZ", {}, true, true},
      {"3c", "HZ", {"--geolocation", "true", "--heading-window", "0"}, true, true},
      {"gradiometer", "ABS", {}, true, false},
      {"3c", "HZ", {"--geolocation", "legacy"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + c.table +
                 (c.metreTrue ? ", metre-true" : ", specified"));
    TempDir dir;
    const fs::path survey = dir.Path() / "survey";
    const Place object = GenerateSurvey(survey, c.variant);
    const std::vector<Reading> upReadings =
        DirectionReadings(survey, true, c.placement, c.variant, c.table, dir);
    const std::vector<Reading> backReadings =
        DirectionReadings(survey, false, c.placement, c.variant, c.table, dir);
    ASSERT_FALSE(upReadings.empty());
    ASSERT_FALSE(backReadings.empty());
    // The total-field peak lies beside the object: start from the vertical field's place.
    const Place up = PeakNear(upReadings, object);
    const Place back = PeakNear(backReadings, object);
    const std::string where = "up " + std::to_string(up.east) + " " + std::to_string(up.north) +
                              ", back " + std::to_string(back.east) + " " +
                              std::to_string(back.north) + ", object " +
                              std::to_string(object.east) + " " + std::to_string(object.north);
    if (!c.metreTrue) {
      EXPECT_GT(Apart(up, back), 1.0) << where;
      continue;
    }
    EXPECT_LT(Apart(up, back), 0.15) << where;
    if (c.peaksOverTheObject) {
      EXPECT_LT(Apart(up, object), 0.25) << where;
      EXPECT_LT(Apart(back, object), 0.25) << where;
    }
  }
}

}  // namespace
}  // namespace zelvane
