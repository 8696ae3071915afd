#include "export/StagedFile.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "export/ExportError.h"
#include "output/FileWriter.h"
#include "output/LeftoverTemporaries.h"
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
  // A link is written through: the file replaced is the link's final target, and the
  // temporary file lies beside it, as for every other output.
  final_ = platform::FinalLinkTarget(target_);
  platform::FileStatus status;
  bool existing = false;
  if (platform::StatusOfPath(final_, status) == 0) {
    if (status.isFolder) throw ExportError(Reason(target_, EISDIR));
    // A device, FIFO or socket is never renamed over.
    if (!status.isRegular) throw ExportError("cannot replace " + target_ + ": not a regular file");
    existing = true;
    permissions_ = status.permissions;
  }

  const std::string name = BareFileName(final_);
  const std::size_t dot = name.rfind('.');
  const std::string extension =
      dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  std::size_t longestSuffix = 0;
  for (const char* suffix : kSidecarSuffixes)
    longestSuffix = std::max(longestSuffix, std::string_view(suffix).size());
  for (const std::string& suffix : driverSidecars)
    longestSuffix = std::max(longestSuffix, suffix.size());

  if (const std::vector<std::string> removed =
          RemoveLeftoverTemporaries(final_, platform::CurrentTime());
      !removed.empty())
    if (const LeftoverNotice notice = CurrentLeftoverNotice())
      for (const std::string& leftover : removed) notice(leftover);

  // The name is reserved only to prove the folder takes files and to pick a free name; the
  // driver creates the file itself, under that name with the target's extension. The probe
  // is recorded too, so that no moment leaves an unrecorded file behind.
  platform::File probe;
  platform::TemporaryFileRecord probeRecord;
  std::string reserved;
  const std::string prefix = TemporaryPrefixFor(final_, extension.size() + longestSuffix);
  if (prefix.size() + 6 + extension.size() + longestSuffix > platform::LongestRecordedPath())
    throw ExportError(Reason(target_, ENAMETOOLONG));
  if (const int error = platform::CreateTemporaryFile(prefix, probe, reserved, probeRecord);
      error != 0) {
    if (existing && (error == EACCES || error == EPERM || error == EROFS))
      throw ExportError("cannot replace " + target_ + ": the folder is not writable");
    throw ExportError(Reason(target_, error));
  }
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
  if (WriteThrough() || permissions_) {
    // The driver has closed the file: it takes the earlier file's permissions, and its data
    // reaches the disk before the rename.
    platform::File written;
    if (platform::OpenFile(temporary_, platform::OpenMode::Read, written) == 0) {
      if (permissions_) platform::SetPermissions(written, *permissions_);
      if (WriteThrough()) (void)platform::FlushToDisk(written);
    }
  }
  if (const int error = platform::ReplaceFile(temporary_, final_); error != 0) {
    Discard();
    throw ExportError(Reason(target_, error));
  }
  committed_ = true;
  if (WriteThrough()) (void)platform::FlushFolder(FolderOfPath(final_));
  RemoveSidecars();
}

}  // namespace zelvane
