#include "export/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "export/ExportError.h"

namespace zelvane {

namespace {

std::string Reason(const std::string& path, int errnum) {
  return path + ": " + std::strerror(errnum);
}

// Files a GDAL driver may leave beside the one it writes.
constexpr const char* kSidecarSuffixes[] = {"-journal", "-wal", "-shm", ".aux.xml", ".ovr"};

}  // namespace

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw ExportError(Reason(target_, EISDIR));

  const std::size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);

  std::string pattern = folder + "." + name + ".zelvane-XXXXXX" + extension;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemps(buffer.data(), static_cast<int>(extension.size()), O_CLOEXEC);
  if (fd < 0) throw ExportError(Reason(target_, errno));
  ::close(fd);
  temporary_ = buffer.data();
  // The name was reserved only to prove the folder takes files and to pick a free name; the
  // driver creates the file itself.
  ::unlink(temporary_.c_str());
}

StagedFile::~StagedFile() {
  if (!committed_) Discard();
}

void StagedFile::Discard() {
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  for (const char* suffix : kSidecarSuffixes) ::unlink((temporary_ + suffix).c_str());
}

void StagedFile::Commit() {
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Discard();
    throw ExportError(Reason(target_, error));
  }
  committed_ = true;
  for (const char* suffix : kSidecarSuffixes) ::unlink((temporary_ + suffix).c_str());
}

}  // namespace zelvane
