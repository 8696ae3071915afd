#include "export/StagedFile.h"

#include <cerrno>

#include "export/ExportError.h"
#include "output/FileWriter.h"
#include "platform/Platform.h"
#include "survey/PathNames.h"

namespace zelvane {

namespace {

std::string Reason(const std::string& path, int errnum) {
  return path + ": " + platform::ErrorText(errnum);
}

// Files a GDAL driver may leave beside the one it writes: SQLite's rollback journal and
// write-ahead log with its index, PAM metadata, external overviews, scratch copies.
constexpr const char* kSidecarSuffixes[] = {"-journal", "-wal", "-shm", ".aux.xml", ".ovr", ".tmp"};

}  // namespace

StagedFile::StagedFile(std::string target, const std::vector<std::string>& driverSidecars)
    : target_(std::move(target)) {
  if (platform::IsFolder(target_)) throw ExportError(Reason(target_, EISDIR));

  const std::size_t slash = target_.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  const std::string extension =
      dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);

  // The name is reserved only to prove the folder takes files and to pick a free name; the
  // driver creates the file itself, under that name with the target's extension. The probe
  // is recorded too, so that no moment leaves an unrecorded file behind.
  platform::File probe;
  platform::TemporaryFileRecord probeRecord;
  std::string reserved;
  if (const int error = platform::CreateTemporaryFile(folder + "." + name + ".zelvane-", probe,
                                                      reserved, probeRecord);
      error != 0)
    throw ExportError(Reason(target_, error));
  temporary_ = reserved + extension;
  for (const char* suffix : kSidecarSuffixes) sidecars_.push_back(temporary_ + suffix);
  for (const std::string& suffix : driverSidecars) sidecars_.push_back(temporary_ + suffix);
  records_.reserve(1 + sidecars_.size());
  records_.emplace_back(temporary_);
  for (const std::string& sidecar : sidecars_) records_.emplace_back(sidecar);
  probe = platform::File();
  platform::RemoveFile(reserved);
}

StagedFile::~StagedFile() {
  if (!committed_) Discard();
}

void StagedFile::Discard() {
  if (temporary_.empty()) return;
  platform::RemoveFile(temporary_);
  RemoveSidecars();
}

void StagedFile::RemoveSidecars() {
  for (const std::string& sidecar : sidecars_) platform::RemoveFile(sidecar);
  records_.clear();
}

void StagedFile::Commit() {
  if (WriteThrough()) {
    // The driver has closed the file; its data reaches the disk before the rename.
    platform::File written;
    if (platform::OpenFile(temporary_, platform::OpenMode::Read, written) == 0)
      (void)platform::FlushToDisk(written);
  }
  if (const int error = platform::ReplaceFile(temporary_, target_); error != 0) {
    Discard();
    throw ExportError(Reason(target_, error));
  }
  committed_ = true;
  if (WriteThrough()) (void)platform::FlushFolder(FolderOfPath(target_));
  RemoveSidecars();
}

}  // namespace zelvane
