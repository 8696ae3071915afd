#pragma once
// The byte layer of the output files: writers that report every failure with the operating
// system's error.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace zelvane {

// An output file that could not be created or written; what() holds the path and the OS error.
class FileWriteError : public std::runtime_error {
 public:
  FileWriteError(const std::string& path, int errnum);
};

// Where formatted bytes go.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Writers gather this many bytes before they hand them to a sink: large buffers, never a
// write per line.
constexpr std::size_t kFlushThresholdBytes = std::size_t{1} << 20;

class ReplacingFileWriter;

// Appends to a file as bytes arrive; used for the combined files of a folder run, which grow
// log by log. The bytes go to a temporary file beside the target that replaces it on Close(),
// so a run killed midway leaves the earlier file whole. A run that fails to write (a full
// disk) still puts what was written before the failure in place when the writer is dropped.
class AppendingFileWriter : public LineSink {
 public:
  explicit AppendingFileWriter(std::string path);
  ~AppendingFileWriter() override;
  AppendingFileWriter(const AppendingFileWriter&) = delete;
  AppendingFileWriter& operator=(const AppendingFileWriter&) = delete;

  void Write(std::string_view bytes) override;
  void Close();

 private:
  std::unique_ptr<ReplacingFileWriter> file_;  // null once closed
};

// Writes a temporary file beside the target and renames it over the target on Commit(), so
// a failure never leaves a truncated file where an earlier complete one stood. An existing
// target keeps its permissions and is written through a link; one that could not be opened
// for writing fails at once. Where the folder takes no new files but the existing file is
// writable, the file is rewritten in place.
class ReplacingFileWriter : public LineSink {
 public:
  explicit ReplacingFileWriter(std::string path);
  ~ReplacingFileWriter() override;  // removes the temporary file unless committed
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

  void Write(std::string_view bytes) override;
  void Commit();

 private:
  std::string path_;
  std::string target_;  // path_ with a link resolved
  std::string tempPath_;
  platform::TemporaryFileRecord tempRecord_;  // removed by a signal that ends the process
  platform::File file_;
  bool inPlace_ = false;
};

// With write-through on, a committed file's data reaches the disk before it replaces the old
// one, and the rename reaches it after (a power loss then leaves the old or the new file).
// Off by default: a crash of the process alone leaves the old or the new file either way.
void SetWriteThrough(bool on);
bool WriteThrough();

// Test seam: after this many more bytes every write fails with ENOSPC (negative: never).
void SetWriteFaultAfterBytes(long long bytes);

}  // namespace zelvane
