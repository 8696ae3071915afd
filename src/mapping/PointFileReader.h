#pragma once
// Reads a point file back for the map: a caption row "X;Y;value;" and then one "x;y;value;"
// line per placed reading. The bytes are untrusted (a file from any source, edited by hand):
// a line that does not parse is counted and the first few are named, never fatal.
//
// Accepted: LF or CR LF line ends, a missing last ';', a missing last line end, a UTF-8
// byte-order mark before the caption row, blank lines, and the caption row repeated further
// down (a combined file brings one per log). Numbers are read locale-free, as the number cells
// of the log are; "nan", "inf" and values beyond the double range are refused. The frame of
// the coordinates is whatever the file holds: metres in an encoder file, longitude and latitude
// in degrees in a GPS file. The combined "ALL_" files are not point files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane {

// The three captions of the caption row, bytes as they stand in the file.
struct PointCaptions {
  std::string x;
  std::string y;
  std::string value;
};

struct BadPointLine {
  std::uint64_t lineNumber = 0;  // counted from 1
  std::string reason;            // printable ASCII, with the offending text shortened
};

// Lines longer than this are refused unread: a point line is well under 100 bytes, and the
// reader never holds more than this of a line that has not ended.
constexpr std::size_t kMaxPointLineBytes = 4096;
// Bad lines named one by one in a summary; the rest are only counted.
constexpr std::size_t kReportedBadLines = 5;

struct PointFileSummary {
  std::uint64_t lines = 0;        // every line, captions and blank lines included
  std::uint64_t readings = 0;     // lines handed on as (x, y, value)
  std::uint64_t captionRows = 0;  // the caption row and its repeats
  std::uint64_t blankLines = 0;   // empty or blanks only
  std::uint64_t badLines = 0;
  std::vector<BadPointLine> firstBadLines;  // at most kReportedBadLines
  bool hasCaptions = false;  // false: the file opened straight with a reading, or was empty
  PointCaptions captions;
};

// A point file that cannot be opened or read; what() names the path and the system's error.
class PointFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using PointCaptionsCallback = std::function<void(const PointCaptions& captions)>;
// x and y in the file's frame (metres or degrees), value in the file's units (nT or nT/m).
using PointCallback = std::function<void(double x, double y, double value)>;

// Parses a point file handed over in chunks of any size, so that a large file streams through
// without being held whole. The captions callback runs once, before the first reading.
class PointFileReader {
 public:
  explicit PointFileReader(PointCallback onPoint, PointCaptionsCallback onCaptions = {});

  void Feed(std::string_view bytes);
  // Takes the last line when the file does not end with a line end. Call once, at the end.
  const PointFileSummary& Finish();
  const PointFileSummary& Summary() const { return summary_; }

 private:
  void TakeLine(std::string_view line);
  void TakeCaptions(std::string_view line);
  void Refuse(std::string reason);
  void KeepPartialLine(std::string_view piece);

  PointCallback onPoint_;
  PointCaptionsCallback onCaptions_;
  PointFileSummary summary_;
  bool seenContent_ = false;  // a non-blank line has been read
  std::string partial_;       // a line begun in an earlier chunk
  bool partialTooLong_ = false;
};

PointFileSummary ReadPointBytes(std::string_view bytes, const PointCallback& onPoint,
                                const PointCaptionsCallback& onCaptions = {});

// Streams the file through in large blocks. Throws PointFileError when it cannot be opened
// or read; lines that do not parse are only counted.
PointFileSummary ReadPointFile(const std::filesystem::path& path, const PointCallback& onPoint,
                               const PointCaptionsCallback& onCaptions = {});

// "2 lines not read: line 3: Y "4,5" is not a number; line 9: 2 cells, 3 expected"; empty
// when every line was read.
std::string DescribeBadLines(const PointFileSummary& summary);

}  // namespace zelvane
