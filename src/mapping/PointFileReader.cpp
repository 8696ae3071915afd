/*
 * Turns the bytes of a point file into callbacks and a running summary, line by line. Feed cuts
 * each chunk at '\n' and passes whole lines to TakeLine, while KeepPartialLine stores an
 * unfinished end until a later chunk or Finish completes it. TakeLine sorts a line into blank,
 * reading, captions or refused. ReadPointBytes and ReadPointFile drive the same reader, from
 * memory or from disk, and must end with Finish, or a last line without a line end is lost.
 */
#include "mapping/PointFileReader.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/Platform.h"
#include "survey/NumberParsing.h"

namespace zelvane {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kQuotedTextBytes = 24;
constexpr std::size_t kReadBlockBytes = 1 << 20;

// A cell's text for a message: printable ASCII only, shortened.
std::string Quoted(std::string_view text) {
  // Works byte by byte, so a two-byte UTF-8 letter shows as two question marks; 30 bytes come out
  // as the first 24 and three dots.
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kQuotedTextBytes; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    out += (byte >= 0x20 && byte < 0x7F) ? static_cast<char>(byte) : '?';
  }
  if (text.size() > kQuotedTextBytes) out += "...";
  return out + "\"";
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// The cells of a line split at ';'; the one ';' that ends a well-formed line leaves no cell.
std::vector<std::string_view> SplitCells(std::string_view line) {
  // The cells are views into the line, so they are good only as long as its bytes are. "1;2;3;"
  // and "1;2;3" both give three cells; "1;2;3;;" gives four, the last one empty.
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(';', start);
    if (end == std::string_view::npos) {
      if (start < line.size()) cells.push_back(line.substr(start));
      return cells;
    }
    cells.push_back(line.substr(start, end - start));
    start = end + 1;
  }
}

struct ParsedPoint {
  double x = 0, y = 0, value = 0;
};

// The point of a line, or why it is not one.
std::optional<ParsedPoint> ParsePoint(const std::vector<std::string_view>& cells,
                                      std::string* whyNot) {
  if (cells.size() != 3) {
    *whyNot =
        std::to_string(cells.size()) + (cells.size() == 1 ? " cell" : " cells") + ", 3 expected";
    return std::nullopt;
  }
  static constexpr std::array<const char*, 3> kNames{"X", "Y", "value"};
  std::array<double, 3> numbers{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<double> number = TryParseNumber(cells[i]);
    if (!number) {
      *whyNot = std::string(kNames[i]) + " " + Quoted(cells[i]) + " is not a number";
      return std::nullopt;
    }
    numbers[i] = *number;
  }
  return ParsedPoint{numbers[0], numbers[1], numbers[2]};
}

}  // namespace

PointFileReader::PointFileReader(PointCallback onPoint, PointCaptionsCallback onCaptions)
    : onPoint_(std::move(onPoint)), onCaptions_(std::move(onCaptions)) {}

void PointFileReader::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
      KeepPartialLine(bytes);
      return;
    }
    const std::string_view piece = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    if (partial_.empty() && !partialTooLong_) {
      TakeLine(piece);
      continue;
    }
    // The piece ends the kept line. If the two together are too long, KeepPartialLine empties
    // partial_ and sets the flag, and TakeLine refuses the empty text because of that flag, so it
    // is cleared only after the call.
    KeepPartialLine(piece);
    const std::string line = std::exchange(partial_, {});
    TakeLine(line);
    partialTooLong_ = false;
  }
}

const PointFileSummary& PointFileReader::Finish() {
  // An overlong line has an empty partial_, so the flag is tested too; otherwise such a last line
  // would go uncounted.
  if (!partial_.empty() || partialTooLong_) {
    const std::string line = std::exchange(partial_, {});
    TakeLine(line);
    partialTooLong_ = false;
  }
  return summary_;
}

void PointFileReader::KeepPartialLine(std::string_view piece) {
  if (partialTooLong_) return;
  // Checked before appending, so partial_ never grows past the limit: 4096 bytes are kept, 4097
  // drop the line.
  if (partial_.size() + piece.size() > kMaxPointLineBytes) {
    partialTooLong_ = true;
    partial_.clear();
    partial_.shrink_to_fit();
    return;
  }
  partial_.append(piece);
}

void PointFileReader::TakeLine(std::string_view line) {
  ++summary_.lines;
  // Measured with a trailing '\r' still on. This return leaves seenContent_ alone, so the captions
  // may still follow an overlong line.
  if (partialTooLong_ || line.size() > kMaxPointLineBytes) {
    Refuse("longer than " + std::to_string(kMaxPointLineBytes) + " bytes");
    return;
  }
  if (summary_.lines == 1 && line.starts_with(kUtf8ByteOrderMark))
    line.remove_prefix(kUtf8ByteOrderMark.size());
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (IsBlank(line)) {
    ++summary_.blankLines;
    return;
  }

  const std::vector<std::string_view> cells = SplitCells(line);
  std::string whyNot;
  const std::optional<ParsedPoint> point = ParsePoint(cells, &whyNot);
  const bool first = !seenContent_;
  seenContent_ = true;
  if (point) {
    ++summary_.readings;
    if (onPoint_) onPoint_(point->x, point->y, point->value);
    return;
  }
  // Whatever the number of its cells, the first line with content that is no reading becomes the
  // captions rather than a bad line.
  if (first) {
    TakeCaptions(line);
    return;
  }
  // A combined file repeats the caption row for every log it gathers.
  const bool repeatedCaptions = summary_.hasCaptions && cells.size() == 3 &&
                                cells[2] == summary_.captions.value && !TryParseNumber(cells[0]);
  // With "nT" as the value caption, "X;Y;nT;" is a repeat, but "12;a;nT;" opens with a number and
  // is refused as a bad line.
  if (repeatedCaptions) {
    ++summary_.captionRows;
    return;
  }
  Refuse(std::move(whyNot));
}

void PointFileReader::TakeCaptions(std::string_view line) {
  const std::vector<std::string_view> cells = SplitCells(line);
  PointCaptions& captions = summary_.captions;
  // Captions missing from a short row stay empty. The cells are copied into strings, as the line's
  // bytes need not outlast the call.
  if (cells.size() > 0) captions.x = cells[0];
  if (cells.size() > 1) captions.y = cells[1];
  if (cells.size() > 2) captions.value = cells[2];
  summary_.hasCaptions = true;
  ++summary_.captionRows;
  if (onCaptions_) onCaptions_(captions);
}

void PointFileReader::Refuse(std::string reason) {
  ++summary_.badLines;
  if (summary_.firstBadLines.size() < kReportedBadLines)
    summary_.firstBadLines.push_back({summary_.lines, std::move(reason)});
}

PointFileSummary ReadPointBytes(std::string_view bytes, const PointCallback& onPoint,
                                const PointCaptionsCallback& onCaptions) {
  PointFileReader reader(onPoint, onCaptions);
  reader.Feed(bytes);
  return reader.Finish();
}

PointFileSummary ReadPointFile(const std::filesystem::path& path, const PointCallback& onPoint,
                               const PointCaptionsCallback& onCaptions) {
  // The platform layer takes UTF-8 names on every system (wide names on Windows).
  const std::u8string u8 = path.u8string();
  const std::string name(u8.begin(), u8.end());
  const auto fail = [&name](const char* what, int error) {
    return PointFileError(std::string(what) + " " + name + ": " + platform::ErrorText(error));
  };
  platform::File file;
  if (const int error = platform::OpenFile(name, platform::OpenMode::Read, file); error != 0)
    throw fail("cannot open", error);

  PointFileReader reader(onPoint, onCaptions);
  std::vector<char> block(kReadBlockBytes);
  while (true) {
    int error = 0;
    const long long got = file.Read(block.data(), block.size(), error);
    // Readings from the blocks before have already gone to onPoint, so a caller that catches this
    // holds part of the file.
    if (got < 0) throw fail("cannot read", error);
    if (got == 0) break;
    reader.Feed(std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
  return reader.Finish();
}

std::string DescribeBadLines(const PointFileSummary& summary) {
  if (summary.badLines == 0) return {};
  std::string text = std::to_string(summary.badLines) +
                     (summary.badLines == 1 ? " line not read: " : " lines not read: ");
  for (std::size_t i = 0; i < summary.firstBadLines.size(); ++i) {
    if (i > 0) text += "; ";
    text += "line " + std::to_string(summary.firstBadLines[i].lineNumber) + ": " +
            summary.firstBadLines[i].reason;
  }
  // With 7 bad lines, five are named and the dots stand for the other two.
  if (summary.badLines > summary.firstBadLines.size()) text += "; ...";
  return text;
}

}  // namespace zelvane
