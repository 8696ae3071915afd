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

// Files a GDAL driver may leave beside the one it writes.
constexpr const char* kSidecarSuffixes[] = {"-journal", "-wal", "-shm", ".aux.xml", ".ovr"};

}  // namespace

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
  if (platform::IsFolder(target_)) throw ExportError(Reason(target_, EISDIR));

  const std::size_t slash = target_.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  const std::string extension =
      dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);

  // The name is reserved only to prove the folder takes files and to pick a free name; the
  // driver creates the file itself, under that name with the target's extension.
  platform::File probe;
  std::string reserved;
  if (const int error =
          platform::CreateUniqueFile(folder + "." + name + ".zelvane-", probe, reserved);
      error != 0)
    throw ExportError(Reason(target_, error));
  probe = platform::File();
  platform::RemoveFile(reserved);
  temporary_ = reserved + extension;
  record_ = platform::TemporaryFileRecord(temporary_);
}

StagedFile::~StagedFile() {
  if (!committed_) Discard();
}

void StagedFile::Discard() {
  if (temporary_.empty()) return;
  platform::RemoveFile(temporary_);
  for (const char* suffix : kSidecarSuffixes) platform::RemoveFile(temporary_ + suffix);
  record_.Forget();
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
  record_.Forget();
  if (WriteThrough()) (void)platform::FlushFolder(FolderOfPath(target_));
  for (const char* suffix : kSidecarSuffixes) platform::RemoveFile(temporary_ + suffix);
}

}  // namespace zelvane
