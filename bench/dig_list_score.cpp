// Scores a converter's dig list against the dipoles a synthetic field was made of: for each
// mode, the detectable dipoles found, the false picks per hectare, the horizontal error and the
// depth error. The truth lies in the field frame (the encoder frame of these logs) and at
// latitude and longitude (projected to the targets' UTM zone for the GPS targets).
//
//   zelvane_dig_list_score TRUTH.csv TARGETS.csv EPSG AREA_HA [NOISE_NT]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "DigListScore.h"
#include "geo/Projection.h"

namespace {

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zelvane;
  using namespace zelvane::testing;
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: zelvane_dig_list_score TRUTH.csv TARGETS.csv EPSG AREA_HA [NOISE]\n");
    return 1;
  }
  const std::string truthText = ReadAll(argv[1]), targetsText = ReadAll(argv[2]);
  Projection utm(std::atoi(argv[3]));
  const double hectares = std::atof(argv[4]);
  const double noise = argc > 5 ? std::atof(argv[5]) : 1.0;
  std::vector<TruePlace> encTruth, gpsTruth;
  for (const auto& row : CsvRows(truthText)) {
    // id,x,y,latitude,longitude,depth,mx,my,mz,moment,remanent,peak
    const double depth = CsvNumber(row[5]), peak = CsvNumber(row[11]);
    encTruth.push_back({CsvNumber(row[1]), CsvNumber(row[2]), depth, peak});
    const EastNorth at = utm.Forward(LonLat{CsvNumber(row[4]), CsvNumber(row[3])});
    gpsTruth.push_back({at.east, at.north, depth, peak});
  }
  for (const char* mode : {"gps", "enc"}) {
    std::vector<Pick> picks;
    for (const auto& row : CsvRows(targetsText))
      if (row[1] == mode)
        picks.push_back(
            {CsvNumber(row[2]), CsvNumber(row[3]), CsvNumber(row[6]), CsvNumber(row[8])});
    const DigListScore s =
        ScoreDigList(std::string(mode) == "gps" ? gpsTruth : encTruth, picks, noise);
    std::printf(
        "%s: %d of %d detectable found (%.1f %%), %d false (%.1f per ha), horizontal "
        "%.3f m RMS, depth error %.1f %% median, %zu picks\n",
        mode, s.detectableFound, s.detectable, 100 * s.FoundShare(), s.falsePicks,
        s.falsePicks / hectares, s.horizontalRmsM, 100 * s.medianDepthError, picks.size());
    for (const std::string& miss : s.misses) std::printf("  missed %s\n", miss.c_str());
  }
  return 0;
}
