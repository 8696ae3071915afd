#pragma once
// Point files: one X;Y;value text file per point table, CR LF line ends, caption row first.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "output/PointTable.h"

namespace zelvane {

// An output file that could not be created or written; what() holds the OS error.
class FileWriteError : public std::runtime_error {
 public:
  FileWriteError(const std::string& path, int errnum);
  FileWriteError(const std::string& path, const std::string& what);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// "run07.csv" -> "run07.txt"; a name without '.' gets ".txt" appended.
std::string ChangeExtensionToTxt(std::string_view name);

// Name of the point file of one table: prefix + log name with extension ".txt".
std::string PointFileName(ConverterVariant variant, ArrangeMode mode, int table,
                          std::string_view currentLogName);

// Appends the lines of one table (every row, caption first) to `out`, flushing to `sink`
// whenever the buffer grows past its limit.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};
void WriteTableLines(const PointTableSet& set, int table, LineSink& sink);

// Writes the point files of `set` into `folder` ("" for the working directory), in table
// order. Each file is written to a temporary name beside it and renamed over the target when
// complete, so a failed save never leaves a truncated file. Throws FileWriteError at the
// first failure; files completed before it stay. Returns the paths written.
std::vector<std::string> SavePointFiles(const PointTableSet& set, std::string_view currentLogName,
                                        const std::string& folder);

// Joins a folder and a file name ("" folder: the name itself).
std::string JoinPath(const std::string& folder, std::string_view name);

}  // namespace zelvane
