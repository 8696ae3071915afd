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

FileWriteError::FileWriteError(Cause cause, const std::string& message)
    : std::runtime_error(message), cause_(cause) {}

namespace {

std::atomic<long long> gFaultAfter{-1};
std::atomic<int> gCreationFault{0};
std::atomic<bool> gWriteThrough{false};
std::atomic<bool> gInPlaceAllowed{false};

bool FolderRefusesFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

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
void SetTemporaryCreationFault(int error) { gCreationFault.store(error); }

void SetWriteThrough(bool on) { gWriteThrough.store(on); }
bool WriteThrough() { return gWriteThrough.load(); }

void SetInPlaceAllowed(bool allowed) { gInPlaceAllowed.store(allowed); }
bool InPlaceAllowed() { return gInPlaceAllowed.load(); }

ReplacingFileWriter::ReplacingFileWriter(std::string path) : path_(std::move(path)) {
  platform::ReportOversizeWritesAsErrors();
  if (gFaultAfter.load() == 0) throw FileWriteError(path_, ENOSPC);
  // A link is written through, as an open for writing would, also one whose target is yet
  // to be made.
  target_ = platform::FinalLinkTarget(path_);
  // A name the file system cannot take fails before anything is written.
  if (BareFileName(target_).size() > platform::kLongestFileNameBytes)
    throw FileWriteError(path_, ENAMETOOLONG);
  unsigned permissions = platform::NewFilePermissions();
  bool existing = false;
  platform::FileStatus status;
  if (platform::StatusOfPath(target_, status) == 0) {
    if (status.isFolder) throw FileWriteError(path_, EISDIR);
    // A device, FIFO or socket would be replaced by a plain file (or blocked on).
    if (!status.isRegular)
      throw FileWriteError(FileWriteError::Cause::NotRegular,
                           "cannot replace " + path_ + ": not a regular file");
    // An existing file must be one that could be opened for writing: a read-only file fails
    // here, as the truncating open would.
    platform::File probe;
    if (const int error = platform::OpenFile(target_, platform::OpenMode::WriteExisting, probe))
      throw FileWriteError(path_, error);
    permissions = status.permissions;
    existing = true;
  }
  if (const std::vector<std::string> removed =
          RemoveLeftoverTemporaries(target_, platform::CurrentTime());
      !removed.empty())
    if (const LeftoverNotice notice = CurrentLeftoverNotice())
      for (const std::string& leftover : removed) notice(leftover);
  int error = gCreationFault.load();
  if (error == 0)
    error =
        platform::CreateTemporaryFile(TemporaryPrefixFor(target_), file_, tempPath_, tempRecord_);
  if (error != 0) {
    if (existing && FolderRefusesFiles(error)) {
      if (!gInPlaceAllowed.load())
        throw FileWriteError(FileWriteError::Cause::FolderNotWritable,
                             "cannot replace " + path_ + ": the folder is not writable");
      // Asked for: the file is rewritten where it stands (a failure midway truncates it).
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

void ReplacingFileWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  int error = gWriteThrough.load() && file_.IsOpen() ? platform::FlushToDisk(file_) : 0;
  if (const int closeError = file_.Close(); error == 0) error = closeError;
  if (error != 0) {
    // What the system could not store is never put in place.
    if (!tempPath_.empty()) platform::RemoveFile(tempPath_);
    tempPath_.clear();
    tempRecord_.Forget();
    throw FileWriteError(path_, error);
  }
}

void ReplacingFileWriter::Commit() {
  Finish();
  if (inPlace_) return;
  if (tempPath_.empty()) throw FileWriteError(path_, EBADF);  // committed before
  if (const int error = platform::ReplaceFile(tempPath_, target_))
    throw FileWriteError(path_, error);
  tempPath_.clear();
  tempRecord_.Forget();  // after the rename: a signal in between finds nothing to remove
  if (gWriteThrough.load())
    if (const int error = platform::FlushFolder(FolderOfPath(target_)))
      throw FileWriteError(path_, error);
}

void PendingFiles::Add(std::unique_ptr<ReplacingFileWriter> file) {
  file->Finish();
  files_.push_back(std::move(file));
}

void PendingFiles::Commit() {
  std::vector<std::unique_ptr<ReplacingFileWriter>> files = std::move(files_);
  files_.clear();
  for (auto& file : files) file->Commit();
}

}  // namespace zelvane
