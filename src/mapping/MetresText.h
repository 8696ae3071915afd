#pragma once
// Short texts of lengths and counts for the grid's messages, independent of the locale.

#include <cstdint>
#include <string>

namespace zelvane {

// A length in metres: the shortest text that reads back as the same value (0.25, 1000000000,
// 10000000.25), or six significant digits where that runs past 15 characters (0.3 for
// 0.30000000000000004, 1e+300).
std::string MetresText(double metres);

// A non-negative count that may pass 64 bits (the cells of a very wide extent), in full.
std::string CountText(unsigned __int128 count);

}  // namespace zelvane
