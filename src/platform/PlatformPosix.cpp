// The platform layer on Linux and other POSIX systems: paths are passed to the system as they
// are (UTF-8 bytes).

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"
#include "platform/TemporaryFileTable.h"

namespace zelvane::platform {

// Carries out the platform interface with POSIX calls and reports most failures as errno values.
// FileAccess lets the free functions reach the descriptor inside a File: Adopt closes whatever the
// File held and gives it the new descriptor, which the File then owns. CreateTemporaryFile and the
// signal handler meet through two atomics and the temporary file table, so that the handler can
// wait for a file that is just being created. The handler takes effect only once
// RemoveTemporaryFilesOnInterrupt has installed it.
struct FileAccess {
  static int Descriptor(const File& file) { return static_cast<int>(file.handle_); }
  static void Adopt(File& file, int fd) {
    file = File();
    file.handle_ = fd;
  }
};

namespace {

// Shared by the path and the open-file queries. isLink can come out true only for data from lstat,
// since stat and fstat describe what a link leads to.
void FillStatus(const struct stat& st, FileStatus& status) {
  status.isFolder = S_ISDIR(st.st_mode);
  status.isRegular = S_ISREG(st.st_mode);
  status.isLink = S_ISLNK(st.st_mode);
  status.sizeBytes = st.st_size > 0 ? static_cast<unsigned long long>(st.st_size) : 0;
  status.permissions = static_cast<unsigned>(st.st_mode & 07777);
  status.modifiedTime = static_cast<long long>(st.st_mtime);
}

// The signals that end a run and take its temporary files with them.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A fixed buffer, so that the handler can print the name without allocating; it is filled when the
// handler is installed.
char gProgramName[128] = "zelvane";

// Appends `text` to `line` at `length`, within `capacity`; async-signal-safe.
void AppendText(char* line, std::size_t& length, std::size_t capacity, const char* text) {
  while (*text != '\0' && length + 1 < capacity) line[length++] = *text++;
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal";
  }
}

// A temporary file being created on one thread while the signal is handled on another: the
// handler waits until it is recorded (and so removed), and no creation starts after the
// handler began. Lock-free atomics, safe in a signal handler.
std::atomic<int> gCreatingTemporaries{0};
// Set once by the handler and not cleared: from then on CreateTemporaryFile parks its thread
// instead of creating a file.
std::atomic<bool> gEndingOnSignal{false};
// Bounds the wait for a creation in progress to 2000 sleeps of a millisecond, about two seconds,
// so that a stuck creation cannot keep the process from ending.
constexpr int kCreationWaitMs = 2000;

// Runs on whichever thread takes the signal: unlink, write and raise only, no allocation.
extern "C" void RemoveTemporaryFilesAndEnd(int signal) {
  const int savedErrno = errno;
  // The flag is set before the counter is read, while CreateTemporaryFile raises the counter
  // before it reads the flag. With sequentially consistent atomics at least one side therefore
  // sees the other; swapping either pair would let a file slip between them.
  gEndingOnSignal.store(true);
  for (int waited = 0; waited < kCreationWaitMs && gCreatingTemporaries.load() > 0; ++waited) {
    const timespec millisecond{0, 1000000};
    ::nanosleep(&millisecond, nullptr);
  }
  detail::TemporaryFileSlot* slots = detail::TemporaryFileSlots();
  // Only slots in the Live state are unlinked; the path of a slot in another state is not read.
  for (int i = 0; i < detail::kTemporaryFileSlots; ++i)
    if (slots[i].state.load() == detail::TemporaryFileSlot::Live) (void)::unlink(slots[i].path);
  char line[256];
  std::size_t length = 0;
  AppendText(line, length, sizeof line, gProgramName);
  AppendText(line, length, sizeof line, ": interrupted (");
  AppendText(line, length, sizeof line, SignalName(signal));
  AppendText(line, length, sizeof line, "): temporary files removed\n");
  (void)!::write(STDERR_FILENO, line, length);
  // Ends the process as the signal itself would have: the shell sees 128 + n.
  struct sigaction standard {};
  // The default action has to be back before the raise below, or the signal would run this handler
  // again.
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(signal, &standard, nullptr);
  // A signal is blocked while its own handler runs, so without unblocking it the raised signal
  // would stay pending and the process would not end here.
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

}  // namespace

std::string ErrorText(int error) { return std::strerror(error); }

// The result of this close is dropped; a writer that must know whether its data was accepted calls
// Close first.
File::~File() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

File& File::operator=(File&& other) noexcept {
  // Moving a File onto itself must not close its own descriptor. Otherwise the old descriptor is
  // closed before the new one is taken over, so that it does not leak.
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

// One successful read may return fewer bytes than asked for, so a caller that needs them all calls
// again until it gets 0. Only EINTR is retried; other errors go to the caller, and `error` is left
// alone on success.
long long File::Read(void* buffer, std::size_t bytes, int& error) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, bytes);
    if (n >= 0) return n;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

long long File::Write(const void* bytes, std::size_t count, int& error) {
  for (;;) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes, count);
    if (n >= 0) return n;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

int File::Close() {
  if (handle_ < 0) return EBADF;
  const int fd = static_cast<int>(handle_);
  // Cleared before the close, so that the destructor cannot close the same number again even when
  // close reports an error; by then the number may belong to another file.
  handle_ = -1;
  return ::close(fd) == 0 ? 0 : errno;
}

// `file` changes only on success: after an error it still holds whatever it held before. O_CLOEXEC
// keeps the descriptor out of programs started by exec.
int OpenFile(const std::string& path, OpenMode mode, File& file) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read:
      flags |= O_RDONLY;
      break;
    case OpenMode::ReadWithoutWaiting:
      flags |= O_RDONLY | O_NONBLOCK | O_NOCTTY;
      break;
    case OpenMode::CreateOrTruncate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::WriteExisting:
      // A probe must not block on a FIFO nor take a terminal as the controlling one.
      flags |= O_WRONLY | O_NONBLOCK | O_NOCTTY;
      break;
    case OpenMode::TruncateExisting:
      flags |= O_WRONLY | O_TRUNC | O_NOCTTY;
      break;
  }
  // The 0666 counts only when O_CREAT makes a new file, and the process's mask is taken from it.
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return errno;
  FileAccess::Adopt(file, fd);
  return 0;
}

// `status` is written only on success, so a caller must look at the result before using it.
int StatusOfPath(const std::string& path, FileStatus& status, bool followLinks) {
  struct stat st {};
  const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) return errno;
  FillStatus(st, status);
  return 0;
}

int StatusOfFile(const File& file, FileStatus& status) {
  struct stat st {};
  if (::fstat(FileAccess::Descriptor(file), &st) != 0) return errno;
  FillStatus(st, status);
  return 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

unsigned NewFilePermissions() {
  // The mask can be read only by setting it, so it is set to 0 and put back at once. This happens
  // on the first call and the result is kept: a mask of 022 gives 0666 & ~022 = 0644, and later
  // changes of the mask are not seen.
  static const unsigned permissions = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<unsigned>(0666 & ~mask);
  }();
  return permissions;
}

void SetPermissions(File& file, unsigned permissions) {
  (void)::fchmod(FileAccess::Descriptor(file), static_cast<mode_t>(permissions));
}

std::string ResolveLinks(const std::string& path) {
  std::string resolved = path;
  // With a null buffer realpath allocates the result with malloc, hence the free after the copy.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    resolved = real;
    std::free(real);
  }
  return resolved;
}

std::string FinalLinkTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    // A name that is missing or is not a link ends the chain, which is how a target that does not
    // exist yet is returned.
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    // One byte more than the link's reported length, or 256 when the size is given as 0. readlink
    // cuts silently, so a completely filled buffer means the target may be incomplete, and the
    // original path is returned.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(length));
    // A relative target counts from the link's folder: "logs/last" pointing at "run1" becomes
    // "logs/run1". A link without a slash in its name leaves the target as it is.
    if (target[0] != '/') {
      const std::size_t slash = current.rfind('/');
      if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
    }
    current = std::move(target);
  }
  return path;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int CreateUniqueFile(const std::string& prefix, File& file, std::string& createdPath) {
  // mkostemp writes the unique suffix over the six X characters in place, so `name` is the real
  // path afterwards.
  std::string name = prefix + "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  FileAccess::Adopt(file, fd);
  createdPath = std::move(name);
  return 0;
}

int CreateTemporaryFile(const std::string& prefix, File& file, std::string& createdPath,
                        TemporaryFileRecord& record) {
  // The 6 is the length of the suffix CreateUniqueFile adds.
  if (prefix.size() + 6 > LongestRecordedPath()) return ENAMETOOLONG;
  // The file is recorded before a signal can see it created but not recorded.
  sigset_t interrupts, previous;
  // Blocked on this thread until the file is recorded: a handler running here in the middle would
  // wait for a counter that only this thread can lower.
  sigemptyset(&interrupts);
  for (const int signal : kInterruptSignals) sigaddset(&interrupts, signal);
  ::pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
  // Another thread handling a signal must see this creation, or this thread must see that it
  // ends the process (then nothing is created: the process is about to end).
  gCreatingTemporaries.fetch_add(1);
  if (gEndingOnSignal.load()) {
    // The count is given back first, so that the handler does not wait for this thread, which then
    // sleeps until the process ends.
    gCreatingTemporaries.fetch_sub(1);
    for (;;) ::pause();
  }
  const int error = CreateUniqueFile(prefix, file, createdPath);
  // Recording comes before the counter drops and the mask is restored, since either step lets a
  // handler go on to read the table.
  if (error == 0) record = TemporaryFileRecord(createdPath);
  gCreatingTemporaries.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

void RemoveTemporaryFilesOnInterrupt(const char* programName) {
  std::size_t length = 0;
  AppendText(gProgramName, length, sizeof gProgramName, programName);
  gProgramName[length] = '\0';
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryFilesAndEnd;
  sigemptyset(&action.sa_mask);
  // All three signals are held back while the handler runs, so that a second one does not
  // interrupt the removal on that thread.
  for (const int signal : kInterruptSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kInterruptSignals) {
    struct sigaction current {};
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int FlushToDisk(File& file) { return ::fsync(FileAccess::Descriptor(file)) == 0 ? 0 : errno; }

int FlushFolder(const std::string& path) {
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // The error is taken before close, which could overwrite errno.
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

long long CurrentTime() { return static_cast<long long>(::time(nullptr)); }

// rename works only within one file system, so a temporary file belongs on the file system of its
// target; otherwise the result is EXDEV.
int ReplaceFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RemoveFile(const std::string& path) { (void)::unlink(path.c_str()); }

bool CreateFolders(const std::string& path, std::string& message) {
  std::error_code ec;
  // A folder that already exists is no error, so the call can be repeated.
  std::filesystem::create_directories(path, ec);
  if (!ec) return true;
  message = ec.message();
  return false;
}

// Names are appended: what `names` already holds stays.
int ListFolder(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return errno;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  return 0;
}

void ReportOversizeWritesAsErrors() {
  static const bool once = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)once;
}

void ReportBrokenPipesAsErrors() { std::signal(SIGPIPE, SIG_IGN); }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void AdviseHugePages(const void* data, std::size_t bytes) noexcept {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  // Below 8 MB, four huge pages, the advice is skipped.
  if (bytes < 4 * kHugePage) return;
  const std::uintptr_t begin =
      (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  // The start is rounded up and the end down, so that only whole pages inside the buffer are
  // advised: 9 MB starting at address 1 MB gives the range from 2 MB to 10 MB, four pages.
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace zelvane::platform
