// A small survey of one field: one log per profile, the cart driven up and back (reversive
// direction mode) over a geological trend and a few buried objects.

#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "synthetic_log.h"

namespace synthetic_log {

// How large a survey is: the example field by default; larger ones for benchmarks.
struct SurveySize {
  int profiles = 11;
  double profileLength = 60.0;  // metres along Y
  long long maxSamples = 0;     // samples per profile at most; 0: until the end line
  // Every strip driven both ways: profiles 2j (up) and 2j + 1 (back) cover strip j, so that
  // each direction alone covers the whole field. Otherwise each strip is driven once.
  bool overlapping = false;
  // Decimals of a minute in the GPS texts: 4 (a fifth of a metre of latitude) as the receiver
  // writes them; more for checks that must not be limited by the texts.
  int gpsDecimals = 4;
};

// The size of a survey of `profiles` logs of `samples` samples each (the cart moves about
// 0.17 m per sample: the profiles are made long enough and cut at that count).
SurveySize surveySizeOf(int profiles, long long samples);

// Writes line_00.csv, line_01.csv, ... (profile 0, 1, ...) into dir, which is created if needed,
// and returns their paths in profile order. The logs are a pure function of variant, seed and
// size.
std::vector<std::filesystem::path> writeSurvey(const std::filesystem::path& dir, Variant variant,
                                               std::uint64_t seed, const SurveySize& size = {});

// The buried objects of the field where the logs' GPS track puts them: one line each,
// "latitude;longitude;depth;moment" (degrees north and east, metres below ground, nT m^3),
// after a caption line. The sensors ride 0.35 m above ground.
void writeBuriedObjects(const std::filesystem::path& path);

}  // namespace synthetic_log
