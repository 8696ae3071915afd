#include "output/PointFiles.h"

#include <algorithm>

#include "output/PointFileFormat.h"
#include "survey/PathNames.h"

namespace zelvane {

void WriteTableLines(const PointTableSet& set, int table, LineSink& sink) {
  std::string buffer;
  const std::size_t rows = set.RowCount();
  buffer.reserve(std::min(kFlushThresholdBytes, rows * 48) + 4096);
  AppendCaptionLine(buffer, set.Caption(table, 0), set.Caption(table, 1), set.Caption(table, 2));
  for (std::size_t r = 1; r < rows; ++r) {
    if (r <= set.PlacedCount()) {
      set.AppendXY(buffer, r);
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
  const std::size_t rows = set.RowCount();
  for (int t = 0; t < set.TableCount(); ++t) {
    LineSink& sink = *sinks[static_cast<std::size_t>(t)];
    std::string buffer;
    buffer.reserve(std::min(kFlushThresholdBytes, rows * 48) + 4096);
    AppendCaptionLine(buffer, set.Caption(t, 0), set.Caption(t, 1), set.Caption(t, 2));
    for (std::size_t r = 1; r < rows; ++r) {
      if (r <= set.PlacedCount()) {
        const std::size_t start = r == 1 ? 0 : ends[r - 2];
        buffer.append(xy, start, ends[r - 1] - start);
        AppendValueAndLineEnd(buffer, set.Value(t, r));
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
