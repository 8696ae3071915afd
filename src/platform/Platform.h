#pragma once
// The operating system behind one small interface: files, folders, the console and memory
// advice. Everything else in the code base goes through here, so that the core builds for
// Linux and for Windows alike. Paths are UTF-8 byte strings on every system; errors are errno
// values (ENOENT, EACCES, ENOSPC, ...) on every system, so that messages read the same.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane::platform {

// The characters that end a folder name in a path: '/' everywhere, '\\' too on Windows.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The system's text for an errno value.
std::string ErrorText(int error);

// How a file is opened.
enum class OpenMode {
  Read,              // an existing file, for reading
  CreateOrTruncate,  // created when missing, emptied when present, for writing
  WriteExisting,     // an existing file, for writing, left as it is (a probe)
  TruncateExisting,  // an existing file, emptied, for writing (never created)
  // An existing file, for reading, never waiting: a FIFO without a writer or a device opens
  // at once, so that its type can be looked at before anything is read.
  ReadWithoutWaiting,
};

// An open file; closed when it goes out of scope. Move-only.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return handle_ >= 0; }

  // Reads up to `bytes`: the count read (0 at the end of the file), or -1 with `error` set.
  // An interrupted read is retried.
  long long Read(void* buffer, std::size_t bytes, int& error);

  // Writes part of the bytes: the count written, or -1 with `error` set. An interrupted write
  // is retried.
  long long Write(const void* bytes, std::size_t count, int& error);

  // Closes the file: 0, or the error the close reported (data that did not reach the disk).
  int Close();

 private:
  friend struct FileAccess;
  long long handle_ = -1;  // the system's descriptor or handle, -1 when closed
};

// Opens `path`: 0 and `file` open, or the error.
int OpenFile(const std::string& path, OpenMode mode, File& file);

// What the file system says about a path.
struct FileStatus {
  bool isFolder = false;
  bool isRegular = false;  // a plain file (not a pipe, device or folder)
  bool isLink = false;     // only when asked without following links
  unsigned long long sizeBytes = 0;
  unsigned permissions = 0;    // rwx bits for owner, group and others (07777)
  long long modifiedTime = 0;  // last modification, seconds since 1970-01-01 UTC
};

// The status of `path` (links followed unless `followLinks` is false): 0, or the error.
int StatusOfPath(const std::string& path, FileStatus& status, bool followLinks = true);

// The status of an open file: 0, or the error.
int StatusOfFile(const File& file, FileStatus& status);

// True when `path` names a folder (links followed).
bool IsFolder(const std::string& path);

// The permissions a newly created file gets (0666 less the process's mask).
unsigned NewFilePermissions();

// Sets the permissions of an open file; best effort (ignored where the system has none).
void SetPermissions(File& file, unsigned permissions);

// The path with every link resolved; `path` itself when it cannot be resolved.
std::string ResolveLinks(const std::string& path);

// Where writing `path` ends up: the path itself, or, for a symbolic link, the final name its
// chain of links points at (relative links taken from their own folder), which need not
// exist. A chain of more than 40 links, or one that cannot be read, gives `path` itself.
std::string FinalLinkTarget(const std::string& path);

// File names (one path component), in bytes: every system takes one of kSafeFileNameBytes;
// none takes one longer than kLongestFileNameBytes (Windows counts 255 UTF-16 units, of three
// UTF-8 bytes at most).
inline constexpr std::size_t kSafeFileNameBytes = 255;
#ifdef _WIN32
inline constexpr std::size_t kLongestFileNameBytes = 3 * 255;
#else
inline constexpr std::size_t kLongestFileNameBytes = 255;
#endif

// True when `a` and `b` name one existing file or folder, however reached: the same path
// spelled otherwise, a hard link, a symbolic link (links followed). False when either is
// missing or cannot be looked at.
bool SameFile(const std::string& a, const std::string& b);

// Creates a new file named `prefix` + a unique suffix, open for writing: 0 with its path in
// `createdPath`, or the error.
int CreateUniqueFile(const std::string& prefix, File& file, std::string& createdPath);

// Writes the file's data and size through to the disk (fsync; FlushFileBuffers on Windows):
// 0, or the error.
int FlushToDisk(File& file);

// Writes a folder's entries (a rename into it) through to the disk: 0, or the error. A no-op
// on Windows, where a folder cannot be flushed.
int FlushFolder(const std::string& path);

// The current time, seconds since 1970-01-01 UTC.
long long CurrentTime();

// Interrupted runs: a signal that ends the process (SIGINT, SIGTERM, SIGHUP; a console close
// or Ctrl+C on Windows) first removes every temporary file recorded here, then prints
// "<program>: interrupted (<signal>): temporary files removed" and ends the process as the
// signal would have (the shell sees 128 + n). The table is fixed in size and filled without
// allocation, so the handler never allocates or locks.
void RemoveTemporaryFilesOnInterrupt(const char* programName);

// A recorded temporary file; forgets the path (without removing the file) when it goes out
// of scope or is forgotten. A path that does not fit the table is not recorded. Move-only.
class TemporaryFileRecord {
 public:
  TemporaryFileRecord() = default;
  explicit TemporaryFileRecord(const std::string& path);
  ~TemporaryFileRecord() { Forget(); }
  TemporaryFileRecord(TemporaryFileRecord&& other) noexcept : slot_(other.slot_) {
    other.slot_ = -1;
  }
  TemporaryFileRecord& operator=(TemporaryFileRecord&& other) noexcept;
  TemporaryFileRecord(const TemporaryFileRecord&) = delete;
  TemporaryFileRecord& operator=(const TemporaryFileRecord&) = delete;

  bool IsRecorded() const { return slot_ >= 0; }
  void Forget() noexcept;

 private:
  int slot_ = -1;
};

// The longest path a TemporaryFileRecord holds, in bytes.
std::size_t LongestRecordedPath();

// CreateUniqueFile that records the new file before a signal can leave it behind. A name
// too long to be recorded is not created (ENAMETOOLONG).
int CreateTemporaryFile(const std::string& prefix, File& file, std::string& createdPath,
                        TemporaryFileRecord& record);

// Renames `from` over `to`, replacing an existing `to` in one step: 0, or the error.
int ReplaceFile(const std::string& from, const std::string& to);

// Removes a file; best effort.
void RemoveFile(const std::string& path);

// Creates a folder and its missing parents, as mkdir -p does: true, or false with the
// system's message in `message`.
bool CreateFolders(const std::string& path, std::string& message);

// The names of a folder's entries (no "." or ".."), unsorted: 0, or the error (the folder
// cannot be listed). On Windows only the long names are given, never the 8.3 short ones.
int ListFolder(const std::string& folder, std::vector<std::string>& names);

// A write beyond the file size limit fails with EFBIG instead of ending the process.
void ReportOversizeWritesAsErrors();

// A write to a closed pipe (standard error piped into a program that has ended) fails with
// EPIPE instead of ending the process, so that the run still ends as it would have, with its
// exit status and its temporary files removed. A no-op on Windows, which has no such signal.
void ReportBrokenPipesAsErrors();

// True when standard error goes to a terminal (a console on Windows).
bool StandardErrorIsTerminal();

// The program's arguments as UTF-8 (on Windows taken from the wide command line, since the
// narrow arguments there are in the ANSI code page), argument 0 included. Also sets the
// console to UTF-8 on Windows, so that the messages' Cyrillic shows as such.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Advises huge pages for the whole 2 MB pages inside [data, data + bytes): large buffers that
// are filled once from front to back then take a page fault per 2 MB instead of per 4 KB.
// Small buffers and systems without the advice are left alone.
void AdviseHugePages(const void* data, std::size_t bytes) noexcept;

}  // namespace zelvane::platform
