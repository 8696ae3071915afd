// A small survey of one field: one log per profile, the cart driven up and back (reversive
// direction mode) over a geological trend and a few buried objects.

#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "synthetic_log.h"

namespace synthetic_log {

// A buried dipole of a dig-list field: metres in the field frame (X across the profiles, Y along
// them), depth in metres below the sensors' plane (the lower probe of the gradiometer), moment
// in A m^2 along X, Y and down.
struct Dipole {
  double x, y, depth;
  double mx, my, mz;
  bool remanent;  // magnetised its own way, not along the main field
};

// A field for the dig list: these dipoles alone (no geology), `noise` nT of noise on every
// reading (nT/m on grad(H)), and the main field's horizontal part in Hx and Hy as the cart
// turns, as a three-component probe reads it.
struct TargetField {
  std::vector<Dipole> dipoles;
  double noise = 1.0;
};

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
  // Set: the field is this one instead of the example field's objects and geology.
  const TargetField* targets = nullptr;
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

// Dipoles scattered over `width` x `length` metres of field (a margin of 4 m kept clear of its
// edges), at least 7 m apart: half induced, half remanent, 0.2 to 1.5 m below the sensors, their
// peak anomaly spread from about 3 to 300 times a 1 nT noise. A pure function of the seed.
std::vector<Dipole> scatterDipoles(std::uint64_t seed, double width, double length);

// The dipoles of a field with their truth, one per line after a caption line:
// "id,x,y,latitude,longitude,depth,mx,my,mz,moment,remanent,peak": field frame metres, where the
// logs' GPS track puts them, and the peak anomaly on the sensors' plane (of Hz for the
// three-component variant, of the total field for the gradiometer), nT.
void writeDipoles(const std::filesystem::path& path, const TargetField& field, Variant variant);

}  // namespace synthetic_log
