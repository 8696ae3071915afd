// zelvane-convert as a program: usage errors, bad logs, and output that cannot be written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// GCC says so by a macro, Clang by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define ZELVANE_HAS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVANE_HAS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZELVANE_HAS_ADDRESS_SANITIZER
// A value of 0 rather than no macro at all lets the tests use the name both in #if and in plain
// C++ conditions such as !ZELVANE_HAS_ADDRESS_SANITIZER. The nested #if above is needed because a
// compiler without __has_feature could not parse the call in the same directive that asks whether
// it exists.
#define ZELVANE_HAS_ADDRESS_SANITIZER 0
#endif

#include "ConverterRun.h"

namespace {

using namespace zelvane::testing;

// Leaves a space after the last argument too, which does no harm because the text only labels a
// failing case in SCOPED_TRACE.
std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const auto& a : args) joined += a + " ";
  return joined;
}

// GoogleTest builds a new fixture for every test, so each one starts with its own temporary folder
// holding a 200-sample log, run01.csv, and an empty folder "out" next to it. As the log lies
// outside "out", whatever Files(dir_ / "out") lists was put there by the test itself or by a
// converter run.
class ConverterCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    fs::create_directories(dir_ / "out");
    log_ = dir_ / "run01.csv";
    WriteLog(log_, 200);
  }

  // Writes four header lines and then one line per sample, so sample s stands on line s + 5. A
  // data line has 3 + 36 = 39 fields. With samples = 0 only the header lines remain, which the
  // converter reports as an empty log. Binary mode keeps each "\r\n" exactly as written.
  static void WriteLog(const fs::path& path, int samples) {
    std::ofstream f(path, std::ios::binary);
    f << "header\r\n3;2.5;1";
    for (int k = 0; k < 12; ++k) f << ";" << k * 30 << ";" << k * 10;
    f << "\r\nLatitude,N;Longitude,E;Enc\r\nunits\r\n";
    for (int s = 0; s < samples; ++s) {
      // Integer division makes several neighbouring samples share a position: the first number
      // steps every 5 samples, the second every 7, while the count grows by 60 each time. Sample 9
      // gives 5530.1001, 3710.2001 and 540.
      f << "5530." << 1000 + s / 5 << ";3710." << 2000 + s / 7 << ";" << s * 60;
      // The remainder keeps readings within 48000 to 48499 and makes them differ between fields
      // and samples, so that mixed-up cells would show. Sample 40, field i = 3 gives (520 + 21) %
      // 500 = 41, hence 48041.
      for (int i = 0; i < 36; ++i) f << ";" << 48000 + (s * 13 + i * 7) % 500;
      f << "\r\n";
    }
  }

  // A directory iterator returns entries in no fixed order, so the names are sorted before tests
  // compare them with literal lists; those lists must therefore be in byte order. Subfolders and
  // links are listed as well. The folder has to exist, or the iterator's constructor throws.
  std::vector<std::string> Files(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir temp_;  // removed with everything in it
  fs::path dir_, log_;
};

// Runs every wrong command line in the same folder and checks three things for each: status 1, the
// exact message followed by the usage text, and an empty standard output. The folder and the log
// are compared once after the loop, so one check covers the side effects of all the cases.
TEST_F(ConverterCli, UsageErrorsExitWithOne) {
  // The log by other names; settings files that would each be taken.
  const std::string log = log_.string(), hardLink = (dir_ / "linked.json").string(),
                    symlink = (dir_ / "pointer.json").string(), folder = dir_.string(),
                    first = (dir_ / "a.toml").string(), second = (dir_ / "b.toml").string();
  // Both names differ from the log's path as text but lead to the same file, so a converter
  // comparing only path strings would miss that --report is about to overwrite its own input.
  fs::create_hard_link(log_, hardLink);
  fs::create_symlink(log_, symlink);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before any converter opens it. The other tests write their small input files in the same way.
  std::ofstream(first) << "variant = \"3c\"\n";
  std::ofstream(second) << "variant = \"gradiometer\"\n";
  const std::string logBytes = ReadFile(log_);
  // The message is just the part between the program's "zelvane-convert: " and the empty line
  // before "Usage:"; the loop adds both ends.
  const struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "--variant is required"},
      {{"--variant", "3c"}, "no LOG given"},
      {{"--variant", "4c", "x.csv"}, "unknown variant '4c' (use 3c or gradiometer)"},
      {{"--variant"}, "--variant needs a value"},
      {{"--variant", "3c", "x.csv", "--output-dir"}, "--output-dir needs a value"},
      {{"--variant", "3c", "--output-dir", "", "x.csv"}, "--output-dir is empty"},
      {{"--variant", "3c", "--bogus", "x.csv"}, "unknown option '--bogus'"},
      {{"--variant", "3c", "-x.csv"}, "unknown option '-x.csv'"},
      {{"--variant", "3c", "--folder", "."}, "--folder and --combined go together"},
      {{"--variant", "3c", "--combined", "a"}, "--folder and --combined go together"},
      {{"--variant", "3c", "--folder", "/nonexistent-folder", "--combined", "a"},
       "'/nonexistent-folder' is not a folder"},
      {{"--variant", "3c", "--folder", ".", "--combined", "a", "x.csv"},
       "give either LOG files or --folder, not both"},
      {{"--variant", "3c", "--folder", ".", "--combined", "sub/"}, "--combined needs a file name"},
      {{"x.csv"}, "--variant is required"},
      {{"--variant", "3c", "--no-avg-heading=99999999999999999999", "x.csv"},
       "--no-avg-heading: '99999999999999999999' is not true or false"},
      {{"--variant", "3c", "--no-level-signals=-99999999999999999999true", "x.csv"},
       "--no-level-signals: '-99999999999999999999true' is not true or false"},
      {{"--variant", "3c", "--no-avg-heading=-9223372036854775808", "x.csv"},
       "--no-avg-heading: '-9223372036854775808' is not true or false"},
      {{"--variant", "3c", "--geolocation", "wgs84", "x.csv"},
       "unknown --geolocation 'wgs84' (use legacy or true)"},
      {{"--variant", "3c", "--heading-window", "-0.5", "x.csv"},
       "--heading-window: '-0.5' is not a distance from 0 to 1000 metres"},
      {{"--variant", "3c", "--heading-window", "0x10", "x.csv"},
       "--heading-window: '0x10' is not a distance from 0 to 1000 metres"},
      {{"--variant", "3c", "--heading-window", "1e9", "x.csv"},
       "--heading-window: '1e9' is not a distance from 0 to 1000 metres"},
      {{"--variant", "3c", "--heading-window", "nan", "x.csv"},
       "--heading-window: 'nan' is not a distance from 0 to 1000 metres"},
      {{"--variant", "3c", "--report", log, log},
       "--report: '" + log + "' would overwrite the log '" + log + "'"},
      {{"--variant", "3c", "--report", folder + "/./run01.csv", "x.csv", log},
       "--report: '" + folder + "/./run01.csv' would overwrite the log '" + log + "'"},
      {{"--variant", "3c", "--report", hardLink, log},
       "--report: '" + hardLink + "' would overwrite the log '" + log + "'"},
      {{"--variant", "3c", "--report", symlink, log},
       "--report: '" + symlink + "' would overwrite the log '" + log + "'"},
      {{"--variant", "3c", "--report", log, symlink},
       "--report: '" + log + "' would overwrite the log '" + symlink + "'"},
      {{"--variant", "3c", "--folder", folder, "--combined", "day", "--report", hardLink},
       "--report: '" + hardLink + "' would overwrite the log '" + folder + "/run01.csv'"},
      {{"--variant", "3c", "--config", first, "--config", second, "x.csv"},
       "--config given twice ('" + first + "', then '" + second + "'): one settings file per run"},
      {{"--config=" + first, "x.csv", "--config=" + second},
       "--config given twice ('" + first + "', then '" + second + "'): one settings file per run"},
      {{"--variant", "3c", "--cell", "0x10", "x.csv"},
       "--cell: grid cell must be a positive number of metres, not 0x10"},
      {{"--variant", "3c", "--cell", "inf", "x.csv"},
       "--cell: grid cell must be a positive number of metres, not inf"},
      {{"--variant", "3c", "--cell", "nan", "x.csv"},
       "--cell: grid cell must be a positive number of metres, not nan"},
      {{"--variant", "3c", "--cell", "1,5", "x.csv"},
       "--cell: grid cell must be a positive number of metres, not 1,5"},
      {{"--variant", "3c", "--cell", "1e-300", "x.csv"},
       "--cell: grid cell must be at least 0.001 metres (1 mm), not 1e-300"},
      {{"--variant", "3c", "--cell", "0.0005", "x.csv"},
       "--cell: grid cell must be at least 0.001 metres (1 mm), not 0.0005"},
      {{"--variant", "3c", "--blank", "0x1p3", "x.csv"},
       "--blank: blanking distance must be zero or a positive number of metres, not 0x1p3"},
      {{"--variant", "3c", "--blank", "nan", "x.csv"},
       "--blank: blanking distance must be zero or a positive number of metres, not nan"},
      {{"--variant", "3c", "--gridder", "kriging", "x.csv"},
       "--gridder: gridder must be surface or mean, not kriging"},
      {{"--variant", "3c", "--gridder", "Surface", "x.csv"},
       "--gridder: gridder must be surface or mean, not Surface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const RunResult r = RunConverter(c.args, dir_);
    EXPECT_EQ(r.status, 1);
    // rfind with a start position of 0 can match only at the very beginning, so this is a "starts
    // with" test. Any text printed before the message makes it fail, while the rest of the usage
    // text stays free to change.
    EXPECT_EQ(r.err.rfind(std::string("zelvane-convert: ") + c.message + "\n\nUsage:\n", 0), 0u)
        << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_TRUE(Files(dir_ / "out").empty());
  // Nothing was written beside the log, and the log is as it was.
  EXPECT_EQ(Files(dir_), (std::vector<std::string>{"a.toml", "b.toml", "linked.json", "out",
                                                   "pointer.json", "run01.csv"}));
  // A write through the hard link or the symbolic link would leave the list of names unchanged, so
  // the bytes are compared as well.
  EXPECT_EQ(ReadFile(log_), logBytes);
}

// Neither option needs --variant or a log, and both answer on standard output with status 0. Only
// the start of the version line is compared, so a new version number does not break the check.
TEST_F(ConverterCli, HelpAndVersion) {
  RunResult r = RunConverter({"--help"}, dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--variant 3c|gradiometer"), std::string::npos);
  r = RunConverter({"--version"}, dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("zelvane-convert ", 0), 0u);
}

// Finds where each group heading starts and then requires every option to lie between the heading
// of its group and the next one. An option listed under the wrong heading therefore fails even
// though its text is present.
TEST_F(ConverterCli, HelpListsEveryOptionInItsGroup) {
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    const RunResult r = RunConverter({help}, dir_);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    // The newline on both sides matches a heading only when it fills a whole line, not the same
    // word inside a description.
    const std::size_t conversion = r.out.find("\nConversion:\n");
    const std::size_t output = r.out.find("\nOutput:\n");
    const std::size_t maps = r.out.find("\nMaps:\n");
    const std::size_t information = r.out.find("\nInformation:\n");
    // These are ASSERTs because npos is the largest size_t: a missing heading would otherwise
    // enter the comparisons below as a position past everything else and produce misleading
    // results.
    ASSERT_NE(conversion, std::string::npos) << r.out;
    ASSERT_NE(maps, std::string::npos) << r.out;
    ASSERT_NE(output, std::string::npos) << r.out;
    ASSERT_NE(information, std::string::npos) << r.out;
    EXPECT_LT(conversion, output);
    EXPECT_LT(output, maps);
    EXPECT_LT(maps, information);
    // Each text carries the two-space indent and a trailing space, so an option must match with
    // its whole name and value word. The last group has no heading after it and ends at the end of
    // the output.
    const struct Entry {
      const char* line;
      std::size_t groupStart, groupEnd;
    } entries[] = {
        {"  --variant 3c|gradiometer ", conversion, output},
        {"  --[no-]avg-heading ", conversion, output},
        {"  --[no-]level-signals ", conversion, output},
        {"  --folder SRC_DIR ", conversion, output},
        {"  --combined NAME ", conversion, output},
        {"  --config FILE ", conversion, output},
        {"  --output-dir DIR ", output, maps},
        {"  --quiet ", output, maps},
        {"  --sync ", output, maps},
        {"  --in-place ", output, maps},
        {"  --preview DIR ", maps, information},
        {"  --gridder surface|mean ", maps, information},
        {"  --cell M ", maps, information},
        {"  --blank M ", maps, information},
        {"  --crs utm|EPSG:N ", maps, information},
        {"  -h, --help ", information, r.out.size()},
        {"  --version ", information, r.out.size()},
    };
    for (const Entry& e : entries) {
      SCOPED_TRACE(e.line);
      // The added newline ties the entry to the start of a line, so an option mentioned inside
      // another option's description is not taken for its own entry.
      const std::size_t at = r.out.find(std::string("\n") + e.line);
      ASSERT_NE(at, std::string::npos);
      EXPECT_GT(at, e.groupStart);
      EXPECT_LT(at, e.groupEnd);
    }
    // The expected text includes the line breaks of the help output, so rewrapping that paragraph
    // fails here just as changing its words does.
    EXPECT_NE(r.out.find("Exit status: 0 all converted; 1 bad usage; 2 a log was empty or "
                         "malformed;\n3 an output file could not be written (also a map refused: "
                         "a grid over the memory\nbudget with the --cell given, or no projection "
                         "for the GPS maps); 4 converted, but a\nplacement stopped early (the "
                         "files hold the readings placed before it); 5 an internal\nfailure.\n"),
              std::string::npos);
  }
}

// The good log stands between bad ones on the command line, which shows that a failure neither
// prevents the next log from being converted nor is forgotten afterwards: the status is 2 although
// six files were written.
TEST_F(ConverterCli, BadLogsAreReportedAndTheOthersConverted) {
  const fs::path empty = dir_ / "empty.csv", bad = dir_ / "bad.csv";
  // Two lines are fewer than the five a log needs, so this one counts as empty. The five lines of
  // the next file pass that count and are refused for their format instead.
  std::ofstream(empty, std::ios::binary) << "one\ntwo\n";
  std::ofstream(bad, std::ios::binary) << "1\n2\n3\n4\n5\n";
  const RunResult r =
      RunConverter({"--variant", "3c", "--output-dir", (dir_ / "out").string(), empty.string(),
                    log_.string(), bad.string(), (dir_ / "missing.csv").string()},
                   dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(empty.string() + ": Пустой файл!"), std::string::npos);
  EXPECT_NE(r.err.find(bad.string() + ": Неправильный формат файла!"), std::string::npos);
  EXPECT_NE(r.err.find("missing.csv: Неправильный формат файла!"), std::string::npos);
  EXPECT_EQ(Files(dir_ / "out"),
            (std::vector<std::string>{"ENC_HX_run01.txt", "ENC_HY_run01.txt", "ENC_HZ_run01.txt",
                                      "GPS_HX_run01.txt", "GPS_HY_run01.txt", "GPS_HZ_run01.txt"}));
}

// Without --output-dir the point files go beside the log, so they are looked for in dir_ and not
// in dir_ / "out". The gradiometer variant names its files ABS and DIFF instead of HX, HY and HZ.
TEST_F(ConverterCli, DefaultOutputIsTheFolderOfTheLog) {
  const RunResult r = RunConverter({"--variant", "gradiometer", log_.string()}, dir_);
  // The three-component log read as a gradiometer log still loads: 27 of its cells are taken.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "GPS_ABS_run01.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "ENC_DIFF_run01.txt"));
}

// Each case lets the logs load and fails only when the output is written, which is what separates
// status 3 from the status 2 of a bad log. The expected texts are the operating system's own error
// messages.
TEST_F(ConverterCli, OutputsThatCannotBeWrittenExitWithThree) {
  const fs::path regularFile = dir_ / "plain";
  std::ofstream(regularFile) << "x";
  // The length is chosen so that the log can exist but its output cannot, given file names of at
  // most 255 bytes: 250 + 4 for ".csv" is 254, while "GPS_HX_" and ".txt" around the same stem
  // make 261.
  const std::string longName(250, 'n');
  const fs::path longLog = dir_ / (longName + ".csv");
  fs::copy_file(log_, longLog);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {"output folder is a regular file",
       {"--variant", "3c", "--output-dir", regularFile.string(), log_.string()},
       "Not a directory"},
      {"output folder under a regular file",
       {"--variant", "3c", "--output-dir", (regularFile / "sub" / "deeper").string(),
        log_.string()},
       "plain/sub/deeper: Not a directory"},
      {"file name too long for the file system",
       {"--variant", "3c", "--output-dir", (dir_ / "out").string(), longLog.string()},
       "File name too long"},
      {"combined files into a regular file",
       {"--variant", "3c", "--folder", dir_.string(), "--combined", "day", "--output-dir",
        regularFile.string()},
       "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunConverter(c.args, dir_);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  EXPECT_TRUE(Files(dir_ / "out").empty());
}

// A full disk is imitated by a limit on file size, so the write fails partway as it would on a
// disk without room. The earlier file must keep its bytes, which means the new content may not
// reach the target name before it is complete.
TEST_F(ConverterCli, FullDiskKeepsEarlierFilesIntactAndLeavesNoTemporaries) {
  const fs::path out = dir_ / "out";
  std::ofstream(out / "GPS_HX_run01.txt", std::ios::binary) << "earlier complete file\r\n";
  // The last argument is the limit in bytes. The point files of the 200-sample log need more than
  // 4096, so the run cannot finish.
  const RunResult r =
      RunConverter({"--variant", "3c", "--output-dir", out.string(), log_.string()}, dir_, 4096);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(out / "GPS_HX_run01.txt"), "earlier complete file\r\n");
  // A list holding just the earlier name shows two things at once: no temporary file stayed
  // behind, and none of the other five outputs appeared.
  EXPECT_EQ(Files(out), std::vector<std::string>{"GPS_HX_run01.txt"});

  // With room enough the same run replaces the file.
  const RunResult again =
      RunConverter({"--variant", "3c", "--output-dir", out.string(), log_.string()}, dir_);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadFile(out / "GPS_HX_run01.txt").rfind("Longitude,E;Latitude,N;Hx,nT;\r\n", 0), 0u);
  // Six files are the GPS and encoder arrangements times the three components HX, HY and HZ.
  EXPECT_EQ(Files(out).size(), 6u);
}

// A full disk during a folder run (a file size limit makes the second log's bytes fail)
// leaves every combined file as it was, and no new or temporary file: before, the seven
// earlier files were replaced by partial ones.
TEST_F(ConverterCli, FolderRunStoppedByAFullDiskLeavesTheCombinedFilesAsTheyWere) {
  fs::create_directories(dir_ / "logs");
  // The sizes decide where the run fails: the output for 5 samples fits below the 8192-byte limit
  // used in the loop and that for 400 does not. The error thus comes when the first log has
  // already been handled, the moment at which partly filled combined files could be left.
  WriteLog(dir_ / "logs" / "a.csv", 5);
  WriteLog(dir_ / "logs" / "b.csv", 400);
  const std::vector<std::string> names = {"ALL_day.txt",    "ENC_HX_day.txt", "ENC_HY_day.txt",
                                          "ENC_HZ_day.txt", "GPS_HX_day.txt", "GPS_HY_day.txt",
                                          "GPS_HZ_day.txt"};
  // The first pass expects the seven earlier files back with their old bytes, the second expects a
  // folder that is still empty. Each pass has its own folder, so nothing left by one can hide a
  // fault in the other.
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "earlier combined files" : "no earlier files");
    const fs::path out = dir_ / (earlier ? "earlier" : "none");
    fs::create_directories(out);
    if (earlier)
      for (const std::string& name : names)
        std::ofstream(out / name, std::ios::binary) << "earlier " << name << "\r\n";
    const RunResult r = RunConverter({"--variant", "3c", "--folder", (dir_ / "logs").string(),
                                      "--combined", "day", "--output-dir", out.string()},
                                     dir_, 8192);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    if (earlier) {
      EXPECT_EQ(Files(out), names);
      for (const std::string& name : names)
        EXPECT_EQ(ReadFile(out / name), "earlier " + name + "\r\n") << name;
    } else {
      EXPECT_EQ(Files(out), std::vector<std::string>{});
    }
  }
  // A log that stops the run keeps the logs before it, as always.
  WriteLog(dir_ / "logs" / "c.csv", 0);
  // This folder is not made beforehand and no size limit applies. The log c.csv has only its four
  // header lines and comes after a and b by name, so the run ends with status 2 after two complete
  // logs and still writes all seven combined files.
  const fs::path out = dir_ / "stopped";
  const RunResult stopped = RunConverter({"--variant", "3c", "--folder", (dir_ / "logs").string(),
                                          "--combined", "day", "--output-dir", out.string()},
                                         dir_);
  EXPECT_EQ(stopped.status, 2) << stopped.err;
  EXPECT_EQ(Files(out), names);
  EXPECT_NE(ReadFile(out / "GPS_HX_day.txt"), "");
}

// Hostile targets and inputs: each ends with its exit status and message, leaves the files it
// names as they were, and never waits on a FIFO.
TEST_F(ConverterCli, HostileTargetsAndInputsAreRefusedAndLeftAlone) {
  const fs::path out = dir_ / "out";
  const fs::path fifo = dir_ / "pipe.gpkg", fifoLog = dir_ / "pipe.csv",
                 deviceLink = dir_ / "null.gpkg", folderTarget = dir_ / "folder.json",
                 sparse = dir_ / "huge.csv";
  // Opening a FIFO normally blocks until another process opens its other end, so a converter that
  // opens one without checking the file type first would hang instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(fifoLog.c_str(), 0644), 0);
  // This one takes the name of a point file that run01.csv produces, so a plain conversion into
  // "out" meets it as an existing target.
  ASSERT_EQ(::mkfifo((out / "GPS_HX_run01.txt").c_str(), 0644), 0);
  LinkToADevice(deviceLink);
  fs::create_directories(folderTarget);
  {
    std::ofstream(sparse, std::ios::binary) << "x";
    // The shift is done in uintmax_t because 3 << 30 is 3221225472, more than a 32-bit int can
    // hold.
    fs::resize_file(sparse, std::uintmax_t{3} << 30);  // sparse: nothing on the disk
  }
  // The loop puts "--variant 3c" before these arguments. The message may stand anywhere in
  // standard error, since the cases differ in what is printed around it.
  const struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {"a point-file target that is a FIFO",
       {"--output-dir", out.string(), log_.string()},
       3,
       "cannot replace " + (out / "GPS_HX_run01.txt").string() + ": not a regular file"},
      {"--report naming a folder",
       {"--report", folderTarget.string(), log_.string()},
       3,
       folderTarget.string() + ": Is a directory"},
      {"--report naming a device through a link",
       {"--report", deviceLink.string(), log_.string()},
       3,
       "cannot replace " + deviceLink.string() + ": not a regular file"},
      {"a FIFO as a log",
       {"--output-dir", (dir_ / "fifo_out").string(), fifoLog.string()},
       2,
       fifoLog.string() + ": Неправильный формат файла!"},
      {"a device as a log",
       {"--output-dir", (dir_ / "zero_out").string(), "/dev/zero"},
       2,
       "/dev/zero: Неправильный формат файла!"},
      {"a log of 3 GB",
       {"--output-dir", (dir_ / "huge_out").string(), sparse.string()},
       2,
       "bytes, the most a log may hold"},
  };
  // A converter that waited on the FIFO would wait for ever, one that read a device or a huge
  // file whole would take gigabytes: the FIFO gets a writer after a while (which lets a
  // waiting open go on), and memory is capped.
  std::atomic<bool> finished{false};
  // Keeps the suite from hanging if a converter does wait on the FIFO log. The first loop lasts
  // 300 steps of 100 ms, about 30 seconds, or until the cases are done. A run stuck early on is
  // thus released later than the 20 seconds allowed to it, so it is still reported as a failure.
  std::thread watchdog([&] {
    for (int tenths = 0; tenths < 300 && !finished; ++tenths)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (!finished) {
      // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody is reading, so the
      // watchdog itself cannot get stuck. When a reader is waiting, the open succeeds and lets it
      // go on, and the immediate close gives it an end of file. Repeating this also releases a
      // later open.
      const int writer = ::open(fifoLog.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  ChildSetup setup;
  // The limit of 1 GiB is below the size of the 3 GB log, so reading that file whole cannot
  // succeed. Under the address sanitizer no limit is set, because the sanitizer reserves far more
  // address space than that for itself.
  if (!ZELVANE_HAS_ADDRESS_SANITIZER) setup.addressSpaceLimit = long{1} << 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--variant", "3c"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = RunConverterWith(args, dir_, setup);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Nothing written: the named files are what they were.
    EXPECT_EQ(Files(out), std::vector<std::string>{"GPS_HX_run01.txt"});
    // Asking for the type does not open the FIFO, so the check cannot block. A converter that
    // renamed a finished file over the target would leave a regular file here.
    EXPECT_EQ(fs::status(out / "GPS_HX_run01.txt").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    // is_symlink looks at the link itself and not at the device behind it, so it notices a link
    // replaced by an ordinary file.
    EXPECT_TRUE(fs::is_symlink(deviceLink));
    EXPECT_TRUE(fs::is_directory(folderTarget));
    EXPECT_TRUE(fs::is_empty(folderTarget));
    for (const char* folder : {"fifo_out", "zero_out", "huge_out"}) {
      // Whether the output folder of a refused log gets created is left open; if it exists, it
      // must be empty.
      if (fs::exists(dir_ / folder)) {
        EXPECT_EQ(Files(dir_ / folder), std::vector<std::string>{});
      }
    }
  }
  // The flag has to be set before the join, because the watchdog's second loop ends on nothing
  // else. The cases above use EXPECT throughout: an ASSERT would return past this join, and
  // destroying a thread that is still joinable terminates the whole test program.
  finished = true;
  watchdog.join();
}

// In a folder that takes no new files the earlier files are not rewritten in place (a failure
// midway would cut them short) unless --in-place asks for it. Root passes every permission
// check: there the folder cannot be shown read-only and the test is skipped (the writer's
// own test covers it with an injected failure).
TEST_F(ConverterCli, AFolderThatTakesNoNewFilesIsRefusedWithoutInPlace) {
  const fs::path out = dir_ / "out";
  for (const char* name : {"ENC_HX_run01.txt", "ENC_HY_run01.txt", "ENC_HZ_run01.txt",
                           "GPS_HX_run01.txt", "GPS_HY_run01.txt", "GPS_HZ_run01.txt"})
    std::ofstream(out / name, std::ios::binary) << "earlier\r\n";
  // Without write permission on the folder no file in it can be created, renamed or removed, yet
  // existing files can still be opened for writing, since that depends on their own permissions.
  // This difference is what --in-place relies on below.
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
  // Tries the permission out instead of asking for the user id, so any setup that ignores folder
  // permissions is recognised. The probe file exists only if the attempt succeeded, and is then
  // removed.
  const bool refused = !std::ofstream(out / "probe");
  if (!refused) {
    fs::remove(out / "probe");
    // Write permission must be back before the test ends on either path, or the temporary folder
    // could not be emptied.
    fs::permissions(out, fs::perms::owner_all);
    GTEST_SKIP() << "the folder takes new files despite its permissions (run as root)";
  }
  const RunResult r =
      RunConverter({"--variant", "3c", "--output-dir", out.string(), log_.string()}, dir_);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("zelvane-convert: cannot replace " + (out / "GPS_HX_run01.txt").string() +
                       ": the folder is not writable\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("--in-place"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(out / "GPS_HX_run01.txt"), "earlier\r\n");

  const RunResult inPlace = RunConverter(
      {"--variant", "3c", "--in-place", "--output-dir", out.string(), log_.string()}, dir_);
  // The same command with --in-place added now succeeds although the folder is still read-only,
  // and the header checked next shows that the old content was replaced.
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(ReadFile(out / "GPS_HX_run01.txt").rfind("Longitude,E;Latitude,N;Hx,nT;\r\n", 0), 0u);
  fs::permissions(out, fs::perms::owner_all);
}

// Standard error piped into a program that has ended: the run goes on and ends with its own
// status, its files written and no temporary file left (before, SIGPIPE ended it with 141).
TEST_F(ConverterCli, AClosedStandardErrorEndsNothing) {
  // The malformed log comes first on the command line, so its message meets the closed pipe before
  // the good log is converted. The six files at the end prove that the run got past that write.
  const fs::path out = dir_ / "out", bad = dir_ / "bad.csv";
  std::ofstream(bad, std::ios::binary) << "1\n2\n3\n4\n5\n";
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t pid = fork();
  // The child closes its copy of the read end, so once the parent closes its own no reader is
  // left. SIGPIPE is set back to its default because an ignored signal stays ignored across exec,
  // and that would hide a converter that does not deal with the signal itself.
  if (pid == 0) {
    ::close(pipeEnds[0]);
    ::dup2(pipeEnds[1], STDERR_FILENO);
    ::signal(SIGPIPE, SIG_DFL);
    ExecConverter({"--variant", "3c", "--output-dir", out.string(), bad.string(), log_.string()});
  }
  ::close(pipeEnds[0]);  // nobody reads: the first message meets a closed pipe
  ::close(pipeEnds[1]);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  // WEXITSTATUS has a meaning only for a process that exited normally, so death by a signal must
  // stop the test here; the message then names the signal.
  ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
  // The status comes from the malformed log alone, just as it would with a working standard error.
  EXPECT_EQ(WEXITSTATUS(wstatus), 2);
  EXPECT_EQ(Files(out),
            (std::vector<std::string>{"ENC_HX_run01.txt", "ENC_HY_run01.txt", "ENC_HZ_run01.txt",
                                      "GPS_HX_run01.txt", "GPS_HY_run01.txt", "GPS_HZ_run01.txt"}));
}

// Combined names up to the 255 bytes a file name may have are written: the temporary name
// takes its short form where the target's name leaves no room for 16 more bytes.
TEST_F(ConverterCli, CombinedNamesUpToTheLongestAFileSystemTakesAreWritten) {
  fs::create_directories(dir_ / "logs");
  WriteLog(dir_ / "logs" / "a.csv", 20);
  // "GPS_HX_" + the name + ".txt": 245 to 255 bytes.
  for (const std::size_t length : {234u, 240u, 244u}) {
    SCOPED_TRACE(length);
    // A folder for each length keeps the count of seven exact: a leftover temporary file or a file
    // of another length would change it. Even the shortest of these names, "ALL_" + 234 + ".txt" =
    // 242 bytes, has no room for 16 more within 255.
    const fs::path out = dir_ / ("long" + std::to_string(length));
    const std::string name(length, 'd');
    const RunResult r = RunConverter({"--variant", "3c", "--folder", (dir_ / "logs").string(),
                                      "--combined", name, "--output-dir", out.string()},
                                     dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Files(out).size(), 7u);
    EXPECT_TRUE(fs::exists(out / ("GPS_HZ_" + name + ".txt")));
  }
}

// Every file of a folder with its bytes, by name.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  // Two such maps are equal only if the same names hold the same bytes, so a single == compares
  // the complete results of two runs.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    files[e.path().filename()] = ReadFile(e.path());
  return files;
}

// These lists are compared directly with the sorted result of Files(), so they must stay in byte
// order and complete.
const std::vector<std::string> kThreeComponentFiles = {"ENC_HX_run01.txt", "ENC_HY_run01.txt",
                                                       "ENC_HZ_run01.txt", "GPS_HX_run01.txt",
                                                       "GPS_HY_run01.txt", "GPS_HZ_run01.txt"};
const std::vector<std::string> kGradiometerFiles = {"ENC_ABS_run01.txt", "ENC_DIFF_run01.txt",
                                                    "GPS_ABS_run01.txt", "GPS_DIFF_run01.txt"};
const std::vector<std::string> kCombinedFiles = {
    "ALL_day.txt",    "ENC_HX_day.txt", "ENC_HY_day.txt", "ENC_HZ_day.txt",
    "GPS_HX_day.txt", "GPS_HY_day.txt", "GPS_HZ_day.txt"};

// Every case runs with one settings file and checks the exact list of files in the folder that
// should have won. The variant shows in the file names and the output folder in their place, so no
// file contents are needed to see which source supplied a setting.
TEST_F(ConverterCli, SettingsFileGivesOptionsAndTheCommandLineOverridesThem) {
  const fs::path fromFile = dir_ / "from_file", fromCommand = dir_ / "from_command";
  fs::create_directories(dir_ / "logs");
  WriteLog(dir_ / "logs" / "a.csv", 20);
  const std::string gradiometerIntoFolder =
      "variant = \"gradiometer\"\noutput-dir = \"" + fromFile.string() + "\"\n";
  // The combined name is given here as "day.csv", yet the expected files are ALL_day.txt and its
  // companions: the extension given is not carried into the names.
  const std::string folderRun = "# the day's run\nvariant = \"3c\"\nfolder = \"" +
                                (dir_ / "logs").string() + "\"\ncombined = \"day.csv\"\n" +
                                "output-dir = \"" + fromFile.string() + "\"\n";
  const std::string iniStyle = "variant=gradiometer\noutput-dir=" + fromFile.string() + "\n";
  const struct Case {
    const char* name;
    std::string settings;
    std::vector<std::string> args;
    fs::path folder;
    std::vector<std::string> files;
  } cases[] = {
      {"the file alone", gradiometerIntoFolder, {log_.string()}, fromFile, kGradiometerFiles},
      {"INI style", iniStyle, {log_.string()}, fromFile, kGradiometerFiles},
      {"variant from the command line",
       gradiometerIntoFolder,
       {"--variant", "3c", log_.string()},
       fromFile,
       kThreeComponentFiles},
      {"output folder from the command line",
       gradiometerIntoFolder,
       {log_.string(), "--output-dir", fromCommand.string()},
       fromCommand,
       kGradiometerFiles},
      {"a folder run from the file", folderRun, {}, fromFile, kCombinedFiles},
      {"the folder run's output folder from the command line",
       folderRun,
       {"--output-dir", fromCommand.string()},
       fromCommand,
       kCombinedFiles},
  };
  const fs::path settings = dir_ / "team.toml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both folders are removed before each case, so a folder found afterwards was made by this
    // run. remove_all accepts a path that does not exist, as on the first pass.
    fs::remove_all(fromFile);
    fs::remove_all(fromCommand);
    std::ofstream(settings, std::ios::trunc) << c.settings;
    std::vector<std::string> args = {"--config", settings.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunConverter(args, dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    // Files() would throw on a missing folder, so the test stops here with a plain failure
    // instead.
    ASSERT_TRUE(fs::is_directory(c.folder));
    EXPECT_EQ(Files(c.folder), c.files);
    // The folder the command line replaced is not made.
    if (c.folder != fromFile) {
      EXPECT_FALSE(fs::exists(fromFile));
    }
  }
}

// Gets its reference results from the command line first: one run without flags, one with
// averaging, one with leveling. Each settings file must then reproduce one of these three results
// byte for byte, so file and command line are held to the same meaning of each flag.
TEST_F(ConverterCli, SettingsFileFlagsAndTheirNegations) {
  const fs::path plainFolder = dir_ / "plain", averagedFolder = dir_ / "averaged",
                 leveledFolder = dir_ / "leveled", got = dir_ / "got";
  for (const auto& [folder, flag] : {std::pair{plainFolder, ""},
                                     {averagedFolder, "--avg-heading"},
                                     {leveledFolder, "--level-signals"}}) {
    std::vector<std::string> args = {"--variant", "3c", "--output-dir", folder.string(),
                                     log_.string()};
    // The empty text stands for the run without flags; it is left out because passing it on would
    // give the converter an extra, empty argument.
    if (*flag) args.push_back(flag);
    ASSERT_EQ(RunConverter(args, dir_).status, 0);
  }
  const auto plain = Contents(plainFolder), averaged = Contents(averagedFolder),
             leveled = Contents(leveledFolder);
  // Each flag shows in the files of this log, so a flag taken wrongly cannot pass unseen.
  ASSERT_NE(plain, averaged);
  ASSERT_NE(plain, leveled);
  ASSERT_NE(averaged, leveled);

  const fs::path settings = dir_ / "flags.toml";
  const struct Case {
    const char* name;
    const char* settings;
    std::vector<std::string> args;
    // Points at one of the three reference maps above, which live until the end of the test, so
    // the table holds no copies of the file contents.
    const std::map<std::string, std::string>* expected;
  } cases[] = {
      {"heading averaged by the file", "avg-heading = true\n", {}, &averaged},
      {"signals leveled by the file", "level-signals = true\n", {}, &leveled},
      {"averaging turned off on the command line",
       "avg-heading = true\n",
       {"--no-avg-heading"},
       &plain},
      {"leveling turned off on the command line",
       "level-signals = true\n",
       {"--no-level-signals"},
       &plain},
      {"off in the file, on by the command line",
       "avg-heading = false\nlevel-signals = false\n",
       {"--level-signals"},
       &leveled},
      {"off in the file", "avg-heading = false\nlevel-signals = false\n", {}, &plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting without the folder means that a file the run fails to write cannot be covered by
    // one from the case before.
    fs::remove_all(got);
    std::ofstream(settings, std::ios::trunc) << "variant = \"3c\"\n" << c.settings;
    std::vector<std::string> args = {"--config", settings.string(), "--output-dir", got.string(),
                                     log_.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunConverter(args, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the bytes of all the files, as
    // EXPECT_EQ on the maps would.
    EXPECT_TRUE(Contents(got) == *c.expected);
  }
}

TEST_F(ConverterCli, BadSettingsFilesAreUsageErrors) {
  const fs::path settings = dir_ / "team.toml";
  const struct Case {
    const char* name;
    const char* settings;  // nullptr: no file at all
    const char* message;
  } cases[] = {
      {"unknown key", "variant = \"3c\"\nlevel-signal = true\n",
       "team.toml: unknown setting 'level-signal'"},
      {"unknown section", "[convert]\nvariant = \"3c\"\n", "team.toml: unknown section [convert]"},
      {"the LOGs belong on the command line", "variant = \"3c\"\nLOG = \"x.csv\"\n",
       "team.toml: LOG: This option is not allowed in a configuration file"},
      {"a settings file cannot name another", "variant = \"3c\"\nconfig = \"other.toml\"\n",
       "team.toml: config: This option is not allowed in a configuration file"},
      {"missing file", nullptr, "--config: "},
      {"an empty list for a text", "variant = \"3c\"\noutput-dir = []\n",
       "team.toml: output-dir: an empty list gives no value"},
      {"an empty list for a number", "variant = \"3c\"\ncell = [ ]\n",
       "team.toml: cell: an empty list gives no value"},
      {"a list left open", "variant = \"3c\"\nblank = [1\n",
       "team.toml: blank: an empty list gives no value"},
      {"an empty list for a flag", "variant = \"3c\"\nlevel-signals = []\n",
       "team.toml: level-signals: an empty list gives no value"},
      {"a negated flag given a number too long",
       "variant = \"3c\"\nno-avg-heading = 99999999999999999999\n",
       "team.toml: no-avg-heading: '99999999999999999999' is not true or false"},
      {"a negated flag given the number it cannot negate",
       "variant = \"3c\"\nno-level-signals = -9223372036854775808\n",
       "team.toml: no-level-signals: '-9223372036854775808' is not true or false"},
      {"a setting given twice", "variant = \"3c\"\ncell = 0.5\nvariant = \"gradiometer\"\n",
       "team.toml: line 3: 'variant' given twice (first on line 1)"},
      {"a setting given twice on neighbouring lines", "variant = \"3c\"\nvariant = \"3c\"\n",
       "team.toml: line 2: 'variant' given twice (first on line 1)"},
      {"INI style, the name quoted once", "variant=3c\n\"output-dir\"=a\n\noutput-dir=b\n",
       "team.toml: line 4: 'output-dir' given twice (first on line 2)"},
      {"a flag named twice", "# team\nquiet\nvariant = \"3c\"\nquiet = false\n",
       "team.toml: line 4: 'quiet' given twice (first on line 2)"},
      {"[default] is the same as no section",
       "variant = \"3c\"\n[default]\nvariant = \"gradiometer\"\n",
       "team.toml: line 3: 'variant' given twice (first on line 1)"},
      {"after a list over several lines", "variant = \"3c\"\nblank = [1,\n  2,\n  3]\nblank = 2\n",
       "team.toml: line 5: 'blank' given twice (first on line 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file of the previous case has to go, because the "missing file" case writes none and
    // would otherwise read the old one.
    fs::remove(settings);
    if (c.settings) std::ofstream(settings) << c.settings;
    // The output folder and the log given here are valid, so the only thing that can make the run
    // fail is the settings file.
    const RunResult r = RunConverter(
        {"--config", settings.string(), "--output-dir", (dir_ / "out").string(), log_.string()},
        dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n\nUsage:\n"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(Files(dir_ / "out").empty());
}

// A settings file is read within bounds, in little memory: a device that never ends, a file
// one byte over the bound and a section name of thousands of levels are refused at once; a
// file of ordinary settings as large as the bound is read, and a section of the most levels
// is judged as any other section.
TEST_F(ConverterCli, SettingsFilesAreReadWithinBounds) {
#if ZELVANE_HAS_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs far more address space than the limit leaves";
#endif
  const std::string settingsLine = "variant = \"3c\"\n";
  // The bound is 65536 bytes. The cases sit right at it and one byte above, so a limit that is off
  // by one fails one of the two.
  const std::size_t bound = 64 * 1024;
  // Settings padded with comment lines to exactly `size` bytes.
  auto padded = [&](std::size_t size) {
    std::string text = settingsLine;
    while (text.size() + 64 <= size) text += "# " + std::string(61, 'x') + "\n";
    // Fills the rest with one shorter comment: of the 49 bytes left, "#" and the newline take 2
    // and the padding 47. The size asked for must leave at least 2 bytes after the loop, since the
    // subtraction is unsigned; the two sizes used leave 49 and 50.
    text += "#" + std::string(size - text.size() - 2, 'y') + "\n";
    return text;
  };
  std::string deepSection = settingsLine + "[";  // 40 KiB
  // 20000 times "a." and a final "a" make 20001 levels in 40019 bytes. That is below the size
  // bound, so it is the limit on levels that must refuse this file.
  for (int level = 0; level < 20000; ++level) deepSection += "a.";
  deepSection += "a]\n";
  const fs::path settings = dir_ / "team.toml";
  const struct Case {
    const char* name;
    std::string settings;  // written into team.toml, unless `file` is given
    const char* file;
    int status;
    // Holds the first line only, with its newline. For the case that succeeds it is empty: without
    // a newline in standard error find returns npos, npos + 1 wraps to 0, and substr(0, 0) is the
    // empty text.
    std::string message;  // on standard error
  } cases[] = {
      {"a device that never ends", "", "/dev/zero", 1,
       "zelvane-convert: /dev/zero: larger than 64 KiB, too large for a settings file\n"},
      {"one byte over the bound", padded(bound + 1), nullptr, 1,
       "zelvane-convert: " + settings.string() +
           ": larger than 64 KiB, too large for a settings file\n"},
      {"a section of 20001 levels", deepSection, nullptr, 1,
       "zelvane-convert: " + settings.string() +
           ": line 2: a section of 20001 levels (at most 8)\n"},
      {"a section of 9 levels", settingsLine + "[a.b.c.d.e.f.g.h.i]\n", nullptr, 1,
       "zelvane-convert: " + settings.string() + ": line 2: a section of 9 levels (at most 8)\n"},
      {"a section of 8 levels: unknown, as any other", settingsLine + "[a.b.c.d.e.f.g.h]\nx = 1\n",
       nullptr, 1, "zelvane-convert: " + settings.string() + ": unknown section [a]\n"},
      {"exactly as large as the bound", padded(bound), nullptr, 0, ""},
  };
  // Checks the helper itself, because the two cases at the bound prove nothing if the padding
  // misses the size by a byte.
  ASSERT_EQ(padded(bound).size(), bound);
  ASSERT_EQ(padded(bound + 1).size(), bound + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file) std::ofstream(settings, std::ios::binary | std::ios::trunc) << c.settings;
    ChildSetup setup;
    // With at most 1 GiB of address space, a converter that tried to read /dev/zero to its end
    // would run out of memory instead of reporting the size.
    setup.addressSpaceLimit = 1L << 30;
    const RunResult r =
        RunConverterWith({"--config", c.file ? std::string(c.file) : settings.string(),
                          "--output-dir", (dir_ / "out").string(), log_.string()},
                         dir_, setup);
    EXPECT_EQ(r.status, c.status) << r.err;
    // The message line; the usage text follows it.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.message) << r.err;
  }
}

TEST_F(ConverterCli, MissingOutputFoldersAreCreated) {
  fs::create_directories(dir_ / "logs");
  WriteLog(dir_ / "logs" / "a.csv", 20);
  // Appending an empty path, as in the trailing slash case, ends the folder's name with a
  // separator. None of the folders exists before its run, and the nested ones lack their parents
  // too.
  const struct Case {
    const char* name;
    fs::path folder;
    std::vector<std::string> args;
    std::vector<std::string> files;
  } cases[] = {
      {"one level", dir_ / "gone", {log_.string()}, kThreeComponentFiles},
      {"nested", dir_ / "new" / "a" / "b", {log_.string()}, kThreeComponentFiles},
      {"nested, trailing slash", dir_ / "new2" / "c" / "", {log_.string()}, kThreeComponentFiles},
      {"nested for a folder run",
       dir_ / "runs" / "day1",
       {"--folder", (dir_ / "logs").string(), "--combined", "day"},
       kCombinedFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--variant", "3c", "--output-dir", c.folder.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunConverter(args, dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::is_directory(c.folder));
    EXPECT_EQ(Files(c.folder), c.files);
  }
}

// Runs the same kinds of command with standard error on a pseudo-terminal and in a file. Progress
// lines may appear only in the first situation and only without quiet, while errors must be
// printed in both, quiet or not.
TEST_F(ConverterCli, ProgressOnlyOnATerminalAndNeverWhenQuiet) {
  fs::create_directories(dir_ / "logs");
  WriteLog(dir_ / "logs" / "a.csv", 20);
  WriteLog(dir_ / "logs" / "b.csv", 20);
  const fs::path empty = dir_ / "empty.csv", quietSettings = dir_ / "quiet.toml";
  std::ofstream(empty, std::ios::binary) << "one\ntwo\n";
  std::ofstream(quietSettings) << "quiet = true\n";
  const std::vector<std::string> folderRun = {
      "--variant",  "3c",  "--folder",     (dir_ / "logs").string(),
      "--combined", "day", "--output-dir", (dir_ / "out").string()};
  // Takes the arguments by value, so each call extends its own copy and folderRun stays the same
  // for the other cases.
  auto with = [](std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
  };
  const std::string a = (dir_ / "logs" / "a.csv").string(), b = (dir_ / "logs" / "b.csv").string();
  const struct Case {
    const char* name;
    std::vector<std::string> args;
    bool terminal;
    int status;
    std::vector<std::string> shown;  // texts on standard error, in this order
    bool nothingElse;                // standard error holds no more than `shown`
  } cases[] = {
      {"folder run on a terminal", folderRun, true, 0, {"[1/2] " + a, "[2/2] " + b}, false},
      {"folder run, standard error a file", folderRun, false, 0, {}, true},
      {"--quiet on a terminal", with(folderRun, {"--quiet"}), true, 0, {}, true},
      {"quiet from the settings file",
       with(folderRun, {"--config", quietSettings.string()}),
       true,
       0,
       {},
       true},
      {"--quiet still reports a bad log",
       {"--variant", "3c", "--quiet", "--output-dir", (dir_ / "out").string(), empty.string(),
        log_.string()},
       true,
       2,
       {empty.string() + ": Пустой файл!"},
       false},
      {"--quiet still reports a write failure",
       {"--variant", "3c", "--quiet", "--output-dir", (dir_ / "out" / "GPS_HX_run01.txt").string(),
        log_.string()},
       false,
       3,
       {"Not a directory"},
       false},
  };
  bool noTerminal = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    // The write failure case names this very path as its output folder, so a regular file is put
    // there to make the run fail with "Not a directory". It is the only case expecting status 3,
    // which is why the status serves as the condition.
    if (c.status == 3) std::ofstream(dir_ / "out" / "GPS_HX_run01.txt") << "x";
    ChildSetup setup;
    setup.stderrOnTerminal = c.terminal;
    const RunResult r = RunConverterWith(c.args, dir_, setup);
    if (r.noTerminal) {  // the cases on a terminal wait for a system that has one
      noTerminal = true;
      continue;
    }
    EXPECT_EQ(r.status, c.status) << r.err;
    // Each search starts after the end of the previous match, so the texts must come in the listed
    // order. When one is missing the position stays where it was, and the remaining texts are
    // still looked for.
    std::size_t from = 0;
    for (const std::string& text : c.shown) {
      const std::size_t at = r.err.find(text, from);
      EXPECT_NE(at, std::string::npos) << text << " in " << r.err;
      if (at != std::string::npos) from = at + text.size();
    }
    if (c.nothingElse) {
      EXPECT_TRUE(r.err.empty()) << r.err;
    }
  }
  // The skip comes only after the loop, so the cases that need no terminal have been checked even
  // on a system without one.
  if (noTerminal) GTEST_SKIP() << "no pseudo-terminal";
}

// Replaces field `field` (from 1) of line `line` (from 1) of the log at `path`.
void ReplaceField(const fs::path& path, int line, int field, const std::string& text) {
  std::string bytes = ReadFile(path);
  std::size_t start = 0;
  // Each find stops on a separator and the + 1 moves past it to the start of the next line or
  // field. The line and field asked for must exist: a failed find would give npos + 1, which is 0,
  // the start of the file.
  for (int l = 1; l < line; ++l) start = bytes.find('\n', start) + 1;
  for (int f = 1; f < field; ++f) start = bytes.find(';', start) + 1;
  const std::size_t end = bytes.find_first_of(";\r\n", start);
  bytes.replace(start, end - start, text);
  std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps the first `fields` fields of every line from line 5 on, as a gradiometer logger
// writes them (27 fields).
void CutDataLines(const fs::path& path, int fields) {
  std::istringstream in(ReadFile(path));
  std::string out, line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n >= 5) {
      std::size_t cut = 0;
      // Ends one past the separator that follows the last field to keep, so the substr below takes
      // cut - 1 characters and drops that separator. The "\r" is added again because it went with
      // the part cut off. Lines need more fields than are kept: 39 against 27 here.
      for (int f = 0; f < fields; ++f) cut = line.find(';', cut) + 1;
      line = line.substr(0, cut - 1) + "\r";
    }
    out += line + "\n";
  }
  std::ofstream(path, std::ios::binary) << out;
}

// What the user is told about each kind of log, and how the run exits. The 200-sample log
// holds 199 counted data rows (the last line is never a sample): 2388 complete readings.
TEST_F(ConverterCli, EveryLogIsReportedWithItsFileAndCause) {
  const fs::path out = dir_ / "out";
  const fs::path stopsGps = dir_ / "gps.csv", stopsEnc = dir_ / "enc.csv",
                 empty = dir_ / "empty.csv", badCoordinate = dir_ / "coord.csv",
                 grad = dir_ / "grad.csv", folderLog = dir_ / "folder.csv";
  WriteLog(stopsGps, 200);
  ReplaceField(stopsGps, 7, 10, "x12");  // a reading: both arrangements read it
  WriteLog(stopsEnc, 200);
  // The count is needed before the first reading of its line can be placed, so the encoder
  // arrangement stops at 24, the end of the second sample.
  ReplaceField(stopsEnc, 7, 3, "x12");  // the count: only the encoder arrangement reads it
  std::ofstream(empty, std::ios::binary) << "one\ntwo\n";
  WriteLog(badCoordinate, 200);
  // A bad coordinate is found while the log is loaded, before any arrangement, so it makes the
  // whole log malformed with status 2 instead of a placement that stopped early with status 4.
  ReplaceField(badCoordinate, 8, 1, "abc");
  WriteLog(grad, 20);
  CutDataLines(grad, 27);
  fs::create_directories(folderLog);
  fs::create_directories(dir_ / "day");
  // The names fix the order of the folder run: a.csv is good, b.csv stops its placements early but
  // lets the run go on, and c.csv ends it. The final message has to mention both b.csv and c.csv,
  // and the status is that of the bad log, 2.
  WriteLog(dir_ / "day" / "a.csv", 20);
  fs::copy_file(stopsGps, dir_ / "day" / "b.csv");
  std::ofstream(dir_ / "day" / "c.csv", std::ios::binary) << "one\ntwo\n";

  const auto logs = [&](std::string variant, std::vector<std::string> more) {
    std::vector<std::string> args{"--variant", variant, "--output-dir", out.string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::string run = log_.string();
  const struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> shown;  // texts on standard error; none: it stays empty
    // Texts that must not appear. The default empty list lets most cases leave this member out.
    std::vector<std::string> absent = {};
  } cases[] = {
      {"good log", logs("3c", {run}), 0, {}},
      {"good log, --verbose",
       logs("3c", {run, "--verbose"}),
       0,
       {run + ": wrote 6 files into " + out.string() + "\n"}},
      {"a reading stops both arrangements",
       logs("3c", {stopsGps.string()}),
       4,
       {"zelvane-convert: warning: " + stopsGps.string() +
            ": GPS arrangement stopped at line 7, field 10 (table row 5, column 9): 'x12' is "
            "not a valid integer; 26 of 2388 readings placed\n",
        stopsGps.string() +
            ": encoder arrangement stopped at line 7, field 10 (table row 5, column 9): 'x12' "
            "is not a valid integer; 26 of 2388 readings placed\n"}},
      {"the count stops the encoder arrangement only",
       logs("3c", {stopsEnc.string()}),
       4,
       {stopsEnc.string() +
        ": encoder arrangement stopped at line 7, field 3 (table row 5, column 2): 'x12' is not "
        "a valid integer; 24 of 2388 readings placed\n"},
       {"GPS arrangement stopped"}},
      {"--quiet keeps the status and drops the warning",
       logs("3c", {stopsGps.string(), "--quiet"}),
       4,
       {}},
      {"a bad log comes first in the exit status",
       logs("3c", {stopsGps.string(), empty.string()}),
       2,
       {"GPS arrangement stopped", empty.string() + ": Пустой файл! -- fewer than 5 lines"}},
      {"three-component log in the gradiometer converter",
       logs("gradiometer", {run}),
       0,
       {"zelvane-convert: warning: " + run +
        ": this log has 39 columns: it looks like a three-component log\n"}},
      {"gradiometer log in the three-component converter",
       logs("3c", {grad.string()}),
       0,
       {grad.string() + ": this log has 27 columns: it looks like a gradiometer log\n"}},
      {"empty log",
       logs("3c", {empty.string()}),
       2,
       {empty.string() + ": Пустой файл! -- fewer than 5 lines: no data line after the header\n"}},
      {"coordinate that is not a number",
       logs("3c", {badCoordinate.string()}),
       2,
       {badCoordinate.string() +
        ": Неправильный формат файла! -- line 8, field 1 (table row 6, column 0): 'abc' is not "
        "a valid number\n"}},
      {"a folder given as a log",
       logs("3c", {folderLog.string()}),
       2,
       {folderLog.string() + ": Неправильный формат файла! -- cannot be opened: Is a directory\n"}},
      {"missing log",
       logs("3c", {(dir_ / "missing.csv").string()}),
       2,
       {"missing.csv: Неправильный формат файла! -- cannot be opened: No such file or "
        "directory\n"}},
      {"folder run stopped by an empty log after a stopped placement",
       logs("3c", {"--folder", (dir_ / "day").string(), "--combined", "day"}),
       2,
       {(dir_ / "day" / "b.csv").string() + ": GPS arrangement stopped at line 7",
        (dir_ / "day" / "c.csv").string() + ": Пустой файл! -- fewer than 5 lines",
        "zelvane-convert: folder run stopped at c.csv (Пустой файл! -- fewer than 5 lines: no "
        "data line after the header); the 2 logs before it are complete in 7 combined files in " +
            out.string() + "; placement stopped early in b.csv (GPS), b.csv (encoder)\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out);
    const RunResult r = RunConverter(c.args, dir_);
    EXPECT_EQ(r.status, c.status) << r.err;
    // An empty list asks for complete silence, so an unexpected warning fails the good log and the
    // --quiet case.
    if (c.shown.empty()) {
      EXPECT_EQ(r.err, "");
    }
    std::size_t from = 0;
    for (const std::string& text : c.shown) {
      const std::size_t at = r.err.find(text, from);
      EXPECT_NE(at, std::string::npos) << text << "\nin\n" << r.err;
      if (at != std::string::npos) from = at + text.size();
    }
    for (const std::string& text : c.absent)
      EXPECT_EQ(r.err.find(text), std::string::npos) << text << "\nin\n" << r.err;
  }
}

TEST_F(ConverterCli, InternalFailureExitsWithFive) {
#if ZELVANE_HAS_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs far more address space than the limit leaves";
#endif
  // Too little memory for the conversion's buffers and threads, enough to start and load: a
  // few MiB above what the program needs to start, which depends on the layers it links
  // (the map layers bring Qt and PROJ).
  long startup = 0;
  // Searches by halving for the smallest limit at which --version still runs. A success lowers
  // high to the middle, a failure raises low to it, and the search ends when they are at most 1
  // MiB apart. From 4 MiB and 1 GiB that takes 10 probes, the first at 514 MiB. The result is
  // high, the end that stands for a working start.
  for (long low = 4L << 20, high = 1L << 30; startup == 0;) {
    if (high - low <= (1L << 20)) {
      startup = high;
      break;
    }
    const long mid = (low + high) / 2;
    ChildSetup probe;
    probe.addressSpaceLimit = mid;
    (RunConverterWith({"--version"}, dir_, probe).status == 0 ? high : low) = mid;
  }
  // Three margins are tried because the failure may come at a different allocation with each, and
  // every one of them must end in the same way.
  const long limits[] = {startup + (4L << 20), startup + (8L << 20), startup + (16L << 20)};
  for (const long limit : limits) {
    SCOPED_TRACE(limit);
    ChildSetup setup;
    setup.addressSpaceLimit = limit;
    const RunResult r = RunConverterWith(
        {"--variant", "3c", "--output-dir", (dir_ / "out").string(), log_.string()}, dir_, setup);
    EXPECT_EQ(r.status, 5);
    // The message must open standard error and no usage text may follow, which distinguishes an
    // internal failure from a mistake on the command line.
    EXPECT_EQ(r.err.rfind("zelvane-convert: internal error: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("Usage"), std::string::npos) << r.err;
    EXPECT_TRUE(Files(dir_ / "out").empty());
  }
}

}  // namespace
