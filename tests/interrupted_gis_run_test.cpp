// A signal while the GIS files are written: the staged GeoPackage or GeoTIFF goes, and with it
// every file its driver may have made beside it (SQLite's journals, the spatial index's scratch
// databases, PAM and overview sidecars); the earlier files stay as they were.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ConverterRun.h"
#include "LogText.h"
#include "TestFiles.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The staged files in `folder` whose names end in `extension`.
std::vector<fs::path> StagedFiles(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> staged;
  for (const std::string& name : ListNames(folder))
    if (name.find(".zelvane-") != std::string::npos && name.ends_with(extension))
      staged.push_back(folder / name);
  return staged;
}

// Waits until the converter `pid` is writing a staged file of `extension` in `folder`, and
// stops it there (SIGSTOP): the staged files then, none if the run ended first.
std::vector<fs::path> StopWhileStaged(pid_t pid, const fs::path& folder,
                                      const std::string& extension) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (std::chrono::steady_clock::now() < deadline) {
    if (StagedFiles(folder, extension).empty()) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    kill(pid, SIGSTOP);
    int wstatus = 0;
    if (waitpid(pid, &wstatus, WUNTRACED) != pid || !WIFSTOPPED(wstatus)) return {};
    // The file may have been committed between the look and the stop.
    std::vector<fs::path> staged = StagedFiles(folder, extension);
    if (!staged.empty()) return staged;
    kill(pid, SIGCONT);
  }
  return {};
}

const std::vector<std::string> kPointFiles = {"ENC_HX_large.txt", "ENC_HY_large.txt",
                                              "ENC_HZ_large.txt", "GPS_HX_large.txt",
                                              "GPS_HY_large.txt", "GPS_HZ_large.txt"};
const std::vector<std::string> kGrids = {"ENC_HX_large.tif", "ENC_HY_large.tif",
                                         "ENC_HZ_large.tif", "GPS_HX_large.tif",
                                         "GPS_HY_large.tif", "GPS_HZ_large.tif"};

bool IsTiff(const std::string& bytes) {
  return bytes.rfind(std::string("II*\0", 4), 0) == 0 ||
         bytes.rfind(std::string("MM\0*", 4), 0) == 0;
}

TEST(InterruptedGisRun, SigtermRemovesTheStagedFileAndItsSidecars) {
  TempDir logs;
  const fs::path log = logs.Path() / "large.csv";
  WriteLargeLog(log, 10000);
  const struct Case {
    const char* name;
    const char* folder;  // under the scratch folder
    const char* extension;
    // What the driver may make beside its file; made here as well while the converter is
    // stopped, so that each name is seen to be removed whether or not GDAL had made it yet.
    std::vector<std::string> sidecars;
  } cases[] = {
      {"GeoPackage",
       "out",
       ".gpkg",
       {"-journal", "-wal", "-shm", ".tmp_rtree_gps_readings.db", ".tmp_rtree_enc_readings.db"}},
      {"GeoTIFF", "grids", ".tif", {".aux.xml", ".ovr", ".tmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path out = dir.Path() / "out", grids = dir.Path() / "grids";
    std::vector<std::string> outNames = kPointFiles;
    outNames.push_back("run.gpkg");
    for (const std::string& name : outNames) WriteFile(out / name, "earlier " + name);
    for (const std::string& name : kGrids) WriteFile(grids / name, "earlier " + name);

    const fs::path errPath = dir.Path() / "stderr.txt";
    const pid_t pid =
        StartConverter({"--variant", "3c", "--output-dir", out.string(), "--gpkg",
                        (out / "run.gpkg").string(), "--grid", grids.string(), log.string()},
                       errPath);
    const std::vector<fs::path> staged = StopWhileStaged(pid, dir.Path() / c.folder, c.extension);
    for (const fs::path& file : staged)
      for (const std::string& suffix : c.sidecars) WriteFile(file.string() + suffix, "scratch");
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    const RunResult run = FinishConverter(pid, errPath);
    ASSERT_FALSE(staged.empty()) << "no staged " << c.extension << " seen; " << run.err;

    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    EXPECT_NE(run.err.find("zelvane-convert: interrupted (SIGTERM): temporary files removed\n"),
              std::string::npos)
        << run.err;
    std::sort(outNames.begin(), outNames.end());
    EXPECT_EQ(ListNames(out), outNames);
    EXPECT_EQ(ListNames(grids), kGrids);
    // The GeoPackage is committed only at the run's end; point files and grids already
    // committed are whole.
    EXPECT_EQ(ReadFile(out / "run.gpkg"), "earlier run.gpkg");
    for (const std::string& name : kPointFiles) {
      SCOPED_TRACE(name);
      const std::string text = ReadFile(out / name);
      if (text != "earlier " + name) {
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
      }
    }
    for (const std::string& name : kGrids) {
      SCOPED_TRACE(name);
      const std::string bytes = ReadFile(grids / name);
      EXPECT_TRUE(bytes == "earlier " + name || IsTiff(bytes));
    }
  }
}

void SetAge(const fs::path& path, std::chrono::hours age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// What a SIGKILL leaves of a GeoPackage or a GeoTIFF (the staged file and its driver's
// sidecars) is removed by the next run that writes the same target, once a day old, and
// named; a fresh one may be a live run's and stays. Before, only point files were cleaned.
TEST(InterruptedGisRun, LeftoversOfAKilledRunAreRemovedByTheNextRun) {
  TempDir dir;
  const fs::path out = dir.Path() / "out", grids = dir.Path() / "grids";
  const fs::path log = dir.Path() / "run.csv";
  WriteLargeLog(log, 200);
  const std::vector<fs::path> old = {
      out / ".run.gpkg.zelvane-Old123.gpkg",
      out / ".run.gpkg.zelvane-Old123.gpkg-journal",
      out / ".run.gpkg.zelvane-Old123.gpkg.tmp_rtree_gps_readings.db",
      grids / ".GPS_HZ_run.tif.zelvane-Old456.tif",
      grids / ".GPS_HZ_run.tif.zelvane-Old456.tif.aux.xml",
  };
  const fs::path fresh = out / ".run.gpkg.zelvane-New789.gpkg";
  const fs::path foreign = out / ".other.gpkg.zelvane-Old123.gpkg";
  for (const fs::path& path : old) WriteFile(path, "killed run");
  for (const fs::path& path : {fresh, foreign}) WriteFile(path, "live or foreign");
  for (const fs::path& path : old) SetAge(path, std::chrono::hours(48));
  SetAge(foreign, std::chrono::hours(48));
  const RunResult run =
      RunConverter({"--variant", "3c", "--output-dir", out.string(), "--gpkg",
                    (out / "run.gpkg").string(), "--grid", grids.string(), log.string()},
                   dir.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  for (const fs::path& path : old) {
    SCOPED_TRACE(path.string());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_NE(run.err.find("zelvane-convert: removed " + path.string() +
                           " (left over from an earlier run that did not finish)\n"),
              std::string::npos)
        << run.err;
  }
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(foreign));
}

}  // namespace
}  // namespace zelvane
