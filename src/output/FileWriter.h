#pragma once
// Writers of output files that report every failure with the operating system's error.

#include <cstdint>
#include <string>
#include <string_view>

#include "output/PointFiles.h"

namespace zelvane {

// Appends to a newly created (or truncated) file as bytes arrive; used for the combined
// files of a folder run, which grow log by log and keep what was written before a failure.
class AppendingFileWriter : public LineSink {
 public:
  explicit AppendingFileWriter(std::string path);
  ~AppendingFileWriter() override;
  AppendingFileWriter(const AppendingFileWriter&) = delete;
  AppendingFileWriter& operator=(const AppendingFileWriter&) = delete;

  void Write(std::string_view bytes) override;
  void Close();
  const std::string& Path() const { return path_; }

  // Bytes written so far, and a cut back to an earlier size (best effort: used to drop a
  // partly appended log after a write fault).
  std::uint64_t Size() const { return size_; }
  void TruncateTo(std::uint64_t size) noexcept;

 private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Writes a temporary file beside the target and renames it over the target on Commit(), so
// a failure never leaves a truncated file where an earlier complete one stood.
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
  std::string tempPath_;
  int fd_ = -1;
};

// Test seam: after this many more bytes every write fails with ENOSPC (negative: never).
void SetWriteFaultAfterBytes(long long bytes);

}  // namespace zelvane
