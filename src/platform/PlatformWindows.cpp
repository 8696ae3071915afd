// The platform layer on Windows: every path is UTF-8 inside the program and goes to the
// system through the wide-character calls, so that names outside the ANSI code page (a log
// named in Cyrillic in a Cyrillic folder) open, list and save alike. Files are opened in
// binary mode: the bytes written are the bytes given, CR LF included.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>
// <windows.h> names ReplaceFileW "ReplaceFile"; ours is the rename below.
#undef ReplaceFile

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"
#include "platform/TemporaryFileTable.h"

namespace zelvane::platform {

// Carries out the platform interface with the C runtime's wide calls and with Win32, widening
// paths on the way in and narrowing names on the way out. Runtime calls report through errno,
// while Win32 error codes pass through ErrnoFromWin32, so that callers see one kind of error.
// FileAccess lets the free functions reach the runtime descriptor inside a File; Adopt closes what
// the File held and makes it the owner of the new one. CreateTemporaryFile fills the table that
// the console handler reads once RemoveTemporaryFilesOnInterrupt has registered it.
struct FileAccess {
  static int Descriptor(const File& file) { return static_cast<int>(file.handle_); }
  static void Adopt(File& file, int fd) {
    file = File();
    file.handle_ = fd;
  }
};

namespace {

std::wstring Widen(const std::string& text) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here.
  // Otherwise the first call measures and the second fills; the length is passed explicitly, so no
  // terminator is counted.
  if (text.empty()) return std::wstring();
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const wchar_t* wide, std::size_t length) {
  // As in Widen, a zero length would make the call fail. The length counts UTF-16 units, while the
  // measured size counts UTF-8 bytes.
  if (length == 0) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), size, nullptr,
                        nullptr);
  return text;
}

std::string Narrow(const std::wstring& wide) { return Narrow(wide.c_str(), wide.size()); }

// The errno value that says the same as a Win32 error code.
int ErrnoFromWin32(DWORD code) {
  // Several codes share one errno value, so the exact cause is lost: a file that another program
  // holds open reads as EACCES, just like a denied one. Codes not listed become EIO.
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

void FillStatus(const struct _stat64& st, FileStatus& status) {
  status.isFolder = (st.st_mode & _S_IFMT) == _S_IFDIR;
  status.isRegular = (st.st_mode & _S_IFMT) == _S_IFREG;
  // The runtime's status says nothing about links; StatusOfPath sets this field itself when links
  // are not to be followed.
  status.isLink = false;
  status.sizeBytes = st.st_size > 0 ? static_cast<unsigned long long>(st.st_size) : 0;
  status.permissions = static_cast<unsigned>(st.st_mode & 0777);
  status.modifiedTime = static_cast<long long>(st.st_mtime);
}

// Filled before the handler is registered, because the handler reads it from another thread.
char gProgramName[128] = "zelvane";

// Runs on a thread of its own that the console starts: removes the recorded temporary files,
// then ends the process as an interrupt would (exit status 128 + 2 for Ctrl+C, else 128 + 15).
BOOL WINAPI RemoveTemporaryFilesAndEnd(DWORD event) {
  detail::TemporaryFileSlot* slots = detail::TemporaryFileSlots();
  for (int i = 0; i < detail::kTemporaryFileSlots; ++i) {
    if (slots[i].state.load() != detail::TemporaryFileSlot::Live) continue;
    // UTF-8 text never takes more UTF-16 units than it has bytes, so a wide buffer with as many
    // elements as the slot has bytes is large enough. The length -1 converts up to and including
    // the terminator, which DeleteFileW needs.
    wchar_t wide[detail::kTemporaryPathBytes];
    if (::MultiByteToWideChar(CP_UTF8, 0, slots[i].path, -1, wide, detail::kTemporaryPathBytes) > 0)
      ::DeleteFileW(wide);
  }
  // Ctrl+Break counts as Ctrl+C and ends with 130. Closing the console gives 129, that is 128 + 1
  // for SIGHUP, and the remaining events give 143.
  const bool isInterrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  std::fprintf(stderr, "%s: interrupted (%s): temporary files removed\n", gProgramName,
               isInterrupt                 ? "SIGINT"
               : event == CTRL_CLOSE_EVENT ? "SIGHUP"
                                           : "SIGTERM");
  // ExitProcess does not flush the runtime's streams, so the message is pushed out first.
  std::fflush(stderr);
  ::ExitProcess(isInterrupt ? 130 : event == CTRL_CLOSE_EVENT ? 129 : 143);
  // ExitProcess does not return; the line only completes the signature the console expects.
  return TRUE;
}

// The attributes are those of the link itself, not of its target. Junctions and other reparse
// points count as well as symbolic links, and a path that cannot be looked at gives false.
bool IsReparsePoint(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

std::string ErrorText(int error) { return std::strerror(error); }

// An error from this close is lost; call Close to learn of it.
File::~File() {
  if (handle_ >= 0) ::_close(static_cast<int>(handle_));
}

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

File& File::operator=(File&& other) noexcept {
  // Guards against moving a File onto itself, which would close the descriptor it is meant to
  // keep.
  if (this != &other) {
    if (handle_ >= 0) ::_close(static_cast<int>(handle_));
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

long long File::Read(void* buffer, std::size_t bytes, int& error) {
  // The C runtime counts in unsigned int: large requests are served in parts.
  const unsigned int part = static_cast<unsigned int>(bytes < (1u << 30) ? bytes : (1u << 30));
  // At most 1 GiB is read per call, so the count fits an int: a request for 3 GiB needs at least
  // three calls. A caller that wants all the bytes repeats until it gets 0.
  const int n = ::_read(static_cast<int>(handle_), buffer, part);
  if (n < 0) {
    error = errno;
    return -1;
  }
  return n;
}

long long File::Write(const void* bytes, std::size_t count, int& error) {
  // The same 1 GiB limit as in Read. The caller goes on from the returned count until everything
  // is written.
  const unsigned int part = static_cast<unsigned int>(count < (1u << 30) ? count : (1u << 30));
  const int n = ::_write(static_cast<int>(handle_), bytes, part);
  if (n < 0) {
    error = errno;
    return -1;
  }
  return n;
}

int File::Close() {
  if (handle_ < 0) return EBADF;
  const int fd = static_cast<int>(handle_);
  // Given up before the close, so that the destructor does not close the number a second time if
  // the close fails.
  handle_ = -1;
  return ::_close(fd) == 0 ? 0 : errno;
}

int OpenFile(const std::string& path, OpenMode mode, File& file) {
  // Binary mode keeps the runtime from translating line ends, and _O_NOINHERIT keeps child
  // processes from getting the descriptor.
  int flags = _O_BINARY | _O_NOINHERIT;
  switch (mode) {
    // Both reading modes open in the same way here; the runtime's open has no flag for not
    // waiting.
    case OpenMode::Read:
    case OpenMode::ReadWithoutWaiting:
      flags |= _O_RDONLY;
      break;
    case OpenMode::CreateOrTruncate:
      flags |= _O_WRONLY | _O_CREAT | _O_TRUNC;
      break;
    case OpenMode::WriteExisting:
      flags |= _O_WRONLY;
      break;
    case OpenMode::TruncateExisting:
      flags |= _O_WRONLY | _O_TRUNC;
      break;
  }
  const std::wstring wide = Widen(path);
  // Only the writing modes are checked for a folder, before the open is tried. A missing path has
  // no attributes and goes on to _wopen, which creates it or reports the error.
  if (mode != OpenMode::Read && mode != OpenMode::ReadWithoutWaiting &&
      ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES &&
      (::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_DIRECTORY))
    return EISDIR;  // as on POSIX, rather than the runtime's EACCES
  // The permission argument counts only when the file is created; with both bits set the new file
  // is not read-only.
  const int fd = ::_wopen(wide.c_str(), flags, _S_IREAD | _S_IWRITE);
  if (fd < 0) return errno;
  FileAccess::Adopt(file, fd);
  return 0;
}

int StatusOfPath(const std::string& path, FileStatus& status, bool followLinks) {
  const std::wstring wide = Widen(path);
  struct _stat64 st {};
  if (::_wstat64(wide.c_str(), &st) != 0) {
    // _wstat64 follows links, so it fails on a link without a target. That counts as success only
    // when the caller asked about the link itself; the other fields then keep their defaults.
    if (followLinks || !IsReparsePoint(wide)) return errno;
    status = FileStatus{};  // a link whose target is missing
    status.isLink = true;
    return 0;
  }
  FillStatus(st, status);
  // Size, time and type still describe the target here; only isLink tells that the path is a link.
  if (!followLinks) status.isLink = IsReparsePoint(wide);
  return 0;
}

int StatusOfFile(const File& file, FileStatus& status) {
  struct _stat64 st {};
  if (::_fstat64(FileAccess::Descriptor(file), &st) != 0) return errno;
  FillStatus(st, status);
  return 0;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// There is no mask to subtract, and SetPermissions ignores the value in any case.
unsigned NewFilePermissions() { return 0666; }

// Windows files have a read-only attribute, not permission bits; a read-only target already
// fails the probe before it would be replaced.
void SetPermissions(File&, unsigned) {}

std::string ResolveLinks(const std::string& path) {
  // No access rights are asked for, so a file that others have open can still be looked at.
  // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened, and links are followed
  // because the flag for opening the link itself is not given.
  const HANDLE handle =
      ::CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(
      handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  // On success the call returns the length without the terminator, which is less than the buffer
  // size. A buffer that is too small gives the size needed, so a result at or above the size means
  // enlarge and ask again.
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                         FILE_NAME_NORMALIZED);
  }
  ::CloseHandle(handle);
  // Covers a failed call, which returns 0, and a path that outgrew the buffer between the two
  // calls.
  if (length == 0 || length >= buffer.size()) return path;
  buffer.resize(length);
  // The system answers in the extended form, which is turned back into the usual one:
  // \\?\UNC\server\share becomes \\server\share and \\?\C:\logs becomes C:\logs. The UNC form is
  // tested first because the shorter prefix matches it too.
  if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    buffer = L"\\\\" + buffer.substr(8);
  } else if (buffer.rfind(L"\\\\?\\", 0) == 0) {
    buffer = buffer.substr(4);
  }
  return Narrow(buffer);
}

// Links on Windows are resolved whole, or the path is taken as it is.
std::string FinalLinkTarget(const std::string& path) {
  return IsReparsePoint(Widen(path)) ? ResolveLinks(path) : path;
}

bool SameFile(const std::string& a, const std::string& b) {
  // The volume and the file index name a file on NTFS and ReFS whatever path reaches it;
  // opening without access rights follows links and takes folders too.
  const auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE handle = ::CreateFileW(
        Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A path that cannot be opened makes the whole comparison false, even when both arguments are
    // the same text.
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return identity(a, first) && identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

int CreateUniqueFile(const std::string& prefix, File& file, std::string& createdPath) {
  static std::atomic<unsigned long long> counter{0};
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Process id, tick count and a counter are mixed so that processes, moments and attempts start
    // from different seeds. The counter is atomic, so two threads do not get the same count.
    unsigned long long seed = (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
                              ::GetTickCount64() * 2654435761u ^ counter++ * 40503u;
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) {
      // Six base-36 digits, lowest first: a seed of 37 gives "bbaaaa".
      name += kDigits[seed % 36];
      seed /= 36;
    }
    const int fd =
        ::_wopen(Widen(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      FileAccess::Adopt(file, fd);
      createdPath = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int CreateTemporaryFile(const std::string& prefix, File& file, std::string& createdPath,
                        TemporaryFileRecord& record) {
  // Checked before anything is created; the 6 is the length of the suffix from CreateUniqueFile.
  if (prefix.size() + 6 > LongestRecordedPath()) return ENAMETOOLONG;
  const int error = CreateUniqueFile(prefix, file, createdPath);
  if (error == 0) record = TemporaryFileRecord(createdPath);
  return error;
}

void RemoveTemporaryFilesOnInterrupt(const char* programName) {
  // snprintf cuts a long name to 127 bytes and always terminates it.
  std::snprintf(gProgramName, sizeof gProgramName, "%s", programName);
  ::SetConsoleCtrlHandler(RemoveTemporaryFilesAndEnd, TRUE);
}

int FlushToDisk(File& file) {
  // The handle still belongs to the descriptor and must not be closed here.
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(FileAccess::Descriptor(file)));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  return ::FlushFileBuffers(handle) ? 0 : ErrnoFromWin32(::GetLastError());
}

int FlushFolder(const std::string&) { return 0; }

long long CurrentTime() { return static_cast<long long>(::_time64(nullptr)); }

int ReplaceFile(const std::string& from, const std::string& to) {
  // The flag for copying is not given, so a move to another volume fails, with EXDEV, instead of
  // turning into a copy that is not a single step.
  if (::MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  return ErrnoFromWin32(::GetLastError());
}

void RemoveFile(const std::string& path) { (void)::_wunlink(Widen(path).c_str()); }

bool CreateFolders(const std::string& path, std::string& message) {
  std::error_code ec;
  // The path is built from wide text because a narrow string would be read in the ANSI code page.
  std::filesystem::create_directories(std::filesystem::path(Widen(path)), ec);
  if (!ec) return true;
  message = ec.message();
  return false;
}

int ListFolder(const std::string& folder, std::vector<std::string>& names) {
  // Without this check the pattern would become "\*" and list the root of the current drive.
  if (folder.empty()) return ENOENT;
  std::wstring pattern = Widen(folder);
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry;
  // Only cFileName (the long name) is used: an 8.3 alternate name never matches a filter.
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // No match at all means an empty folder, as with the root of an empty drive, which has no "."
    // entry; that is success with nothing added.
    return code == ERROR_FILE_NOT_FOUND ? 0 : ErrnoFromWin32(code);
  }
  // The first entry has already been delivered by the opening call, so it is handled before the
  // next one is fetched.
  do {
    const wchar_t* name = entry.cFileName;
    if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) continue;
    names.push_back(Narrow(name, std::wcslen(name)));
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return 0;
}

void ReportOversizeWritesAsErrors() {}

void ReportBrokenPipesAsErrors() {}

bool StandardErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // Messages are UTF-8 (the Cyrillic load messages among them), and progress uses the
  // terminal's erase-line sequence.
  ::SetConsoleOutputCP(CP_UTF8);
  const HANDLE errorHandle = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD consoleMode = 0;
  // GetConsoleMode fails when standard error goes to a file or a pipe, and then no mode is
  // changed. The new flag is added to the current mode, so the other settings stay.
  if (errorHandle != INVALID_HANDLE_VALUE && ::GetConsoleMode(errorHandle, &consoleMode))
    ::SetConsoleMode(errorHandle, consoleMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);

  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // When the wide command line cannot be split, the narrow arguments are used as they are.
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  // Each argument is copied before the block from CommandLineToArgvW, a single allocation for the
  // whole array, is freed.
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i], std::wcslen(wide[i])));
  ::LocalFree(wide);
  return arguments;
}

// Large pages on Windows need a privilege that ordinary users lack: nothing to advise.
void AdviseHugePages(const void*, std::size_t) noexcept {}

}  // namespace zelvane::platform
