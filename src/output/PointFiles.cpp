#include "output/PointFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output/FileWriter.h"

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
