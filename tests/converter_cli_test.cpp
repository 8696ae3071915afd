// zelvane-convert as a program: usage errors, bad logs, and output that cannot be written.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out, err;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the converter with `args`; `fileSizeLimit` > 0 caps the size of every file it writes.
RunResult RunConverter(const std::vector<std::string>& args, const fs::path& scratch,
              long fileSizeLimit = 0) {
  const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    if (fileSizeLimit > 0) {
      rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
    std::vector<char*> argv;
    std::string program = ZELVANE_CONVERT;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

class ConverterCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zelvane_cli_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    log_ = dir_ / "run01.csv";
    WriteLog(log_, 200);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void WriteLog(const fs::path& path, int samples) {
    std::ofstream f(path, std::ios::binary);
    f << "header\r\n3;2.5;1";
    for (int k = 0; k < 12; ++k) f << ";" << k * 30 << ";" << k * 10;
    f << "\r\nLatitude,N;Longitude,E;Enc\r\nunits\r\n";
    for (int s = 0; s < samples; ++s) {
      f << "5530." << 1000 + s / 5 << ";3710." << 2000 + s / 7 << ";" << s * 60;
      for (int i = 0; i < 36; ++i) f << ";" << 48000 + (s * 13 + i * 7) % 500;
      f << "\r\n";
    }
  }

  std::vector<std::string> Files(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_, log_;
};

TEST_F(ConverterCli, UsageErrorsExitWithOne) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--variant", "3c"},
      {"--variant", "4c", "x.csv"},
      {"--variant"},
      {"--variant", "3c", "--bogus", "x.csv"},
      {"--variant", "3c", "--folder", "."},
      {"--variant", "3c", "--combined", "a"},
      {"--variant", "3c", "--folder", "/nonexistent-folder", "--combined", "a"},
      {"--variant", "3c", "--folder", ".", "--combined", "a", "x.csv"},
      {"x.csv"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    const RunResult r = RunConverter(args, dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Usage"), std::string::npos);
  }
  EXPECT_TRUE(Files(dir_ / "out").empty());
}

TEST_F(ConverterCli, HelpAndVersion) {
  RunResult r = RunConverter({"--help"}, dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--variant 3c|gradiometer"), std::string::npos);
  r = RunConverter({"--version"}, dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("zelvane-convert ", 0), 0u);
}

TEST_F(ConverterCli, BadLogsAreReportedAndTheOthersConverted) {
  const fs::path empty = dir_ / "empty.csv", bad = dir_ / "bad.csv";
  std::ofstream(empty, std::ios::binary) << "one\ntwo\n";
  std::ofstream(bad, std::ios::binary) << "1\n2\n3\n4\n5\n";
  const RunResult r = RunConverter({"--variant", "3c", "--output-dir", (dir_ / "out").string(),
                           empty.string(), log_.string(), bad.string(), (dir_ / "missing.csv").string()},
                          dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(empty.string() + ": Пустой файл!"), std::string::npos);
  EXPECT_NE(r.err.find(bad.string() + ": Неправильный формат файла!"), std::string::npos);
  EXPECT_NE(r.err.find("missing.csv: Неправильный формат файла!"), std::string::npos);
  EXPECT_EQ(Files(dir_ / "out"),
            (std::vector<std::string>{"ENC_HX_run01.txt", "ENC_HY_run01.txt", "ENC_HZ_run01.txt",
                                      "GPS_HX_run01.txt", "GPS_HY_run01.txt", "GPS_HZ_run01.txt"}));
}

TEST_F(ConverterCli, DefaultOutputIsTheFolderOfTheLog) {
  const RunResult r = RunConverter({"--variant", "gradiometer", log_.string()}, dir_);
  // The three-component log read as a gradiometer log still loads: 27 of its cells are taken.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "GPS_ABS_run01.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "ENC_DIFF_run01.txt"));
}

TEST_F(ConverterCli, OutputsThatCannotBeWrittenExitWithThree) {
  const fs::path regularFile = dir_ / "plain";
  std::ofstream(regularFile) << "x";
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
      {"output folder vanished",
       {"--variant", "3c", "--output-dir", (dir_ / "gone").string(), log_.string()},
       "No such file or directory"},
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

TEST_F(ConverterCli, FullDiskKeepsEarlierFilesIntactAndLeavesNoTemporaries) {
  const fs::path out = dir_ / "out";
  std::ofstream(out / "GPS_HX_run01.txt", std::ios::binary) << "earlier complete file\r\n";
  const RunResult r =
      RunConverter({"--variant", "3c", "--output-dir", out.string(), log_.string()}, dir_, 4096);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(out / "GPS_HX_run01.txt"), "earlier complete file\r\n");
  EXPECT_EQ(Files(out), std::vector<std::string>{"GPS_HX_run01.txt"});

  // With room enough the same run replaces the file.
  const RunResult again = RunConverter({"--variant", "3c", "--output-dir", out.string(), log_.string()}, dir_);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadFile(out / "GPS_HX_run01.txt").rfind("Longitude,E;Latitude,N;Hx,nT;\r\n", 0), 0u);
  EXPECT_EQ(Files(out).size(), 6u);
}

TEST_F(ConverterCli, FolderRunStoppedByAFullDiskKeepsWhatWasWritten) {
  fs::create_directories(dir_ / "logs");
  WriteLog(dir_ / "logs" / "a.csv", 5);
  WriteLog(dir_ / "logs" / "b.csv", 400);
  const fs::path out = dir_ / "out", alone = dir_ / "alone";
  fs::create_directories(alone / "logs");
  fs::copy_file(dir_ / "logs" / "a.csv", alone / "logs" / "a.csv");
  const RunResult first = RunConverter({"--variant", "3c", "--folder", (alone / "logs").string(),
                                        "--combined", "day", "--output-dir", alone.string()},
                                       dir_);
  ASSERT_EQ(first.status, 0) << first.err;

  const long limit = 8192;
  const RunResult r = RunConverter({"--variant", "3c", "--folder", (dir_ / "logs").string(),
                                    "--combined", "day", "--output-dir", out.string()},
                                   dir_, limit);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  // Every combined file holds the first log whole, as a run of that log alone writes it, and
  // then what the second log brought before the disk filled.
  for (const char* name : {"ALL_day.txt", "ENC_HX_day.txt", "ENC_HY_day.txt", "ENC_HZ_day.txt",
                           "GPS_HX_day.txt", "GPS_HY_day.txt", "GPS_HZ_day.txt"}) {
    SCOPED_TRACE(name);
    const std::string whole = ReadFile(alone / name), text = ReadFile(out / name);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(text.substr(0, whole.size()), whole);
    EXPECT_LE(text.size(), static_cast<std::size_t>(limit));
  }
}

}  // namespace
