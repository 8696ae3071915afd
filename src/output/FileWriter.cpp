#include "output/FileWriter.h"

#include <atomic>
#include <cerrno>
#include <vector>

#include "output/LeftoverTemporaries.h"
#include "platform/Platform.h"
#include "survey/PathNames.h"

namespace zelvane {

FileWriteError::FileWriteError(const std::string& path, int errnum)
    : std::runtime_error(path + ": " + platform::ErrorText(errnum)) {}

namespace {

std::atomic<long long> gFaultAfter{-1};
std::atomic<bool> gWriteThrough{false};

// Writes everything or throws; the fault seam lets tests fill the "disk" on demand.
void WriteAll(platform::File& file, std::string_view bytes, const std::string& path) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    std::size_t chunk = left;
    long long budget = gFaultAfter.load();
    if (budget >= 0) {
      if (budget == 0) throw FileWriteError(path, ENOSPC);
      if (static_cast<long long>(chunk) > budget) chunk = static_cast<std::size_t>(budget);
      gFaultAfter.store(budget - static_cast<long long>(chunk));
    }
    int error = 0;
    const long long n = file.Write(p, chunk, error);
    if (n < 0) throw FileWriteError(path, error);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void SetWriteFaultAfterBytes(long long bytes) { gFaultAfter.store(bytes); }

void SetWriteThrough(bool on) { gWriteThrough.store(on); }
bool WriteThrough() { return gWriteThrough.load(); }

AppendingFileWriter::AppendingFileWriter(std::string path)
    : file_(std::make_unique<ReplacingFileWriter>(std::move(path))) {}

AppendingFileWriter::~AppendingFileWriter() {
  if (!file_) return;
  try {
    file_->Commit();  // what was written before a failure stays, as it would in place
  } catch (const FileWriteError&) {
  }
}

void AppendingFileWriter::Write(std::string_view bytes) {
  if (!file_) throw FileWriteError("", EBADF);
  file_->Write(bytes);
}

void AppendingFileWriter::Close() {
  if (!file_) return;
  const std::unique_ptr<ReplacingFileWriter> file = std::move(file_);
  file->Commit();
}

ReplacingFileWriter::ReplacingFileWriter(std::string path) : path_(std::move(path)) {
  platform::ReportOversizeWritesAsErrors();
  if (gFaultAfter.load() == 0) throw FileWriteError(path_, ENOSPC);
  target_ = path_;
  unsigned permissions = platform::NewFilePermissions();
  bool existing = false;
  platform::FileStatus status;
  if (platform::StatusOfPath(path_, status, /*followLinks=*/false) == 0) {
    // A link is written through, as an open for writing would.
    if (status.isLink) target_ = platform::ResolveLinks(path_);
    if (platform::StatusOfPath(target_, status) == 0) {
      // An existing file must be one that could be opened for writing: a read-only file or
      // a folder of that name fails here, as the truncating open would.
      platform::File probe;
      if (const int error = platform::OpenFile(target_, platform::OpenMode::WriteExisting, probe))
        throw FileWriteError(path_, error);
      permissions = status.permissions;
      existing = true;
    }
  }
  if (const std::vector<std::string> removed =
          RemoveLeftoverTemporaries(target_, platform::CurrentTime());
      !removed.empty())
    if (const LeftoverNotice notice = CurrentLeftoverNotice())
      for (const std::string& leftover : removed) notice(leftover);
  const int error =
      platform::CreateTemporaryFile(TemporaryPrefixFor(target_), file_, tempPath_, tempRecord_);
  if (error != 0) {
    if (existing && (error == EACCES || error == EPERM || error == EROFS)) {
      // The folder takes no new files, but the file itself may be rewritten in place.
      if (const int openError =
              platform::OpenFile(target_, platform::OpenMode::TruncateExisting, file_))
        throw FileWriteError(path_, openError);
      inPlace_ = true;
      return;
    }
    throw FileWriteError(path_, error);
  }
  platform::SetPermissions(file_, permissions);
}

ReplacingFileWriter::~ReplacingFileWriter() {
  file_ = platform::File();  // closed before the temporary file is removed
  if (!tempPath_.empty()) platform::RemoveFile(tempPath_);
  tempRecord_.Forget();  // only once the file is gone
}

void ReplacingFileWriter::Write(std::string_view bytes) {
  if (!file_.IsOpen()) throw FileWriteError(path_, EBADF);
  WriteAll(file_, bytes, path_);
}

void ReplacingFileWriter::Commit() {
  const bool writeThrough = gWriteThrough.load();
  if (writeThrough && file_.IsOpen())
    if (const int error = platform::FlushToDisk(file_)) throw FileWriteError(path_, error);
  if (const int error = file_.Close()) throw FileWriteError(path_, error);
  if (inPlace_) return;
  if (const int error = platform::ReplaceFile(tempPath_, target_))
    throw FileWriteError(path_, error);
  tempPath_.clear();
  tempRecord_.Forget();  // after the rename: a signal in between finds nothing to remove
  if (writeThrough)
    if (const int error = platform::FlushFolder(FolderOfPath(target_)))
      throw FileWriteError(path_, error);
}

}  // namespace zelvane
