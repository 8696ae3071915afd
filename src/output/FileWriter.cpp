#include "output/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "survey/PathNames.h"

namespace zelvane {

FileWriteError::FileWriteError(const std::string& path, int errnum)
    : std::runtime_error(path + ": " + std::strerror(errnum)) {}

namespace {

std::atomic<long long> gFaultAfter{-1};

// Writes everything or throws; the fault seam lets tests fill the "disk" on demand.
void WriteAll(int fd, std::string_view bytes, const std::string& path) {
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
    const ssize_t n = ::write(fd, p, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileWriteError(path, errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

mode_t CreationMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// A file beyond the size limit raises SIGXFSZ, which would end the process; the write
// should fail with EFBIG instead and be reported like any other write error.
void IgnoreFileSizeSignal() {
  static const bool once = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)once;
}

}  // namespace

void SetWriteFaultAfterBytes(long long bytes) { gFaultAfter.store(bytes); }

AppendingFileWriter::AppendingFileWriter(std::string path) : path_(std::move(path)) {
  IgnoreFileSizeSignal();
  if (gFaultAfter.load() == 0) throw FileWriteError(path_, ENOSPC);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw FileWriteError(path_, errno);
}

AppendingFileWriter::~AppendingFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void AppendingFileWriter::Write(std::string_view bytes) {
  if (fd_ < 0) throw FileWriteError(path_, EBADF);
  WriteAll(fd_, bytes, path_);
}

void AppendingFileWriter::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw FileWriteError(path_, errno);
}

ReplacingFileWriter::ReplacingFileWriter(std::string path) : path_(std::move(path)) {
  IgnoreFileSizeSignal();
  if (gFaultAfter.load() == 0) throw FileWriteError(path_, ENOSPC);
  target_ = path_;
  mode_t mode = CreationMode();
  bool existing = false;
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // A link is written through, as an open for writing would.
      if (char* real = ::realpath(path_.c_str(), nullptr)) {
        target_ = real;
        std::free(real);
      }
    }
    if (::stat(target_.c_str(), &st) == 0) {
      // An existing file must be one that could be opened for writing: a read-only file or
      // a folder of that name fails here, as the truncating open would.
      const int probe = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (probe < 0) throw FileWriteError(path_, errno);
      ::close(probe);
      mode = st.st_mode & 07777;
      existing = true;
    }
  }
  std::string pattern = FolderOfPath(target_) + ".zelvane-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    if (existing && (error == EACCES || error == EPERM || error == EROFS)) {
      // The folder takes no new files, but the file itself may be rewritten in place.
      fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) throw FileWriteError(path_, errno);
      inPlace_ = true;
      return;
    }
    throw FileWriteError(path_, error);
  }
  tempPath_ = name.data();
  ::fchmod(fd_, mode);
}

ReplacingFileWriter::~ReplacingFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void ReplacingFileWriter::Write(std::string_view bytes) {
  if (fd_ < 0) throw FileWriteError(path_, EBADF);
  WriteAll(fd_, bytes, path_);
}

void ReplacingFileWriter::Commit() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw FileWriteError(path_, errno);
  if (inPlace_) return;
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) throw FileWriteError(path_, errno);
  tempPath_.clear();
}

}  // namespace zelvane
