// The operating-system layer: listing folders, UTF-8 (Cyrillic) names, opening files in each
// mode, unique temporary files and replacing a file by renaming another over it.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "output/FileWriter.h"
#include "platform/Platform.h"
#include "shell/FolderRun.h"
#include "survey/LoadSurveyLog.h"
#include "survey/PathNames.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Cyrillic names as UTF-8 bytes: "Съёмка" (survey) and "профиль_01.csv" (profile).
const std::string kCyrillicFolder = "\xD0\xA1\xD1\x8A\xD1\x91\xD0\xBC\xD0\xBA\xD0\xB0";
// An escape such as \x8C takes in as many hex digits as follow it, so the underscore also ends the
// last one; a digit in its place would change the byte.
const std::string kCyrillicLog = "\xD0\xBF\xD1\x80\xD0\xBE\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C_01.csv";

// The system returns folder entries in no set order, so listings are compared after sorting by
// byte value.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadThroughPlatform(const std::string& path) {
  platform::File file;
  EXPECT_EQ(platform::OpenFile(path, platform::OpenMode::Read, file), 0) << path;
  std::string bytes;
  char buffer[7];  // small, so that a read that stops early shows
  int error = 0;
  // The loop ends when Read gives zero or less; the error checked afterwards tells a failure from
  // the end of the file.
  for (long long n; (n = file.Read(buffer, sizeof buffer, error)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(error, 0);
  return bytes;
}

// An ASSERT that fails here leaves only this helper; the calling test goes on with the failure
// recorded.
void WriteThroughPlatform(const std::string& path, const std::string& bytes) {
  platform::File file;
  ASSERT_EQ(platform::OpenFile(path, platform::OpenMode::CreateOrTruncate, file), 0) << path;
  int error = 0;
  ASSERT_EQ(file.Write(bytes.data(), bytes.size(), error), static_cast<long long>(bytes.size()));
  // Closing is checked too, because a system may report a failed write only then.
  ASSERT_EQ(file.Close(), 0);
}

TEST(PlatformListFolder, EveryEntryButTheDotsLogsByTheirSuffixInAnyCase) {
  TempDir dir;
  for (const char* name :
       {"b.csv", "A.CSV", "c.Csv", "notes.txt", "csv", "x.csv.bak", ".csv", "d.cs", "e.csvx"})
    WriteFile(dir.Path() / name, "x");
  fs::create_directories(dir.Path() / "sub");
  fs::create_directories(dir.Path() / "folder.csv");
  WriteFile(dir.Path() / "sub" / "inner.csv", "x");

  std::vector<std::string> names;
  ASSERT_EQ(platform::ListFolder(dir.Str(), names), 0);
  // ListFolder gives bare names, folders included, and does no filtering; near misses such as
  // "csv" and "e.csvx" are there for the folder run below.
  EXPECT_EQ(Sorted(names),
            (std::vector<std::string>{".csv", "A.CSV", "b.csv", "c.Csv", "csv", "d.cs", "e.csvx",
                                      "folder.csv", "notes.txt", "sub", "x.csv.bak"}));

  // The folder run takes the files whose name ends in ".csv" in any case, in byte order,
  // without the folders and without looking into them.
  const std::string prefix = dir.Str() + "/";
  // Not sorted here, so the order itself is tested: '.' comes before 'A', and capitals before
  // small letters. The paths carry the folder in front, unlike the names from ListFolder.
  EXPECT_EQ(ListSurveyLogs(dir.Str()),
            (std::vector<std::string>{prefix + ".csv", prefix + "A.CSV", prefix + "b.csv",
                                      prefix + "c.Csv"}));
}

// Failures come back as errno values, and the list stays empty. An empty path is an error and does
// not mean the current folder.
TEST(PlatformListFolder, FolderThatCannotBeListed) {
  TempDir dir;
  WriteFile(dir.Path() / "file.csv", "x");
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {dir / "missing", ENOENT},
      {dir / "file.csv", ENOTDIR},
      {"", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> names;
    EXPECT_EQ(platform::ListFolder(c.path, names), c.error);
    EXPECT_TRUE(names.empty());
  }
}

TEST(PlatformNames, CyrillicFolderAndFileRoundTrip) {
  TempDir dir;
  std::string message;
  const std::string folder = JoinPath(dir.Str(), kCyrillicFolder + "/" + kCyrillicFolder);
  ASSERT_TRUE(platform::CreateFolders(folder, message)) << message;
  EXPECT_TRUE(platform::IsFolder(folder));

  const std::string path = JoinPath(folder, kCyrillicLog);
  // Where files are opened in text mode, as on Windows, the line end could be altered and the byte
  // 0x1A could end the file early. The 16 bytes also exceed the 7-byte buffer of
  // ReadThroughPlatform, so several reads have to be joined.
  const std::string bytes = "\xD0\x9D\xD0\xB0;1;2\r\n\x1A tail";
  WriteThroughPlatform(path, bytes);

  std::vector<std::string> names;
  ASSERT_EQ(platform::ListFolder(folder, names), 0);
  EXPECT_EQ(names, std::vector<std::string>{kCyrillicLog});
  EXPECT_EQ(ListSurveyLogs(folder), std::vector<std::string>{path});
  EXPECT_EQ(ReadThroughPlatform(path), bytes);

  platform::FileStatus status;
  ASSERT_EQ(platform::StatusOfPath(path, status), 0);
  EXPECT_TRUE(status.isRegular);
  EXPECT_FALSE(status.isFolder);
  EXPECT_EQ(status.sizeBytes, bytes.size());
  EXPECT_EQ(BareFileName(path), kCyrillicLog);
}

TEST(PlatformNames, CyrillicLogLoadsAndItsPointFilesReplaceByRename) {
  TempDir dir;
  // The char8_t form makes std::filesystem take the bytes as UTF-8, whatever the platform's narrow
  // encoding is.
  const fs::path folder =
      dir.Path() /
      fs::path(std::u8string(reinterpret_cast<const char8_t*>(kCyrillicFolder.c_str())));
  const std::string path = folder.string() + "/" + kCyrillicLog;
  WriteFile(path,
            ReadFile(fs::path(ZELVANE_TEST_DATA) / "golden" / "3c-plain" / "input" / "run101.csv"));

  SurveyTable table(CellsPerLine(ConverterVariant::ThreeComponent));
  LogHeader header;
  std::string currentLogName;
  const LoadResult load =
      LoadSurveyLog(path, ConverterVariant::ThreeComponent, table, header, currentLogName);
  EXPECT_TRUE(load.opened);
  EXPECT_EQ(load.outcome, LoadOutcome::Loaded);
  EXPECT_EQ(currentLogName, kCyrillicLog);

  const std::string target = folder.string() + "/GPS_HX_" + ChangeExtensionToTxt(kCyrillicLog);
  WriteFile(target, "old");
  // A mode that a freshly made file would not usually have, so the check after the commit shows
  // that the replacement takes over the permissions of the earlier file.
  fs::permissions(target, fs::perms(0640), fs::perm_options::replace);
  platform::FileStatus before;
  ASSERT_EQ(platform::StatusOfPath(target, before), 0);
  {
    // The scope ends the writer before the checks, so they see the folder as it is once the writer
    // is gone. The final listing then shows that no temporary file stays behind.
    ReplacingFileWriter writer(target);
    writer.Write("new;\r\n");
    EXPECT_EQ(ReadFile(target), "old");  // the earlier file stays whole until the commit
    writer.Commit();
  }
  EXPECT_EQ(ReadFile(target), "new;\r\n");
  platform::FileStatus after;
  ASSERT_EQ(platform::StatusOfPath(target, after), 0);
  EXPECT_EQ(after.permissions, 0640u);
  EXPECT_EQ(
      Sorted(ListNames(folder)),
      (std::vector<std::string>{"GPS_HX_" + ChangeExtensionToTxt(kCyrillicLog), kCyrillicLog}));
}

TEST(PlatformFiles, OpenModesOnMissingAndExistingFiles) {
  TempDir dir;
  const std::string existing = dir / "existing.txt";
  const struct {
    const char* label;
    platform::OpenMode mode;
    bool fileExists;
    int error;
    const char* contentAfter;  // nullptr: no file afterwards
  } cases[] = {
      {"read missing", platform::OpenMode::Read, false, ENOENT, nullptr},
      {"read existing", platform::OpenMode::Read, true, 0, "12345"},
      {"create missing", platform::OpenMode::CreateOrTruncate, false, 0, ""},
      {"create truncates", platform::OpenMode::CreateOrTruncate, true, 0, ""},
      {"probe missing", platform::OpenMode::WriteExisting, false, ENOENT, nullptr},
      {"probe keeps the bytes", platform::OpenMode::WriteExisting, true, 0, "12345"},
      {"truncate never creates", platform::OpenMode::TruncateExisting, false, ENOENT, nullptr},
      {"truncate existing", platform::OpenMode::TruncateExisting, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from a known state; fs::remove simply returns false when the file is not
    // there, as on the first pass.
    fs::remove(existing);
    if (c.fileExists) WriteFile(existing, "12345");
    {
      platform::File file;
      EXPECT_EQ(platform::OpenFile(existing, c.mode, file), c.error);
      EXPECT_EQ(file.IsOpen(), c.error == 0);
    }
    EXPECT_EQ(fs::exists(existing), c.contentAfter != nullptr);
    if (c.contentAfter) {
      EXPECT_EQ(ReadFile(existing), c.contentAfter);
    }
  }
}

TEST(PlatformFiles, FolderOfTheSameNameIsNotAFileToWrite) {
  TempDir dir;
  fs::create_directories(dir.Path() / "GPS_HX_a.txt");
  platform::File file;
  // A folder with the name of an output file gives EISDIR, which tells it apart from a file that
  // does not exist yet (ENOENT).
  EXPECT_EQ(platform::OpenFile(dir / "GPS_HX_a.txt", platform::OpenMode::WriteExisting, file),
            EISDIR);
  platform::FileStatus status;
  ASSERT_EQ(platform::StatusOfPath(dir / "GPS_HX_a.txt", status), 0);
  EXPECT_TRUE(status.isFolder);
  EXPECT_FALSE(status.isRegular);
}

TEST(PlatformFiles, LinkSeenOnlyWhenNotFollowed) {
  TempDir dir;
  WriteFile(dir.Path() / "real.txt", "123");
  fs::create_symlink("real.txt", dir.Path() / "link.txt");
  platform::FileStatus link, followed;
  // Not followed, the status is that of the link itself; followed, which is the default, it is
  // that of the target, a regular file of 3 bytes.
  ASSERT_EQ(platform::StatusOfPath(dir / "link.txt", link, /*followLinks=*/false), 0);
  ASSERT_EQ(platform::StatusOfPath(dir / "link.txt", followed), 0);
  EXPECT_TRUE(link.isLink);
  EXPECT_FALSE(followed.isLink);
  EXPECT_TRUE(followed.isRegular);
  EXPECT_EQ(followed.sizeBytes, 3u);
  EXPECT_EQ(platform::ResolveLinks(dir / "link.txt"), dir / "real.txt");
  EXPECT_EQ(platform::ResolveLinks(dir / "missing.txt"), dir / "missing.txt");
}

// Where a write through a link ends: the link's final target, existing or not.
TEST(PlatformFiles, FinalLinkTargetFollowsEveryLinkOfAChain) {
  TempDir dir;
  fs::create_directories(dir.Path() / "sub");
  WriteFile(dir.Path() / "sub" / "real.txt", "x");
  // A relative target counts from the folder that holds the link, not from the working folder:
  // sub/inner.txt leads to hop.txt in sub, and that one to real.txt in sub.
  fs::create_symlink("sub/real.txt", dir.Path() / "one.txt");
  fs::create_symlink("one.txt", dir.Path() / "two.txt");
  fs::create_symlink("hop.txt", dir.Path() / "sub" / "inner.txt");
  fs::create_symlink("real.txt", dir.Path() / "sub" / "hop.txt");
  // The target is absolute and does not exist. A write through the link would create it there, so
  // the answer is the path of the missing file and not the link.
  fs::create_symlink(dir / "sub/new.txt", dir.Path() / "dangling.txt");
  fs::create_symlink("loop_b", dir.Path() / "loop_a");
  fs::create_symlink("loop_a", dir.Path() / "loop_b");
  const struct Case {
    std::string path, target;
  } cases[] = {
      {dir / "sub/real.txt", dir / "sub/real.txt"},
      {dir / "missing.txt", dir / "missing.txt"},
      {dir / "one.txt", dir / "sub/real.txt"},
      {dir / "two.txt", dir / "sub/real.txt"},
      {dir / "sub/inner.txt", dir / "sub/real.txt"},
      {dir / "dangling.txt", dir / "sub/new.txt"},
      {dir / "loop_a", dir / "loop_a"},  // a loop: the path itself, which then fails to open
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::FinalLinkTarget(c.path), c.target);
  }
}

// Temporary files of long paths (up to the 4096 bytes a path may have) are recorded for the
// signal cleanup; one whose name could not be recorded is not made.
TEST(PlatformFiles, TemporaryFilesOfLongPathsAreRecorded) {
  TempDir dir;
  // Grows in steps of a slash and 200 letters, each name below the 255 bytes that Linux file
  // systems commonly allow for one name, until the path reaches 1500.
  fs::path deep = dir.Path();
  while (deep.string().size() < 1500) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  platform::File file;
  std::string path;
  platform::TemporaryFileRecord record;
  ASSERT_EQ(platform::CreateTemporaryFile((deep / ".a.txt.zelvane-").string(), file, path, record),
            0);
  EXPECT_TRUE(record.IsRecorded());
  EXPECT_GT(path.size(), 1500u);
  file = platform::File();
  platform::RemoveFile(path);
  // The record is dropped after the file is gone: until then the signal cleanup still has it, and
  // afterwards a later file of the same name must not be taken for it.
  record.Forget();
  // The prefix alone is as long as the longest path that can be recorded, so the unique part takes
  // it over the limit.
  const std::string tooLong(platform::LongestRecordedPath(), 'x');
  EXPECT_EQ(platform::CreateTemporaryFile(tooLong, file, path, record), ENAMETOOLONG);
  EXPECT_FALSE(record.IsRecorded());
}

TEST(PlatformFiles, SameFileHoweverThePathReachesIt) {
  TempDir dir;
  WriteFile(dir.Path() / "log.csv", "123");
  WriteFile(dir.Path() / "copy.csv", "123");
  fs::create_directories(dir.Path() / "sub");
  fs::create_hard_link(dir.Path() / "log.csv", dir.Path() / "hard.json");
  fs::create_symlink("log.csv", dir.Path() / "soft.json");
  fs::create_symlink("soft.json", dir.Path() / "softer.json");
  fs::create_symlink("gone.csv", dir.Path() / "dangling.json");
  const struct Case {
    std::string a, b;
    // Identity is that of the file, not of its content or spelling: copy.csv holds the same bytes
    // yet differs, while a hard link and a chain of links agree. A path that leads to no file
    // equals nothing, itself included, so missing.json against missing.json is false.
    bool same;
  } cases[] = {
      {dir / "log.csv", dir / "log.csv", true},
      {dir / "log.csv", dir / "sub/../log.csv", true},
      {dir / "log.csv", dir / "./log.csv", true},
      {dir / "log.csv", dir / "hard.json", true},
      {dir / "soft.json", dir / "log.csv", true},
      {dir / "log.csv", dir / "softer.json", true},
      {dir / "hard.json", dir / "soft.json", true},
      {dir / "sub", dir / "sub/", true},
      {dir / "log.csv", dir / "copy.csv", false},
      {dir / "log.csv", dir / "sub", false},
      {dir / "log.csv", dir / "missing.json", false},
      {dir / "missing.json", dir / "log.csv", false},
      {dir / "missing.json", dir / "missing.json", false},
      {dir / "dangling.json", dir / "dangling.json", false},
      {dir / "log.csv", dir / "log.csv/x", false},
      {dir / "log.csv", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    EXPECT_EQ(platform::SameFile(c.a, c.b), c.same);
  }
}

TEST(PlatformFiles, UniqueFilesBesideTheTargetThenRenamedOverIt) {
  TempDir dir;
  // The unique files are made in the target's own folder, since a rename cannot move a file
  // between file systems.
  const std::string prefix = dir / ".zelvane-";
  platform::File first, second;
  std::string firstPath, secondPath;
  ASSERT_EQ(platform::CreateUniqueFile(prefix, first, firstPath), 0);
  ASSERT_EQ(platform::CreateUniqueFile(prefix, second, secondPath), 0);
  EXPECT_NE(firstPath, secondPath);
  // With position 0, rfind can match only at the start, which makes this a starts-with test; the
  // size check then leaves six characters for the unique part.
  EXPECT_EQ(firstPath.rfind(prefix, 0), 0u);
  EXPECT_EQ(firstPath.size(), prefix.size() + 6);

  int error = 0;
  ASSERT_EQ(first.Write("fresh", 5, error), 5);
  ASSERT_EQ(first.Close(), 0);
  EXPECT_EQ(first.Close(), EBADF);  // closing twice is an error, not a crash
  // Longer than "fresh", so a tail left over from the old content would show.
  WriteFile(dir.Path() / "target.txt", "stale and longer");
  ASSERT_EQ(platform::ReplaceFile(firstPath, dir / "target.txt"), 0);
  EXPECT_EQ(ReadFile(dir.Path() / "target.txt"), "fresh");
  EXPECT_FALSE(fs::exists(firstPath));

  EXPECT_EQ(platform::ReplaceFile(dir / "gone", dir / "target.txt"), ENOENT);
  EXPECT_EQ(ReadFile(dir.Path() / "target.txt"), "fresh");

  platform::RemoveFile(secondPath);
  EXPECT_FALSE(fs::exists(secondPath));
  // A missing folder is reported, not created; that is the work of CreateFolders.
  EXPECT_EQ(platform::CreateUniqueFile(dir / "missing/.zelvane-", second, secondPath), ENOENT);
}

TEST(PlatformFiles, CreateFoldersReportsWhatStoodInTheWay) {
  TempDir dir;
  WriteFile(dir.Path() / "plain", "x");
  std::string message;
  EXPECT_TRUE(platform::CreateFolders(dir / "a/b/c", message));
  EXPECT_TRUE(platform::IsFolder(dir / "a/b/c"));
  EXPECT_TRUE(platform::CreateFolders(dir / "a/b/c", message));  // already there
  EXPECT_TRUE(message.empty());
  // A plain file cannot hold a folder, so the call fails with the system's text for ENOTDIR in the
  // message. The calls that succeeded above left the message empty.
  EXPECT_FALSE(platform::CreateFolders(dir / "plain/sub", message));
  EXPECT_EQ(message, platform::ErrorText(ENOTDIR));
  EXPECT_FALSE(platform::IsFolder(dir / "plain"));
}

TEST(PlatformArguments, GivenAsTheyCameIncludingUtf8) {
  std::string program = "zelvane-convert", log = kCyrillicFolder + "/" + kCyrillicLog;
  // The strings own the writable characters that argv points at, so they must outlive the call.
  // The program's name keeps its place at index 0 of the result.
  char* argv[] = {program.data(), log.data()};
  EXPECT_EQ(platform::ProgramArguments(2, argv), (std::vector<std::string>{program, log}));
}

TEST(PlatformPathNames, BackslashIsPartOfANameOnThisSystem) {
  // Linux file names may hold a backslash; only '/' separates folders.
  EXPECT_EQ(platform::kPathSeparators, "/");
  EXPECT_EQ(BareFileName("a\\b.csv"), "a\\b.csv");
  EXPECT_EQ(FolderOfPath("x/a\\b.csv"), "x/");
  // The backslash does not count as a closing separator, so a slash is added after it.
  EXPECT_EQ(JoinPath("a\\", "b.txt"), "a\\/b.txt");
}

}  // namespace
}  // namespace zelvane
