// Runs that end early leave the output folder clean: a signal removes the temporary files and
// keeps the earlier ones, temporary files are named after their targets, and leftovers of
// killed runs are removed once they are a day old.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ConverterRun.h"
#include "LogText.h"
#include "TestFiles.h"
#include "output/FileWriter.h"
#include "output/LeftoverTemporaries.h"
#include "platform/Platform.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::FinishConverter;
using testing::ListNames;
using testing::ReadFile;
using testing::RunConverter;
using testing::RunResult;
using testing::StartConverter;
using testing::TempDir;
using testing::WriteFile;
using testing::WriteLargeLog;

// Checks what becomes of temporary output files when a run is cut short, at three levels: the
// clearing and flushing functions called directly, signal handling in a forked child, and the
// converter run as a process of its own. The pattern is to put files of known age or content into
// a folder, act, and compare the names and contents found there with what must remain. Ages are
// set through SetModifiedTime after a file is written. Notices of removed leftovers reach the test
// through gNoticed, which has to be cleared before use.
constexpr long long kDay = 24 * 60 * 60;
// Passed in as the present time, so the ages are exact and do not depend on the machine's clock:
// an age of 2 * kDay is stamped as 1,799,827,200.
constexpr long long kNow = 1'800'000'000;  // seconds since 1970

// The file clock need not count from 1970, so the time is carried over as a distance from now: a
// moment 172,800 s before CurrentTime() becomes the file clock's now minus 172,800 s. The two
// clocks are read one after the other and may differ slightly, which the 60 s margin in the cases
// absorbs. The file must exist, as last_write_time throws otherwise.
void SetModifiedTime(const fs::path& path, long long unixSeconds) {
  const fs::file_time_type now = fs::file_time_type::clock::now();
  fs::last_write_time(path, now + std::chrono::seconds(unixSeconds - platform::CurrentTime()));
}

// The marker is looked for anywhere in the name, so the long form, with the target's name in
// front, and the short form both count.
bool HasTemporary(const fs::path& folder) {
  for (const std::string& name : ListNames(folder))
    if (name.find(".zelvane-") != std::string::npos) return true;
  return false;
}

TEST(LeftoverTemporaries, OnlyTheTargetsOwnOldLeftoversAreRemoved) {
  const struct Case {
    const char* name;
    long long ageSeconds;
    bool removed;
  } cases[] = {
      {".GPS_HX_run01.txt.zelvane-Ab12Cd", 2 * kDay, true},
      {".GPS_HX_run01.txt.zelvane-Ab12Cd.txt", 2 * kDay, true},   // staged with the extension
      {".GPS_HX_run01.txt.zelvane-Ab12Cd", kDay - 60, false},     // maybe a live run's
      {".GPS_HX_run01.txt.zelvane-Ab12", 2 * kDay, false},        // not six characters
      {".GPS_HX_run01.txt.zelvane-Ab12Cd.csv", 2 * kDay, false},  // another extension
      {".GPS_HY_run01.txt.zelvane-Ab12Cd", 2 * kDay, false},      // another target's
      {"GPS_HX_run01.txt.zelvane-Ab12Cd", 2 * kDay, false},       // not hidden
      {".GPS_HX_run01.txt.zelvane-Ab-2Cd", 2 * kDay, false},
      {".GPS_HX_run01.txt.zelvane-Ab12Cd.txt-journal", 2 * kDay, true},  // a driver's sidecar
      {".zelvane-Ab12Cd", 2 * kDay, true},       // the short form, of a name too long
      {".zelvane-Ab12Cd.txt", 2 * kDay, true},   // ... staged with the extension
      {".zelvane-Ab12Cd", kDay - 60, false},     // ... maybe a live run's
      {".zelvane-Ab12Cd.csv", 2 * kDay, false},  // ... of a target of another extension
      {".zelvane-Ab12", 2 * kDay, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder per case, because the same name occurs with different ages and a kept file would be
    // met by the next case.
    TempDir dir;
    const fs::path leftover = dir.Path() / c.name;
    WriteFile(leftover, "partial");
    WriteFile(dir.Path() / "GPS_HX_run01.txt", "earlier\r\n");
    // Stamped after the write, which itself sets the modified time to the present. An age of kDay
    // - 60 is 86,340 s, just short of the limit, so that file stays.
    SetModifiedTime(leftover, kNow - c.ageSeconds);
    const std::vector<std::string> removed =
        RemoveLeftoverTemporaries(dir / "GPS_HX_run01.txt", kNow);
    EXPECT_EQ(fs::exists(leftover), !c.removed);
    // The returned list must agree with the disk: the full path of what was deleted, and nothing
    // for a file that was kept.
    EXPECT_EQ(removed,
              c.removed ? std::vector<std::string>{leftover.string()} : std::vector<std::string>{});
    EXPECT_EQ(ReadFile(dir.Path() / "GPS_HX_run01.txt"), "earlier\r\n");
  }
}

// Notice is handed the path and nothing else, so the paths are collected at file scope where the
// test can read them.
std::vector<std::string> gNoticed;
void Notice(const std::string& path) { gNoticed.push_back(path); }

TEST(LeftoverTemporaries, AWriterNamesItsTemporaryAfterItsTargetAndClearsOldLeftovers) {
  TempDir dir;
  const fs::path old = dir.Path() / ".GPS_HX_run01.txt.zelvane-Old123";
  const fs::path fresh = dir.Path() / ".GPS_HX_run01.txt.zelvane-New456";
  WriteFile(old, "killed run");
  WriteFile(fresh, "live run");
  SetModifiedTime(old, platform::CurrentTime() - 3 * kDay);
  // The list outlives a single run of the test; without this, repeating the test in one process
  // would find the earlier paths too.
  gNoticed.clear();
  // Set before the writer exists, because the old leftover is removed, and reported, before
  // Commit.
  SetLeftoverNotice(&Notice);
  {
    ReplacingFileWriter writer(dir / "GPS_HX_run01.txt");
    writer.Write("new\r\n");
    std::vector<std::string> names = ListNames(dir.Path());
    // The two names are the fresh leftover and the writer's own temporary file. The old leftover
    // is already gone, and the target does not appear until Commit. The assertion also guards the
    // two indexed reads below.
    ASSERT_EQ(names.size(), 2u);
    // The last six characters of the writer's file are not known beforehand, so it may sort before
    // or after New456; whichever name is not the fresh leftover is the writer's.
    const std::string& own = names[0] == ".GPS_HX_run01.txt.zelvane-New456" ? names[1] : names[0];
    EXPECT_EQ(own.rfind(".GPS_HX_run01.txt.zelvane-", 0), 0u) << own;
    // Exactly six characters must follow the prefix, here 26 + 6 = 32 in all. Leftovers are
    // recognised by that length, so a writer using another length would leave files that are never
    // cleared.
    EXPECT_EQ(own.size(), std::string(".GPS_HX_run01.txt.zelvane-").size() + 6);
    writer.Commit();
  }
  // Unset so that writers in later tests do not go on adding to gNoticed.
  SetLeftoverNotice(nullptr);
  EXPECT_EQ(gNoticed, std::vector<std::string>{old.string()});
  EXPECT_EQ(ListNames(dir.Path()),
            (std::vector<std::string>{".GPS_HX_run01.txt.zelvane-New456", "GPS_HX_run01.txt"}));
  EXPECT_EQ(ReadFile(dir.Path() / "GPS_HX_run01.txt"), "new\r\n");
}

TEST(LeftoverTemporaries, FlushingReportsAMissingFolder) {
  TempDir dir;
  EXPECT_EQ(platform::FlushFolder(dir.Str()), 0);
  // Failures come back as errno values, with 0 for success.
  EXPECT_EQ(platform::FlushFolder(dir / "missing"), ENOENT);
  platform::File file;
  ASSERT_EQ(platform::OpenFile(dir / "a.txt", platform::OpenMode::CreateOrTruncate, file), 0);
  EXPECT_EQ(platform::FlushToDisk(file), 0);
}

// A child that records temporary files, then takes `signal`: it must end by that signal
// with the recorded files gone and the forgotten one kept.
TEST(InterruptCleanup, ASignalRemovesRecordedFilesAndEndsTheProcess) {
  // A new child for each signal, since the signal ends the process that takes it.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    // The child must leave through the signal or _exit. Returning from here would run the rest of
    // the test program a second time, and a plain exit would run the exit handlers copied from the
    // parent.
    const pid_t pid = fork();
    if (pid == 0) {
      // The exit codes 90, 91 and 92 tell which step went wrong; the parent prints the code when
      // the child did not end by a signal. Redirecting first lets the cleanup message land in the
      // file.
      if (!freopen((dir / "stderr.txt").c_str(), "w", stderr)) _exit(90);
      // Comes before the signal is raised, as its default action would end the child with all
      // three files in place. The name given here opens the message that the parent expects.
      platform::RemoveTemporaryFilesOnInterrupt("probe");
      platform::File first, second, kept;
      std::string firstPath, secondPath, keptPath;
      platform::TemporaryFileRecord firstRecord, secondRecord, keptRecord;
      if (platform::CreateTemporaryFile(dir / ".a.txt.zelvane-", first, firstPath, firstRecord) ||
          platform::CreateTemporaryFile(dir / ".b.txt.zelvane-", second, secondPath,
                                        secondRecord) ||
          platform::CreateTemporaryFile(dir / ".c.txt.zelvane-", kept, keptPath, keptRecord))
        _exit(91);
      // Takes the third file off the record while it stays on disk, which shows that the cleanup
      // goes by the records and not by the look of the names.
      keptRecord.Forget();
      raise(signal);
      _exit(92);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Ending by the signal itself is required: a handler that cleaned up and then called _exit
    // would fail here, although the files would be gone.
    ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    std::vector<std::string> names = ListNames(dir.Path());
    // Of the three temporary files one is left, beside stderr.txt; the leading dot sorts it first.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".c.txt.zelvane-", 0), 0u) << names[0];
    EXPECT_EQ(names[1], "stderr.txt");
    const std::string expected = std::string("probe: interrupted (") +
                                 (signal == SIGINT    ? "SIGINT"
                                  : signal == SIGTERM ? "SIGTERM"
                                                      : "SIGHUP") +
                                 "): temporary files removed\n";
    EXPECT_EQ(ReadFile(dir.Path() / "stderr.txt"), expected);
  }
}

// What a three-component run writes for big.csv. The files are created beforehand with a known
// text, so a replaced or missing one shows.
const std::vector<std::string> kSingleTargets = {"ENC_HX_big.txt", "ENC_HY_big.txt",
                                                 "ENC_HZ_big.txt", "GPS_HX_big.txt",
                                                 "GPS_HY_big.txt", "GPS_HZ_big.txt"};
const std::vector<std::string> kCombinedTargets = {
    "ALL_day.txt",    "ENC_HX_day.txt", "ENC_HY_day.txt", "ENC_HZ_day.txt",
    "GPS_HX_day.txt", "GPS_HY_day.txt", "GPS_HZ_day.txt"};

// The big log is made once for the suite and lies in a folder of its own, so that the same file
// serves the single-log run and the folder run. Its size keeps the converter writing long enough
// for a signal to arrive in the middle.
class SignalledConverter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    logs_ = new TempDir;
    fs::create_directories(logs_->Path() / "logs");
    WriteLargeLog(logs_->Path() / "logs" / "big.csv", 300000);
  }
  static void TearDownTestSuite() {
    delete logs_;
    logs_ = nullptr;
  }
  static fs::path Log() { return logs_->Path() / "logs" / "big.csv"; }
  static fs::path Logs() { return logs_->Path() / "logs"; }
  // Null outside the suite's set-up and tear-down; Log() and Logs() dereference it and may be
  // called only in between.
  static TempDir* logs_;
};
TempDir* SignalledConverter::logs_ = nullptr;

TEST_F(SignalledConverter, EndsByTheSignalWithEarlierFilesKeptAndNoTemporaries) {
  const struct Case {
    int signal;
    const char* name;
    bool folderRun;
  } cases[] = {
      {SIGINT, "SIGINT", false}, {SIGTERM, "SIGTERM", false}, {SIGHUP, "SIGHUP", false},
      {SIGINT, "SIGINT", true},  {SIGTERM, "SIGTERM", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.folderRun ? " folder run" : " single log"));
    // On a busy machine the run may end between seeing its temporary file and the signal:
    // such an attempt proves nothing and is made again.
    for (int attempt = 1;; ++attempt) {
      TempDir dir;
      const fs::path out = dir.Path() / "out";
      const std::vector<std::string>& targets = c.folderRun ? kCombinedTargets : kSingleTargets;
      for (const std::string& name : targets) WriteFile(out / name, "earlier " + name + "\r\n");
      std::vector<std::string> args = {"--variant", "3c", "--output-dir", out.string()};
      if (c.folderRun) {
        for (const char* a : {"--folder", "", "--combined", "day"}) args.emplace_back(a);
        // The first four arguments take indices 0 to 3 and --folder takes 4, so index 5 is the
        // slot left for its value. Adding an argument in front would shift it.
        args[5] = Logs().string();
      } else {
        args.push_back(Log().string());
      }
      const fs::path errPath = dir.Path() / "stderr.txt";
      const pid_t pid = StartConverter(args, errPath);
      // The signal comes while the temporary files are being written.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // Polls every millisecond to catch the run early; the deadline keeps a converter that never
      // writes from hanging the test.
      while (!HasTemporary(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(HasTemporary(out));
      kill(pid, c.signal);
      const RunResult run = FinishConverter(pid, errPath);
      // Status 0 means the run finished before the signal. Four such attempts are repeated; the
      // fifth is judged as it is and fails below.
      if (run.status == 0 && attempt < 5) continue;
      // A run ended by a signal is reported as 128 plus its number, for example 130 for SIGINT (2)
      // and 143 for SIGTERM (15).
      EXPECT_EQ(run.status, 128 + c.signal) << run.err;
      EXPECT_NE(run.err.find(std::string("zelvane-convert: interrupted (") + c.name +
                             "): temporary files removed\n"),
                std::string::npos)
          << run.err;
      std::vector<std::string> sorted = targets;
      std::sort(sorted.begin(), sorted.end());
      // Equality of the whole list shows both that no target was lost and that no temporary file
      // stayed.
      EXPECT_EQ(ListNames(out), sorted);
      // A folder run replaces its combined files only at its end; a single log's GPS files may
      // already be committed, whole, when the encoder files are still being written.
      for (const std::string& name : targets) {
        SCOPED_TRACE(name);
        const std::string text = ReadFile(out / name);
        if (text == "earlier " + name + "\r\n") continue;
        EXPECT_FALSE(c.folderRun);
        EXPECT_EQ(text.rfind("Longitude,E;Latitude,N;", 0), 0u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
      }
      break;
    }
  }
}

TEST_F(SignalledConverter, OldLeftoversOfTheTargetsAreRemovedAndNamed) {
  const struct Case {
    bool quiet;
    bool told;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quiet ? "quiet" : "default");
    TempDir dir;
    const fs::path out = dir.Path() / "out";
    // One file for each reason to decide: old and of a target of this run, so removed; of a target
    // but recent, so kept; old but of a name this run does not write, so kept.
    const fs::path old = out / ".GPS_HX_small.txt.zelvane-Old123";
    const fs::path fresh = out / ".GPS_HY_small.txt.zelvane-New456";
    const fs::path foreign = out / ".notes.txt.zelvane-Old789";
    for (const fs::path& p : {old, fresh, foreign}) WriteFile(p, "partial");
    SetModifiedTime(old, platform::CurrentTime() - 2 * kDay);
    SetModifiedTime(foreign, platform::CurrentTime() - 2 * kDay);
    WriteLargeLog(dir.Path() / "small.csv", 50);
    std::vector<std::string> args = {"--variant", "3c", "--output-dir", out.string()};
    if (c.quiet) args.push_back("--quiet");
    args.push_back((dir.Path() / "small.csv").string());
    const RunResult run = RunConverter(args, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(foreign));
    const std::string told = "zelvane-convert: removed " + old.string() +
                             " (left over from an earlier run that did not finish)\n";
    // The whole of stderr is compared, so the default run names the one removed file and says
    // nothing else. With --quiet the file is removed just the same, without a word.
    EXPECT_EQ(run.err, c.told ? told : std::string());
  }
}

TEST_F(SignalledConverter, SyncWritesTheSameBytes) {
  TempDir dir;
  WriteLargeLog(dir.Path() / "small.csv", 200);
  for (const char* folder : {"plain", "synced"}) fs::create_directories(dir.Path() / folder);
  const std::string log = (dir.Path() / "small.csv").string();
  ASSERT_EQ(
      RunConverter({"--variant", "3c", "--output-dir", dir / "plain", log}, dir.Path()).status, 0);
  ASSERT_EQ(
      RunConverter({"--variant", "3c", "--sync", "--output-dir", dir / "synced", log}, dir.Path())
          .status,
      0);
  const std::vector<std::string> names = ListNames(dir.Path() / "plain");
  // Three GPS and three encoder files. Without this check, two empty folders would pass as equal.
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(ListNames(dir.Path() / "synced"), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(dir.Path() / "synced" / name), ReadFile(dir.Path() / "plain" / name));
  }
}

}  // namespace
}  // namespace zelvane
