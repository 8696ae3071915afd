// A small survey of one field: one log per profile, the cart driven up and back (reversive
// direction mode) over a geological trend and a few buried objects.

#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "synthetic_log.h"

namespace synthetic_log {

// Writes line_00.csv, line_01.csv, ... (profile 0, 1, ...) into dir, which is created if needed,
// and returns their paths in profile order. The logs are a pure function of variant and seed.
std::vector<std::filesystem::path> writeSurvey(const std::filesystem::path& dir, Variant variant,
                                               std::uint64_t seed);

}  // namespace synthetic_log
