#include "output/PointFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output/FileWriter.h"
#include "output/PointFilesWriter.h"

#include <algorithm>
#include <array>
#include <memory>

namespace zelvane {

FileWriteError::FileWriteError(const std::string& path, int errnum)
    : std::runtime_error(path + ": " + std::strerror(errnum)), path_(path) {}

FileWriteError::FileWriteError(const std::string& path, const std::string& what)
    : std::runtime_error(path + ": " + what), path_(path) {}

std::string ChangeExtensionToTxt(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  std::string out(dot == std::string_view::npos ? name : name.substr(0, dot));
  out += ".txt";
  return out;
}

std::string PointFileName(ConverterVariant variant, ArrangeMode mode, int table,
                          std::string_view currentLogName) {
  std::string name(FilePrefix(variant, mode, table));
  name += ChangeExtensionToTxt(currentLogName);
  return name;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

void WriteTableLines(const PointTableSet& set, int table, LineSink& sink) {
  constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  std::string buffer;
  const std::size_t rows = set.RowCount();
  buffer.reserve(std::min(kFlushAt, rows * 48) + 4096);
  for (std::size_t r = 0; r < rows; ++r) {
    for (int c = 0; c < 3; ++c) {
      set.AppendCell(buffer, table, c, r);
      buffer += ';';
    }
    buffer += "\r\n";
    if (buffer.size() >= kFlushAt) {
      sink.Write(buffer);
      buffer.clear();
    }
  }
  if (!buffer.empty()) sink.Write(buffer);
}

namespace {

// Writes one table's file on its own (the path of a single-pass save that failed later on).
void SaveOneTable(const PointTableSet& set, int table, const std::string& path) {
  ReplacingFileWriter writer(path);
  WriteTableLines(set, table, writer);
  writer.Commit();
}

}  // namespace

std::vector<std::string> SavePointFiles(const PointTableSet& set, std::string_view currentLogName,
                                        const std::string& folder) {
  // One pass over the rows writes every table; X and Y are formatted once per row.
  std::unique_ptr<PointFilesWriter> writer;
  try {
    writer = std::make_unique<PointFilesWriter>(set.Variant(), set.Mode(), folder, currentLogName);
    std::array<std::array<std::string, 3>, 3> cells;
    for (int t = 0; t < set.TableCount(); ++t)
      for (int c = 0; c < 3; ++c) cells[t][c] = set.CellText(t, c, 0);
    writer->AppendTextRow(cells);
    std::string xy;
    std::int32_t values[3];
    const std::size_t placed = set.PlacedCount();
    for (std::size_t r = 1; r < set.RowCount(); ++r) {
      if (r <= placed) {
        xy.clear();
        set.AppendXY(xy, r);
        for (int t = 0; t < set.TableCount(); ++t) values[t] = set.Value(t, r - 1);
        writer->AppendRow(xy, values);
      } else {
        for (auto& table : cells)
          for (auto& cell : table) cell.clear();
        writer->AppendTextRow(cells);
      }
    }
    return writer->Commit();
  } catch (const FileWriteError&) {
    // Writing stops at the first failing table, as if the files were written one after
    // another: the tables before it are completed and kept, the rest are not written.
    const int failed = writer ? writer->FailedTable() : -1;
    const int committed = writer ? writer->CommittedCount() : 0;
    writer.reset();
    if (failed >= 0) {
      for (int t = committed; t < failed; ++t) {
        const std::string path =
            JoinPath(folder, PointFileName(set.Variant(), set.Mode(), t, currentLogName));
        SaveOneTable(set, t, path);
      }
    }
    throw;
  }
}

}  // namespace zelvane
