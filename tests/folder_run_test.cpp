// The folder conversion: the combined name, the listing of logs, and what the combined files
// hold after a finished or a stopped run.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LogText.h"
#include "TestFiles.h"
#include "output/FileWriter.h"
#include "output/PointFiles.h"
#include "shell/FolderRun.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Runs the folder conversion on small logs written to temporary folders and compares the combined
// files byte for byte with what the same logs give when converted one at a time. GradLog builds
// the text of a gradiometer log, SingleFiles turns one log into its expected point tables, and
// EventLog records the session's state at each observer call. The expected point bytes are joined
// log by log and matched to the combined names by position, so the order of CombinedFileNames and
// that of SingleFiles have to agree. The remaining tests cover how runs end: an empty or malformed
// log, an observer that throws, a full disk, files held for the caller, no logs at all, and an
// output folder that does not exist.
constexpr ConverterVariant k3C = ConverterVariant::ThreeComponent;
constexpr ConverterVariant kGrad = ConverterVariant::Gradiometer;

// Only the last extension is replaced, whatever its case: "a.b.c" loses ".c" and gives "a.b.txt",
// while "run5.txt.txt" keeps its inner ".txt". The folder part is dropped, and a dot in a folder
// name such as "day.1" is not taken for the start of an extension.
TEST(CombinedBaseName, ExtensionForcedToTxt) {
  const struct {
    const char* chosen;
    const char* base;
  } cases[] = {
      {"run5", "run5.txt"},  {"run5.TXT", "run5.txt"},         {"run5.dat", "run5.txt"},
      {"run5.", "run5.txt"}, {"run5.txt", "run5.txt"},         {"run5.txt.txt", "run5.txt.txt"},
      {"a.b.c", "a.b.txt"},  {"/data/day.1/run5", "run5.txt"}, {"/data/day.1/run5.Txt", "run5.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(CombinedBaseName(c.chosen), c.base);
  }
}

// The cut is made on the whole log name, extension included, and ".txt" is then added without
// replacing anything. "abcdefghi.csv" is exactly 13 characters, so it survives whole and becomes
// "abcdefghi.csv.txt".
TEST(ProposedCombinedName, FirstThirteenCharactersAndTxt) {
  const struct {
    const char* logName;
    const char* proposed;
  } cases[] = {
      {"abcdefghijklmnop.csv", "abcdefghijklm.txt"},
      {"a.csv", "a.csv.txt"},
      {"abcdefghijklm", "abcdefghijklm.txt"},
      {"abcdefghi.csv", "abcdefghi.csv.txt"},
      {"", ".txt"},
      // thirteen characters, not bytes, of a name in Cyrillic
      {"Профиль_номер_7.csv", "Профиль_номер.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logName);
    EXPECT_EQ(ProposedCombinedName(c.logName), c.proposed);
  }
}

// The order is a contract, not a detail: the ALL file comes first, then the ENC tables, then the
// GPS tables. The run tests below skip index 0 and pair names[i] with the point table at i - 1.
TEST(CombinedFileNames, CreationOrder) {
  EXPECT_EQ(CombinedFileNames(k3C, "run5.txt"),
            (std::vector<std::string>{"ALL_run5.txt", "ENC_HX_run5.txt", "ENC_HY_run5.txt",
                                      "ENC_HZ_run5.txt", "GPS_HX_run5.txt", "GPS_HY_run5.txt",
                                      "GPS_HZ_run5.txt"}));
  EXPECT_EQ(CombinedFileNames(kGrad, "run5.txt"),
            (std::vector<std::string>{"ALL_run5.txt", "ENC_ABS_run5.txt", "ENC_DIFF_run5.txt",
                                      "GPS_ABS_run5.txt", "GPS_DIFF_run5.txt"}));
}

// The extension matches in any case, but the sort compares raw bytes, so "." comes before "X" and
// capitals before small letters. The folder "old.csv" is neither listed nor searched, and "csv"
// without a dot does not count as an extension.
TEST(ListSurveyLogs, CsvFilesInByteOrderFoldersSkipped) {
  TempDir dir;
  for (const char* name :
       {"b.csv", "X.CSV", "a.Csv", ".hidden.csv", "notes.txt", "csv", "x.csv.bak", "y.cs"})
    WriteFile(dir.Path() / name, "x");
  fs::create_directories(dir.Path() / "old.csv");
  WriteFile(dir.Path() / "old.csv" / "inner.csv", "x");
  EXPECT_EQ(ListSurveyLogs(dir.Str()), (std::vector<std::string>{dir / ".hidden.csv", dir / "X.CSV",
                                                                 dir / "a.Csv", dir / "b.csv"}));
}

// Four data lines, of which three count as rows in the results. Coordinates step by 0.0100 and the
// counts by 10 from firstCount; the readings run from 40 + profile, so profile 3 gives 43, 44, 45,
// 46. Different profiles and counts keep the logs distinguishable, so a swapped or repeated log
// shows up in the combined bytes.
std::string GradLog(int profile, int firstCount) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i)
    lines.push_back(DataLine(
        kGrad, "5530." + std::to_string(1234 + 100 * i), "3710." + std::to_string(5678 + 100 * i),
        std::to_string(firstCount + 10 * i), std::to_string(40 + profile + i)));
  return LogText(kGrad, RunValuesLine(std::to_string(profile), "2.5", "1", {"10", "20"}), lines);
}

// What SAVE FILES writes for one log, arranged both ways, table by table in the order of
// the combined point files.
std::vector<std::string> SingleFiles(const fs::path& log, const TempDir& scratch) {
  // A fresh session for each log keeps the expected bytes free of anything left over from the run
  // under test.
  SurveySession s(kGrad);
  EXPECT_EQ(OpenLog(s, log.string()).outcome, LoadOutcome::Loaded);
  ArrangeToGps(s.table, s.header, s.variant, ArrangeOptions{}, s.gps);
  ArrangeToEnc(s.table, s.header, s.variant, ArrangeOptions{}, s.enc);
  // One subfolder per log stem keeps the files of different logs apart in the shared scratch
  // folder.
  const fs::path out = scratch.Path() / log.stem();
  fs::create_directories(out);
  std::vector<std::string> bytes;
  // Enc is written before Gps, although the tables were arranged the other way round, because the
  // result must line up with CombinedFileNames after its ALL entry.
  for (ArrangeMode mode : {ArrangeMode::Enc, ArrangeMode::Gps})
    for (const std::string& path : SavePointFiles(s.Tables(mode), s.currentLogName, out.string()))
      bytes.push_back(ReadFile(path));
  return bytes;
}

// Two good logs follow the bad third one, so a run that skipped the bad log and went on would
// append four logs instead of two and fail the count and the file comparison.
TEST(ArrangeAllInFolder, RunStopsAtTheThirdOfFiveLogs) {
  const struct {
    const char* label;
    std::string third;
    FolderRunEnd end;
  } cases[] = {
      {"an empty log", "one line only\n", FolderRunEnd::StoppedEmpty},
      {"a malformed log", GradLog(3, 0).replace(GradLog(3, 0).find("5530.1234"), 9, "5530,1234"),
       FolderRunEnd::StoppedFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir src, out, scratch;
    WriteFile(src.Path() / "a.csv", GradLog(1, 100));
    WriteFile(src.Path() / "b.csv", GradLog(2, 200));
    WriteFile(src.Path() / "c.csv", c.third);
    WriteFile(src.Path() / "d.csv", GradLog(4, 400));
    WriteFile(src.Path() / "e.csv", GradLog(5, 500));

    SurveySession session(kGrad);
    // The result names the stopping log by its full path, while the session holds just the file
    // name. The session has already moved on to "c.csv", though that log adds nothing to the
    // combined files.
    const FolderRunResult result =
        ArrangeAllInFolder(session, src.Str(), out.Str(), "day.txt", ArrangeOptions{});
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.logsAppended, 2u);
    EXPECT_EQ(result.stoppedLog, src / "c.csv");
    EXPECT_EQ(session.currentLogName, "c.csv");

    const std::vector<std::string> names = CombinedFileNames(kGrad, "day.txt");
    EXPECT_EQ(ListNames(out.Path()),
              (std::vector<std::string>{"ALL_day.txt", "ENC_ABS_day.txt", "ENC_DIFF_day.txt",
                                        "GPS_ABS_day.txt", "GPS_DIFF_day.txt"}));
    // each combined point file: log a's table, then log b's, as SAVE FILES writes them
    const std::vector<std::string> a = SingleFiles(src.Path() / "a.csv", scratch);
    const std::vector<std::string> b = SingleFiles(src.Path() / "b.csv", scratch);
    // Starts at 1 because names[0] is the ALL file, which has no counterpart in SingleFiles and is
    // checked by its line count below.
    for (std::size_t i = 1; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_EQ(ReadFile(out.Path() / names[i]), a[i - 1] + b[i - 1]);
    }
    // ALL: the caption row and the three counted data rows of each of the two logs
    const std::string all = ReadFile(out.Path() / "ALL_day.txt");
    std::size_t lines = 0;
    // Searching on from p + 2 steps over the line end just found. Each log gives 1 caption and 3
    // rows, so two logs give 2 * 4 = 8 lines.
    for (std::size_t p = all.find("\r\n"); p != std::string::npos; p = all.find("\r\n", p + 2))
      ++lines;
    EXPECT_EQ(lines, 8u);
    EXPECT_EQ(all.find("5530,1234"), std::string::npos);
  }
}

// Every event of a run with what the session held at that moment: a log is appended while the
// next one loads, yet the observer sees the session as if each log were appended at once.
class EventLog : public FolderRunObserver {
 public:
  // The observer keeps a reference, so the session must outlive it; a copy would show the same
  // state at every event.
  EventLog(const SurveySession& session, std::size_t abandonAfter)
      : session_(session), abandonAfter_(abandonAfter) {}
  void LogStarting(std::size_t index, std::size_t, const std::string&) override {
    Note("start " + std::to_string(index));
  }
  void LogLoaded(const LoadResult& result) override {
    Note(result.outcome == LoadOutcome::Loaded ? "loaded" : "not loaded");
  }
  void ArrangeStarting(ArrangeMode mode) override {
    Note(mode == ArrangeMode::Gps ? "gps" : "enc");
  }
  void ArrangeFinished(ArrangeMode mode) override {
    Note(mode == ArrangeMode::Gps ? "gps done" : "enc done");
  }
  // The event is noted before the throw, so the log that triggers the exit is still recorded. The
  // counter is raised before the comparison and is therefore at least 1 there, which is why an
  // abandonAfter of 0 does not match.
  void LogAppended() override {
    Note("appended");
    if (++appended_ == abandonAfter_) throw std::runtime_error("window closed");
  }
  std::vector<std::string> events;

 private:
  // The event, the log name and how many readings each mode's point tables hold.
  void Note(const std::string& event) {
    events.push_back(event + " " + session_.currentLogName + " " +
                     std::to_string(session_.gps.PlacedCount()) + "/" +
                     std::to_string(session_.enc.PlacedCount()));
  }
  const SurveySession& session_;
  std::size_t abandonAfter_;
  std::size_t appended_ = 0;
};

// The counts trace the session through the run. Three full rows place 36 readings, 12 a row, so
// log c, stopped at its third sample, places 24. "start 1" still shows a.csv with 36/36, and the
// tables drop to 0/0 once b.csv is loaded. A stopped placement does not end the run: d.csv is
// still appended.
TEST(ArrangeAllInFolder, LogsAppendedInOrderWhileTheNextLoads) {
  // Log c stops both placements at its third sample (an unreadable reading); log e is empty.
  std::string stopped = GradLog(3, 300);
  // The readings of profile 3 are 43, 44, 45 and 46, so the first ";45" lies in the third data
  // line. The replacement has the same length and leaves the rest of the line as it was.
  stopped.replace(stopped.find(";45"), 3, ";x5");
  const struct {
    const char* label;
    std::size_t abandonAfter;  // the window closes after this many logs (0: never)
    std::size_t appended;
    std::vector<std::string> events;
  } cases[] = {
      {"a run stopped by the empty fifth log",
       0,
       4,
       {"start 0 day.txt 0/0",  "loaded a.csv 0/0",     "gps a.csv 0/0",
        "gps done a.csv 36/0",  "enc a.csv 36/0",       "enc done a.csv 36/36",
        "appended a.csv 36/36", "start 1 a.csv 36/36",  "loaded b.csv 0/0",
        "gps b.csv 0/0",        "gps done b.csv 36/0",  "enc b.csv 36/0",
        "enc done b.csv 36/36", "appended b.csv 36/36", "start 2 b.csv 36/36",
        "loaded c.csv 0/0",     "gps c.csv 0/0",        "gps done c.csv 24/0",
        "enc c.csv 24/0",       "enc done c.csv 24/24", "appended c.csv 24/24",
        "start 3 c.csv 24/24",  "loaded d.csv 0/0",     "gps d.csv 0/0",
        "gps done d.csv 36/0",  "enc d.csv 36/0",       "enc done d.csv 36/36",
        "appended d.csv 36/36", "start 4 d.csv 36/36",  "not loaded e.csv 0/0"}},
      {"a window closed after the second log", 2, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir src, out, scratch;
    WriteFile(src.Path() / "a.csv", GradLog(1, 100));
    WriteFile(src.Path() / "b.csv", GradLog(2, 200));
    WriteFile(src.Path() / "c.csv", stopped);
    WriteFile(src.Path() / "d.csv", GradLog(4, 400));
    WriteFile(src.Path() / "e.csv", "one line only\n");

    SurveySession session(kGrad);
    EventLog observer(session, c.abandonAfter);
    FolderRunResult result;
    // The two ways out need separate checks: when the observer throws, no FolderRunResult is
    // returned, so that branch can look only at the session and the files.
    if (c.abandonAfter == 0) {
      result =
          ArrangeAllInFolder(session, src.Str(), out.Str(), "day.txt", ArrangeOptions{}, &observer);
      EXPECT_EQ(result.end, FolderRunEnd::StoppedEmpty);
      EXPECT_EQ(result.logsAppended, c.appended);
      // One entry for each arrangement of c.csv, Gps and Enc, both stopped at the same row.
      ASSERT_EQ(result.stoppedPlacements.size(), 2u);
      for (const StoppedPlacement& stop : result.stoppedPlacements) {
        EXPECT_EQ(stop.log, src / "c.csv");
        EXPECT_EQ(stop.stop.row, 5);
      }
      EXPECT_EQ(observer.events, c.events);
    } else {
      EXPECT_THROW(
          ArrangeAllInFolder(session, src.Str(), out.Str(), "day.txt", ArrangeOptions{}, &observer),
          std::runtime_error);
      // The session keeps the last log appended, as the window shows it.
      EXPECT_EQ(session.currentLogName, "b.csv");
      EXPECT_EQ(session.gps.PlacedCount(), 36u);
    }
    // Each combined point file: the logs before the end, whole and in order.
    const std::vector<std::string> names = CombinedFileNames(kGrad, "day.txt");
    // One string per point file, without ALL, so expected[i] belongs to names[i + 1].
    std::vector<std::string> expected(names.size() - 1);
    const char* const logs[] = {"a.csv", "b.csv", "c.csv", "d.csv"};
    // After the observer's exception the combined files still hold the two logs already appended,
    // unlike after a write error, which leaves the earlier files in place.
    for (std::size_t l = 0; l < c.appended; ++l) {
      const std::vector<std::string> single = SingleFiles(src.Path() / logs[l], scratch);
      for (std::size_t i = 0; i < expected.size(); ++i) expected[i] += single[i];
    }
    for (std::size_t i = 1; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_EQ(ReadFile(out.Path() / names[i]), expected[i - 1]);
    }
  }
}

// A full disk midway (the first bytes of the second log, or of the first) leaves every combined
// file as it was and no file of the run behind: earlier combined files keep their bytes, and
// none is made where there was none. Before, the files kept the partial run.
TEST(ArrangeAllInFolder, AFullDiskLeavesEveryCombinedFileAsItWas) {
  const struct Case {
    const char* label;
    bool earlierFiles;
    long long roomBytes;  // written before the disk is full
  } cases[] = {
      {"earlier files, full during the second log", true, 3000},
      {"earlier files, full at once", true, 0},
      {"no earlier files, full during the second log", false, 3000},
      {"no earlier files, full at the first byte", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir src, out;
    WriteFile(src.Path() / "a.csv", GradLog(1, 100));
    WriteFile(src.Path() / "b.csv", GradLog(2, 200));
    const std::vector<std::string> names = CombinedFileNames(kGrad, "day.txt");
    if (c.earlierFiles)
      for (const std::string& name : names) WriteFile(out.Path() / name, "earlier " + name);
    SurveySession session(kGrad);
    // Set after the input and earlier files are written, so that the byte allowance is spent on
    // the run itself.
    SetWriteFaultAfterBytes(c.roomBytes);
    EXPECT_THROW(ArrangeAllInFolder(session, src.Str(), out.Str(), "day.txt", ArrangeOptions{}),
                 FileWriteError);
    // The fault outlives the call that met it, so it has to be lifted before the next case writes
    // its files. EXPECT_THROW lets the test go on when it fails, so this line is reached then too.
    SetWriteFaultAfterBytes(-1);
    if (c.earlierFiles) {
      std::vector<std::string> sorted = names;
      // Sorted so that the comparison with the folder listing does not depend on creation order.
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(ListNames(out.Path()), sorted);
      for (const std::string& name : names)
        EXPECT_EQ(ReadFile(out.Path() / name), "earlier " + name);
    } else {
      EXPECT_EQ(ListNames(out.Path()), std::vector<std::string>{});
    }
  }
}

// Held for the caller (the converter's other outputs come first), the combined files replace
// the earlier ones only when committed.
TEST(ArrangeAllInFolder, PendingCombinedFilesWaitForTheCaller) {
  TempDir src, out;
  WriteFile(src.Path() / "a.csv", GradLog(1, 100));
  const std::vector<std::string> names = CombinedFileNames(kGrad, "day.txt");
  for (const std::string& name : names) WriteFile(out.Path() / name, "earlier " + name);
  SurveySession session(kGrad);
  {
    // The inner scope ends the life of the pending files before the last checks, which then see
    // what remains on disk once the holder is gone.
    PendingFiles pending;
    const FolderRunResult result = ArrangeAllInFolder(session, src.Str(), out.Str(), "day.txt",
                                                      ArrangeOptions{}, nullptr, &pending);
    EXPECT_EQ(result.logsAppended, 1u);
    // The run has already reported its log as appended, yet the earlier bytes must still stand
    // under the final names until Commit.
    for (const std::string& name : names) EXPECT_EQ(ReadFile(out.Path() / name), "earlier " + name);
    pending.Commit();
  }
  for (const std::string& name : names) EXPECT_NE(ReadFile(out.Path() / name), "earlier " + name);
  // An equal count shows that no extra working file is left beside the combined ones.
  EXPECT_EQ(ListNames(out.Path()).size(), names.size());
}

// A folder without logs is a finished run, not a stopped one. The combined files are still
// created, but with zero bytes, since even a caption row comes from a log. The session starts with
// another log's name to show that the run replaces it with the combined name.
TEST(ArrangeAllInFolder, NoLogsGivesEmptyFilesAndTheCombinedName) {
  for (ConverterVariant v : {k3C, kGrad}) {
    SCOPED_TRACE(v == k3C ? "3c" : "gradiometer");
    TempDir src, out;
    WriteFile(src.Path() / "notes.txt", "x");
    fs::create_directories(src.Path() / "old.csv");
    SurveySession session(v);
    session.currentLogName = "run01.csv";
    const FolderRunResult result =
        ArrangeAllInFolder(session, src.Str(), out.Str(), "run5.txt", ArrangeOptions{});
    EXPECT_EQ(result.end, FolderRunEnd::Finished);
    EXPECT_EQ(result.logsAppended, 0u);
    EXPECT_EQ(session.currentLogName, "run5.txt");
    const std::vector<std::string> names = ListNames(out.Path());
    EXPECT_EQ(names.size(), v == k3C ? 7u : 5u);
    for (const std::string& name : names) EXPECT_EQ(fs::file_size(out.Path() / name), 0u) << name;
  }
}

// Empty cells are closed up rather than kept as blank columns, and every cell written is followed
// by a semicolon: "100;1;;3" becomes "100;1;3;" and "200;;;;7" becomes "200;7;". A value can
// therefore stand under a different caption than in the log. The last data line, with 300, does
// not appear in the output.
TEST(ArrangeAllInFolder, AllFileDropsEmptyCells) {
  TempDir src, out;
  WriteFile(src.Path() / "gaps.csv", "free text\n" + RunValuesLine("1", "2.5", "0") +
                                         "\nLatitude,N;;Encoder\nunits\n"
                                         "5530.1234;3710.5678;100;1;;3\n"
                                         "5530.2234;3710.6678;200;;;;7\n"
                                         "5530.3234;3710.7678;300\n");
  SurveySession session(kGrad);
  const FolderRunResult result =
      ArrangeAllInFolder(session, src.Str(), out.Str(), "gaps.txt", ArrangeOptions{});
  EXPECT_EQ(result.end, FolderRunEnd::Finished);
  // Coordinates change from degrees and minutes to decimal degrees: 5530.1234 is 55 + 30.1234 / 60
  // = 55.50205667.
  EXPECT_EQ(ReadFile(out.Path() / "ALL_gaps.txt"),
            "Latitude,N;Encoder;\r\n"
            "55.50205667;37.17613000;100;1;3;\r\n"
            "55.50372333;37.17779667;200;7;\r\n");
  // no sensor has both of its cells in any row: the point files hold their captions only
  EXPECT_EQ(ReadFile(out.Path() / "ENC_ABS_gaps.txt"), "X,m;Y,m;H,nT;\r\n");
  EXPECT_EQ(ReadFile(out.Path() / "GPS_DIFF_gaps.txt"), ";Latitude,N;grad(H),nT/m;\r\n");
}

// The log itself is valid, so the error comes from the output side. The run does not create the
// missing folder, which is why the parent is still empty afterwards.
TEST(ArrangeAllInFolder, CombinedFileThatCannotBeCreated) {
  TempDir src, out;
  WriteFile(src.Path() / "a.csv", GradLog(1, 100));
  SurveySession session(kGrad);
  EXPECT_THROW(ArrangeAllInFolder(session, src.Str(), out / "missing", "a.txt", ArrangeOptions{}),
               FileWriteError);
  EXPECT_TRUE(ListNames(out.Path()).empty());
}

}  // namespace
}  // namespace zelvane
