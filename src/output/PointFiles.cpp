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
