// Arbitrary bytes as a point file, fed whole and in chunks of a size the first byte picks.
// Both readings must agree, every line must be accounted for exactly once, and every number
// handed on must be finite.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "mapping/PointFileReader.h"

namespace {

using namespace zelvane;

// Aborting makes the fuzzer record the input as a crash, and unlike assert it still works with
// NDEBUG defined.
void Check(bool condition) {
  if (!condition) std::abort();
}

// The numbers lie flat as x, y, value triples in delivery order, so two readings compare with a
// single vector equality.
struct Reading {
  PointFileSummary summary;
  std::vector<double> numbers;
};

// The chunk must be at least 1 or the loop would never advance; substr shortens the last piece to
// what is left. Empty input reaches Finish without any Feed.
Reading Read(std::string_view bytes, std::size_t chunk) {
  Reading reading;
  PointFileReader reader([&](double x, double y, double value) {
    Check(std::isfinite(x) && std::isfinite(y) && std::isfinite(value));
    reading.numbers.insert(reading.numbers.end(), {x, y, value});
  });
  for (std::size_t at = 0; at < bytes.size(); at += chunk) reader.Feed(bytes.substr(at, chunk));
  reading.summary = reader.Finish();
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Gives 1 to 16 bytes: a first byte of 35 picks chunks of 4, small enough to split lines and
  // numbers between two Feed calls.
  const std::size_t chunk = 1 + data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The added 1 keeps the chunk above zero when nothing follows the first byte.
  const Reading whole = Read(bytes, bytes.size() + 1);
  const Reading chunked = Read(bytes, chunk);
  const PointFileSummary& s = whole.summary;
  Check(s.readings + s.captionRows + s.blankLines + s.badLines == s.lines);
  Check(whole.numbers.size() == 3 * s.readings);
  // The list of bad lines is capped while the badLines count keeps going.
  Check(s.firstBadLines.size() == std::min<std::uint64_t>(s.badLines, kReportedBadLines));
  Check(s.captionRows <= s.lines && (s.captionRows > 0) == s.hasCaptions);
  const PointFileSummary& c = chunked.summary;
  Check(c.lines == s.lines && c.readings == s.readings && c.badLines == s.badLines &&
        c.blankLines == s.blankLines && c.captionRows == s.captionRows);
  Check(c.captions.x == s.captions.x && c.captions.y == s.captions.y &&
        c.captions.value == s.captions.value);
  // Exact comparison of doubles works because Read has already refused NaN, which would not equal
  // itself.
  Check(chunked.numbers == whole.numbers);
  for (std::size_t i = 0; i < s.firstBadLines.size(); ++i)
    Check(c.firstBadLines[i].lineNumber == s.firstBadLines[i].lineNumber &&
          c.firstBadLines[i].reason == s.firstBadLines[i].reason);
  Check(!DescribeBadLines(s).empty() == (s.badLines > 0));
  return 0;
}
