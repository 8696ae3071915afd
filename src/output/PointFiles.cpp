#include "output/PointFiles.h"

#include <algorithm>

#include "output/PointFileFormat.h"
#include "survey/PathNames.h"

namespace zelvane {

namespace {

// The lines of table `table`: caption, one line per placed row (its X;Y; text from `appendXY`),
// an empty line per row left unplaced; handed to `sink` a flush's worth at a time.
template <typename AppendXY>
void WriteLines(const PointTableSet& set, int table, LineSink& sink, AppendXY appendXY) {
  std::string buffer;
  const std::size_t rows = set.RowCount();
  buffer.reserve(std::min(kFlushThresholdBytes, rows * 48) + 4096);
  AppendCaptionLine(buffer, set.Caption(table, 0), set.Caption(table, 1), set.Caption(table, 2));
  for (std::size_t r = 1; r < rows; ++r) {
    if (r <= set.PlacedCount()) {
      appendXY(buffer, r);
      AppendValueAndLineEnd(buffer, set.Value(table, r));
    } else {
      AppendEmptyLine(buffer);
    }
    if (buffer.size() >= kFlushThresholdBytes) {
      sink.Write(buffer);
      buffer.clear();
    }
  }
  if (!buffer.empty()) sink.Write(buffer);
}

}  // namespace

void WriteTableLines(const PointTableSet& set, int table, LineSink& sink) {
  WriteLines(set, table, sink,
             [&set](std::string& buffer, std::size_t r) { set.AppendXY(buffer, r); });
}

void WriteEveryTableLines(const PointTableSet& set, const std::vector<LineSink*>& sinks) {
  // The X;Y; texts of every placed row, end to end: ends[r - 1] is where row r's text ends.
  std::string xy;
  std::vector<std::size_t> ends;
  xy.reserve(set.PlacedCount() * 24);
  ends.reserve(set.PlacedCount());
  for (std::size_t r = 1; r <= set.PlacedCount(); ++r) {
    set.AppendXY(xy, r);
    ends.push_back(xy.size());
  }
  for (int t = 0; t < set.TableCount(); ++t)
    WriteLines(set, t, *sinks[static_cast<std::size_t>(t)],
               [&xy, &ends](std::string& buffer, std::size_t r) {
                 const std::size_t start = r == 1 ? 0 : ends[r - 2];
                 buffer.append(xy, start, ends[r - 1] - start);
               });
}

std::vector<std::string> SavePointFiles(const PointTableSet& set, std::string_view currentLogName,
                                        const std::string& folder) {
  // One file after another: a failure leaves the files before it complete and writes none
  // of the files after it.
  std::vector<std::string> written;
  for (int t = 0; t < set.TableCount(); ++t) {
    const std::string path =
        JoinPath(folder, PointFileName(set.Variant(), set.Mode(), t, currentLogName));
    ReplacingFileWriter writer(path);
    WriteTableLines(set, t, writer);
    writer.Commit();
    written.push_back(path);
  }
  return written;
}

}  // namespace zelvane
