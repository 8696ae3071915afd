#pragma once
// The byte layer of the output files: writers that report every failure with the operating
// system's error.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace zelvane {

// An output file that could not be created or written; what() holds the path and the OS error,
// or the writer's own refusal ("cannot replace X: the folder is not writable").
class FileWriteError : public std::runtime_error {
 public:
  enum class Cause {
    System,             // the OS error, as "X: <error text>"
    FolderNotWritable,  // an existing file in a folder that takes no new file
    NotRegular,         // a device, FIFO or socket of the target's name
  };
  FileWriteError(const std::string& path, int errnum);
  FileWriteError(Cause cause, const std::string& message);
  Cause WhatCause() const { return cause_; }

 private:
  Cause cause_ = Cause::System;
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

// Writes a temporary file beside the target and renames it over the target on Commit(), so
// a failure never leaves a truncated file where an earlier complete one stood. A target that
// is a symbolic link is written through it: the temporary file lies beside the link's final
// target and replaces that. An existing target keeps its permissions; one that is not a
// regular file (a device, FIFO, socket or folder) or that could not be opened for writing
// fails at once, before anything is written. Where the folder takes no new files, an existing
// target is refused ("the folder is not writable") unless rewriting in place is allowed
// (SetInPlaceAllowed), which a failure midway leaves truncated.
class ReplacingFileWriter : public LineSink {
 public:
  explicit ReplacingFileWriter(std::string path);
  ~ReplacingFileWriter() override;  // removes the temporary file unless committed
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

  void Write(std::string_view bytes) override;
  // Closes the file, its data on the disk first with write-through; the target is untouched.
  // Throws FileWriteError (data the system could not store). Nothing more can be written.
  void Finish();
  // Finishes the file when not yet finished, then puts it in place of the target.
  void Commit();

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string target_;  // path_ with its links followed
  std::string tempPath_;
  platform::TemporaryFileRecord tempRecord_;  // removed by a signal that ends the process
  platform::File file_;
  bool finished_ = false;
  bool inPlace_ = false;
};

// Files written whole and finished, put in place together at the end of a run: a run that
// fails before Commit() drops them (each temporary file removed, every target as it was).
class PendingFiles {
 public:
  PendingFiles() = default;
  PendingFiles(const PendingFiles&) = delete;
  PendingFiles& operator=(const PendingFiles&) = delete;

  // Finishes `file` (FileWriteError when its data cannot be stored) and keeps it.
  void Add(std::unique_ptr<ReplacingFileWriter> file);
  // Puts every file in place in the order added; throws FileWriteError at the first that
  // cannot be (the later ones are dropped).
  void Commit();
  bool Empty() const { return files_.empty(); }

 private:
  std::vector<std::unique_ptr<ReplacingFileWriter>> files_;
};

// Rewriting an existing file in place where its folder takes no new file (the converter's
// --in-place). Off by default: such a file is refused.
void SetInPlaceAllowed(bool allowed);
bool InPlaceAllowed();

// With write-through on, a committed file's data reaches the disk before it replaces the old
// one, and the rename reaches it after (a power loss then leaves the old or the new file).
// Off by default: a crash of the process alone leaves the old or the new file either way.
void SetWriteThrough(bool on);
bool WriteThrough();

// Test seams: after this many more bytes every write fails with ENOSPC (negative: never);
// every temporary file creation fails with `error` (0: none), as in a folder that takes no
// new file, which permissions cannot show to a process run by root.
void SetWriteFaultAfterBytes(long long bytes);
void SetTemporaryCreationFault(int error);

}  // namespace zelvane
