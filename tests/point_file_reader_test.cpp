// Reading point files back for the map: captions, readings, line ends, bad lines counted and
// named, chunked input, and the point files the converter writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "mapping/PointFileReader.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Drives the point file reader over in-memory texts, the converter's own golden files and
// unreadable paths, and compares what comes back with written-out expectations. ReadInChunks turns
// one run of the reader into a Read, which holds the summary, the points handed to the callback
// and the moment the captions arrived. The table test checks each Case against such a Read for
// several chunk sizes, so the result must not depend on where the input is cut. The later tests
// check the wording of the bad-line description, the golden files against an independent line
// count, and the exact error messages.
struct Point {
  double x, y, value;
  bool operator==(const Point&) const = default;
};

// Lets gtest print the three numbers when a comparison of point lists fails. It must stay in the
// namespace of Point, where gtest's lookup finds it.
std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "(" << p.x << ", " << p.y << ", " << p.value << ")";
}

struct Read {
  PointFileSummary summary;
  std::vector<Point> points;
  int captionCalls = 0;
  // Number of points already delivered when the captions were reported. It stays 0 if no captions
  // come, so the check for 0 also holds for inputs without a caption row.
  std::size_t pointsBeforeCaptions = 0;
};

// Feeds the bytes in chunks of `chunk` bytes (0: all at once).
Read ReadInChunks(const std::string& bytes, std::size_t chunk) {
  Read read;
  // Both callbacks write into the local result by reference, so it has to be declared before the
  // reader and stay alive through Finish.
  PointFileReader reader(
      [&](double x, double y, double value) {
        read.points.push_back({x, y, value});
      },
      [&](const PointCaptions&) {
        ++read.captionCalls;
        read.pointsBeforeCaptions = read.points.size();
      });
  if (chunk == 0) {
    reader.Feed(bytes);
  } else {
    // For an empty text this loop makes no Feed call at all, so the reader must also cope with
    // Finish alone. The last piece may be shorter than the chunk, because substr stops at the end
    // of the text.
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
      reader.Feed(std::string_view(bytes).substr(at, chunk));
  }
  // Finish has to come before the result is returned: a last line without a line end, such as
  // "4;5;6", is known to be complete only here.
  read.summary = reader.Finish();
  return read;
}

struct Bad {
  std::uint64_t line;
  std::string reason;
};

// One input with its full expected outcome. In every row the line count is the sum of points,
// caption rows, blank lines and bad lines; the byte-order mark case, for example, has 1 + 1 + 3 +
// 0 = 5. A new row should add up the same way.
struct Case {
  const char* label;
  std::string bytes;
  std::vector<Point> points;
  std::uint64_t lines, captionRows, blankLines;
  // Only the bad lines that are named, in file order, with line numbers counted from 1 and the
  // caption row included. At most five are expected here, even when the total is higher.
  std::vector<Bad> bad;
  std::uint64_t badCount;  // bad lines in all, named or not
  bool hasCaptions;
  PointCaptions captions;
};

std::string ManyBadLines(int count) {
  std::string text = "X,m;Y,m;Hz,nT;\n";
  for (int i = 0; i < count; ++i) text += "1;2;x" + std::to_string(i) + ";\n";
  return text + "7;8;9;\n";
}

// Captions are expected without the ';' that closes the row, and whole, with the unit still
// attached.
const PointCaptions kEncHx{"X,m", "Y,m", "Hx,nT"};
const PointCaptions kEncHz{"X,m", "Y,m", "Hz,nT"};

// Some rows sit exactly on an edge. "1;2;" plus 4092 zeros is 4096 bytes, the longest line
// accepted, while 4097 bytes are refused. 1e-400 underflows to 0 and counts as a reading, but
// 1e400 is bad. One closing ';' adds no cell, so ";;;" has three empty cells and fails on X, not
// on the cell count. In the shortened text, two '?' and 22 letters make 24 characters before the
// dots. That literal is split because the hex escape would otherwise swallow the letters after it.
std::vector<Case> Cases() {
  return {
      {"encoder file, CR LF",
       "X,m;Y,m;Hx,nT;\r\n6.6;48.389;0;\r\n6.9;48.189;-12;\r\n",
       {{6.6, 48.389, 0}, {6.9, 48.189, -12}},
       3,
       1,
       0,
       {},
       0,
       true,
       kEncHx},
      {"encoder file, LF",
       "X,m;Y,m;Hx,nT;\n6.6;48.389;0;\n6.9;48.189;-12;\n",
       {{6.6, 48.389, 0}, {6.9, 48.189, -12}},
       3,
       1,
       0,
       {},
       0,
       true,
       kEncHx},
      {"no last ';' and no last line end",
       "X,m;Y,m;Hx,nT\n1;2;3\r\n4;5;6",
       {{1, 2, 3}, {4, 5, 6}},
       3,
       1,
       0,
       {},
       0,
       true,
       kEncHx},
      {"GPS file: longitude and latitude in degrees",
       "Longitude,E;Latitude,S;Hx,nT;\r\n156.06310424;-58.06130290;15217;\r\n",
       {{156.06310424, -58.06130290, 15217}},
       2,
       1,
       0,
       {},
       0,
       true,
       {"Longitude,E", "Latitude,S", "Hx,nT"}},
      {"a line that does not parse is named, the others read",
       "X,m;Y,m;Hz,nT;\r\n1;2;3;\r\n1;abc;3;\r\n4;5;6;\r\n",
       {{1, 2, 3}, {4, 5, 6}},
       4,
       1,
       0,
       {{3, "Y \"abc\" is not a number"}},
       1,
       true,
       kEncHz},
      {"empty file", "", {}, 0, 0, 0, {}, 0, false, {}},
      {"caption row only", "X,m;Y,m;Hz,nT;\r\n", {}, 1, 1, 0, {}, 0, true, kEncHz},
      {"huge, tiny and integer-overflowing numbers",
       "X,m;Y,m;Hz,nT;\n1e308;-1.5E308;99999999999;\n1e-400;0;0;\n1e400;0;0;\n",
       {{1e308, -1.5e308, 99999999999.0}, {0, 0, 0}},
       4,
       1,
       0,
       {{4, "X \"1e400\" is not a number"}},
       1,
       true,
       kEncHz},
      {"nan and infinities are refused",
       "X,m;Y,m;Hz,nT;\nnan;1;2;\n1;inf;2;\n1;2;NaN;\n1;2;-Infinity;\n",
       {},
       5,
       1,
       0,
       {{2, "X \"nan\" is not a number"},
        {3, "Y \"inf\" is not a number"},
        {4, "value \"NaN\" is not a number"},
        {5, "value \"-Infinity\" is not a number"}},
       4,
       true,
       kEncHz},
      {"cells too few or too many; a decimal comma splits a cell",
       "X,m;Y,m;Hz,nT;\n1;2;\n1;2;3;4;\n1,5;2;3;\n5\n;;;\n",
       {},
       6,
       1,
       0,
       {{2, "2 cells, 3 expected"},
        {3, "4 cells, 3 expected"},
        {4, "X \"1,5\" is not a number"},
        {5, "1 cell, 3 expected"},
        {6, "X \"\" is not a number"}},
       5,
       true,
       kEncHz},
      {"blanks around numbers and signs",
       "X,m;Y,m;Hz,nT;\n +1.5 ; 2. ;.5;\n-0.25;-3e2;+7;\n",
       {{1.5, 2, 0.5}, {-0.25, -300, 7}},
       3,
       1,
       0,
       {},
       0,
       true,
       kEncHz},
      {"byte-order mark and blank lines",
       "\xEF\xBB\xBFX,m;Y,m;Hz,nT;\r\n\r\n1;2;3;\r\n   \r\n\n",
       {{1, 2, 3}},
       5,
       1,
       3,
       {},
       0,
       true,
       kEncHz},
      {"combined file: a caption row per log",
       "X,m;Y,m;Hz,nT;\r\n1;2;3;\r\nX,m;Y,m;Hz,nT;\r\n4;5;6;\r\nX,m;Y,m;Hz,nT;\r\n",
       {{1, 2, 3}, {4, 5, 6}},
       5,
       3,
       0,
       {},
       0,
       true,
       kEncHz},
      {"another table's caption row further down is bad",
       "X,m;Y,m;Hz,nT;\n1;2;3;\nX,m;Y,m;Hx,nT;\n",
       {{1, 2, 3}},
       3,
       1,
       0,
       {{3, "X \"X,m\" is not a number"}},
       1,
       true,
       kEncHz},
      {"no caption row: the first line is a reading",
       "1;2;3;\n4;5;6;\n",
       {{1, 2, 3}, {4, 5, 6}},
       2,
       0,
       0,
       {},
       0,
       false,
       {}},
      {"a caption row with fewer cells",
       "X,m;Y,m\n1;2;3;\n",
       {{1, 2, 3}},
       2,
       1,
       0,
       {},
       0,
       true,
       {"X,m", "Y,m", ""}},
      {"control bytes and long texts are shown shortened",
       "X,m;Y,m;Hz,nT;\n1;\x01\xff"
       "abcdefghijklmnopqrstuvwxyz;3;\n",
       {},
       2,
       1,
       0,
       {{2, "Y \"??abcdefghijklmnopqrstuv...\" is not a number"}},
       1,
       true,
       kEncHz},
      {"a line longer than the limit is refused unread",
       "X,m;Y,m;Hz,nT;\n" + std::string(5000, '1') + ";2;3;\n4;5;6;\n",
       {{4, 5, 6}},
       3,
       1,
       0,
       {{2, "longer than 4096 bytes"}},
       1,
       true,
       kEncHz},
      {"an overlong last line without a line end",
       "X,m;Y,m;Hz,nT;\n4;5;6;\n" + std::string(4097, '2'),
       {{4, 5, 6}},
       3,
       1,
       0,
       {{3, "longer than 4096 bytes"}},
       1,
       true,
       kEncHz},
      {"a line of exactly the limit is read",
       "X,m;Y,m;Hz,nT;\n1;2;" + std::string(4092, '0') + "\n",
       {{1, 2, 0}},
       2,
       1,
       0,
       {},
       0,
       true,
       kEncHz},
      {"seven bad lines: the first five are named",
       ManyBadLines(7),
       {{7, 8, 9}},
       9,
       1,
       0,
       {{2, "value \"x0\" is not a number"},
        {3, "value \"x1\" is not a number"},
        {4, "value \"x2\" is not a number"},
        {5, "value \"x3\" is not a number"},
        {6, "value \"x4\" is not a number"}},
       7,
       true,
       kEncHz},
  };
}

TEST(PointFileReader, TableOfInputsInEveryChunking) {
  for (const Case& c : Cases()) {
    // 0 feeds everything at once. The small sizes cut inside numbers, between CR and LF and inside
    // the byte-order mark; 4096 equals the line limit, so an overlong line is also spread over
    // several chunks.
    for (std::size_t chunk : {0, 1, 2, 3, 7, 4096}) {
      SCOPED_TRACE(::testing::Message() << c.label << ", chunks of " << chunk);
      const Read read = ReadInChunks(c.bytes, chunk);
      const PointFileSummary& s = read.summary;
      // Compares doubles exactly, without a tolerance: the parsed text must give the same value as
      // the literal in the table.
      EXPECT_EQ(read.points, c.points);
      EXPECT_EQ(s.readings, c.points.size());
      EXPECT_EQ(s.lines, c.lines);
      EXPECT_EQ(s.captionRows, c.captionRows);
      EXPECT_EQ(s.blankLines, c.blankLines);
      EXPECT_EQ(s.badLines, c.badCount);
      // Must be an ASSERT, since the loop below indexes both lists by the expected size. A
      // mismatch ends the whole test, including the remaining cases and chunk sizes.
      ASSERT_EQ(s.firstBadLines.size(), c.bad.size());
      for (std::size_t i = 0; i < c.bad.size(); ++i) {
        EXPECT_EQ(s.firstBadLines[i].lineNumber, c.bad[i].line);
        EXPECT_EQ(s.firstBadLines[i].reason, c.bad[i].reason);
      }
      EXPECT_EQ(s.hasCaptions, c.hasCaptions);
      EXPECT_EQ(s.captions.x, c.captions.x);
      EXPECT_EQ(s.captions.y, c.captions.y);
      EXPECT_EQ(s.captions.value, c.captions.value);
      // The captions are told once, before any reading.
      EXPECT_EQ(read.captionCalls, c.hasCaptions ? 1 : 0);
      EXPECT_EQ(read.pointsBeforeCaptions, 0u);
    }
  }
}

// Fixes the exact wording: "line" or "lines" by the count, "; " between entries, and a closing
// "..." when more lines are bad than are named. With six bad lines the count says 6, five are
// listed and the dots stand for the last.
TEST(PointFileReader, DescribesTheBadLines) {
  const struct {
    const char* label;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"none", "X,m;Y,m;Hz,nT;\n1;2;3;\n", ""},
      {"one", "X,m;Y,m;Hz,nT;\n1;2;\n", "1 line not read: line 2: 2 cells, 3 expected"},
      {"two", "X,m;Y,m;Hz,nT;\n1;2;3;\n1;4,5;3;\n1;2;3;4\n",
       "2 lines not read: line 3: Y \"4,5\" is not a number; line 4: 4 cells, 3 expected"},
      {"more than are named", ManyBadLines(6),
       "6 lines not read: line 2: value \"x0\" is not a number; line 3: value \"x1\" is not a "
       "number; line 4: value \"x2\" is not a number; line 5: value \"x3\" is not a number; "
       "line 6: value \"x4\" is not a number; ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The callback is left empty, because the description is built from the returned summary
    // alone.
    EXPECT_EQ(DescribeBadLines(ReadPointBytes(c.bytes, {})), c.text);
  }
}

// Data lines of a point file the converter wrote: every line that does not open a caption row
// (captions begin with a letter, numbers with a digit or '-').
std::uint64_t DataLinesOf(const std::string& text) {
  std::uint64_t lines = 0;
  std::istringstream in(text);
  // getline leaves the CR of a CR LF ending on the line, which does no harm as only the first
  // character is examined. The cast is needed because isdigit is undefined for negative char
  // values.
  for (std::string line; std::getline(in, line);)
    lines += !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-');
  return lines;
}

TEST(ReadPointFile, ReadsEveryPointFileTheConverterWrote) {
  int files = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(ZELVANE_TEST_DATA "/golden")) {
    const std::string name = entry.path().filename().string();
    // Takes only files lying directly in a folder named "expected" and carrying one of the two
    // prefixes, so the other files in the golden tree are passed over.
    const bool pointFile = entry.path().parent_path().filename() == "expected" &&
                           (name.starts_with("ENC_") || name.starts_with("GPS_"));
    if (!pointFile) continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    const std::string text = ReadFile(entry.path());
    std::uint64_t called = 0;
    const PointFileSummary s =
        ReadPointFile(entry.path(), [&](double, double, double) { ++called; });
    // The expected number comes from a separate count over the raw text, not from the reader, so
    // the two can disagree.
    EXPECT_EQ(s.readings, DataLinesOf(text));
    EXPECT_EQ(called, s.readings);
    // The reader also counts a last line without a line end, so equality with the number of '\n'
    // requires each file to end with one.
    EXPECT_EQ(s.lines, static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')));
    EXPECT_EQ(s.badLines, 0u) << DescribeBadLines(s);
    EXPECT_EQ(s.blankLines, 0u);
    // With no bad and no blank lines, whatever is not a reading must have been accepted as a
    // caption row.
    EXPECT_EQ(s.captionRows, s.lines - s.readings);
    EXPECT_TRUE(s.hasCaptions);
  }
  // Keeps the test from passing without having checked anything, for instance if the folder layout
  // or the prefixes change: at least 21 files must match.
  EXPECT_GT(files, 20);
}

// Repeated caption rows inside a file are counted as caption rows and neither end the reading nor
// turn into bad lines.
TEST(ReadPointFile, CombinedFileOfThreeLogsHasThreeCaptionRows) {
  const auto path =
      std::filesystem::path(ZELVANE_TEST_DATA) / "golden/folder-3c/expected/ENC_HZ_day1.txt";
  const PointFileSummary s = ReadPointFile(path, {});
  EXPECT_EQ(s.captionRows, 3u);
  EXPECT_EQ(s.readings, 684u);
  EXPECT_EQ(s.captions.x, "X,m");
  EXPECT_EQ(s.captions.value, "Hz,nT");
  EXPECT_EQ(s.badLines, 0u);
}

TEST(ReadPointFile, UnreadableFilesThrowWithPathAndReason) {
  TempDir dir;
  // This one file serves two cases: its parent is the folder that is opened as a file, and the
  // file itself stands where a path needs a folder.
  WriteFile(dir.Path() / "sub" / "keep.txt", "x");
  // The texts after the last colon are the system's own error messages, so they depend on the
  // platform. For a folder the expected failure is in reading, not in opening, hence "cannot
  // read".
  const struct {
    const char* label;
    std::string path;
    std::string message;
  } cases[] = {
      {"missing", dir / "missing.txt",
       "cannot open " + (dir / "missing.txt") + ": No such file or directory"},
      {"a folder", dir / "sub", "cannot read " + (dir / "sub") + ": Is a directory"},
      {"below a file", dir / "sub/keep.txt/x.txt",
       "cannot open " + (dir / "sub/keep.txt/x.txt") + ": Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A try block is used instead of EXPECT_THROW because the message is compared too. The failure
    // after the call is reached only if nothing was thrown; an exception of another type leaves
    // the test and fails it.
    try {
      ReadPointFile(c.path, {});
      ADD_FAILURE() << "no PointFileError";
    } catch (const PointFileError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace zelvane
