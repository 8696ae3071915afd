// zelvane-convert --preview: PNG maps beside unchanged point files, and the map options'
// refusals with their exit statuses.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "ConverterRun.h"
#include "LogText.h"
#include "TestFiles.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// ZELVANE_TEST_DATA comes from the build, so the golden inputs are found whatever folder the tests
// are started in, as long as it is an absolute path.
const fs::path kGolden = fs::path(ZELVANE_TEST_DATA) / "golden";

RunResult Convert(const std::vector<std::string>& args, const TempDir& scratch) {
  return RunConverter(args, scratch.Path());
}

// Each golden case runs twice into sibling folders of one TempDir, without and with --preview, and
// the two sets of point files are compared by name and then by content.
TEST(ConverterPreview, PointFilesAreTheSameWithAndWithoutPictures) {
  for (const char* name : {"3c-plain", "3c-reversive-odd", "3c-both-options", "grad-levels",
                           "grad-nofix-mid-halffix", "folder-3c", "folder-grad"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const RunResult plain = Convert(GoldenArgs(name, dir.Path() / "plain"), dir);
    std::vector<std::string> withPreview = GoldenArgs(name, dir.Path() / "maps");
    withPreview.insert(withPreview.end(), {"--preview", dir / "pictures"});
    const RunResult mapped = Convert(withPreview, dir);
    // Compared with the plain run and not with 0, so the test asks only that --preview leaves the
    // exit status alone.
    EXPECT_EQ(mapped.status, plain.status);

    const std::vector<std::string> names = ListNames(dir.Path() / "plain");
    // With no names the loop below would compare nothing and the case would pass unproved. ASSERT
    // also ends the whole test here, leaving the remaining cases unrun.
    ASSERT_FALSE(names.empty());
    // The whole lists are compared because the loop walks only the plain run's names: an extra
    // file beside the pictures' run would otherwise go unnoticed.
    EXPECT_EQ(ListNames(dir.Path() / "maps"), names);
    for (const std::string& file : names) {
      SCOPED_TRACE(file);
      EXPECT_EQ(ReadFile(dir.Path() / "maps" / file), ReadFile(dir.Path() / "plain" / file));
    }
    // Shows that the second run did draw; equal point files alone would also result if --preview
    // were ignored.
    EXPECT_FALSE(ListNames(dir.Path() / "pictures").empty());
  }
}

// Every picture decodes, has the converter's width, and shows more than one colour.
void ExpectDrawnPictures(const fs::path& folder, const std::vector<std::string>& names) {
  // The lists are compared in order, so callers must give the names as ListNames returns them;
  // those below are alphabetical. An extra picture fails just as a missing one does.
  EXPECT_EQ(ListNames(folder), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const QImage picture(QString::fromStdString((folder / name).string()));
    // A file that is missing or does not decode gives a null image, whose pixels must not be read.
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 1200);
    EXPECT_GE(picture.height(), 700);
    EXPECT_LE(picture.height(), 1600);
    const QRgb first = picture.pixel(0, 0);
    bool varied = false;
    // Every seventh pixel each way is enough: at 1200 x 700 that is 172 columns by 100 rows, 17200
    // reads at most. Both loops stop at the first pixel that differs from the corner.
    for (int y = 0; y < picture.height() && !varied; y += 7)
      for (int x = 0; x < picture.width() && !varied; x += 7) varied = picture.pixel(x, y) != first;
    EXPECT_TRUE(varied);
  }
}

TEST(ConverterPreview, OnePicturePerTableNamedLikeItsPointFile) {
  TempDir dir;
  const RunResult single =
      Convert({"--variant", "3c", "--output-dir", dir / "out", "--preview", dir / "maps",
               (kGolden / "3c-plain" / "input" / "run101.csv").string()},
              dir);
  EXPECT_EQ(single.status, 0) << single.err;
  ExpectDrawnPictures(dir.Path() / "maps",
                      {"ENC_HX_run101.png", "ENC_HY_run101.png", "ENC_HZ_run101.png",
                       "GPS_HX_run101.png", "GPS_HY_run101.png", "GPS_HZ_run101.png"});

  // Two levels above the test data, so the examples folder must keep its place relative to it.
  const fs::path examples = fs::path(ZELVANE_TEST_DATA) / ".." / ".." / "examples" / "gradiometer";
  // In a combined run the name given to --combined takes the place of the log's stem: day2 here,
  // where the single run above has run101 from run101.csv.
  const RunResult folder = Convert(
      {"--variant", "gradiometer", "--folder", examples.string(), "--combined", "day2",
       "--output-dir", dir / "combined", "--preview", dir / "combined-maps", "--level-signals"},
      dir);
  EXPECT_EQ(folder.status, 0) << folder.err;
  ExpectDrawnPictures(dir.Path() / "combined-maps", {"ENC_ABS_day2.png", "ENC_DIFF_day2.png",
                                                     "GPS_ABS_day2.png", "GPS_DIFF_day2.png"});
}

// Logs that give a grid little or nothing to show: a picture that says so, never a crash.
TEST(ConverterPreview, ThinLogsStillGiveAPictureAndANote) {
  using zelvane::testing::DataLine;
  // Shapes the data lines and the log around them, and must agree with the --variant passed to
  // Convert below.
  const auto v = ConverterVariant::Gradiometer;
  const std::string runValues = RunValuesLine("0", "10", "0", {"0", "0", "50", "0", "100"});
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* note;  // on standard error; empty: none expected
  } cases[] = {
      // A sample without readings, then the last line, stored past the counted rows.
      {"no placed reading",
       {DataLineCells("5530.0000", "3730.0000", "0", {}),
        DataLine(v, "5530.0001", "3730.0000", "10", "48000")},
       "ENC_ABS_thin.png: no readings to grid: the grid is empty"},
      {"one sample",
       {DataLine(v, "5530.0000", "3730.0000", "0", "48000"),
        DataLine(v, "5530.0001", "3730.0000", "10", "48000")},
       ""},
      {"all readings equal",
       {DataLine(v, "5530.0000", "3730.0000", "0", "48000"),
        DataLine(v, "5530.0001", "3730.0000", "10", "48000"),
        DataLine(v, "5530.0002", "3730.0000", "20", "48000"),
        DataLine(v, "5530.0003", "3730.0000", "30", "48000")},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, since every case expects the same four names: pictures left by
    // the one before would satisfy the list.
    TempDir dir;
    WriteFile(dir.Path() / "thin.csv", LogText(v, runValues, c.lines));
    const RunResult r =
        Convert({"--variant", "gradiometer", "--preview", dir / "maps", dir / "thin.csv"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // The note is looked for anywhere in the error text, so other messages may stand around it.
    if (*c.note != '\0') {
      EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
    }
    // The helper wants more than one colour, so even the empty grid has to give a picture with
    // something visible on it.
    ExpectDrawnPictures(dir.Path() / "maps", {"ENC_ABS_thin.png", "ENC_DIFF_thin.png",
                                              "GPS_ABS_thin.png", "GPS_DIFF_thin.png"});
  }
}

// The --preview folder is made when the pictures are drawn: a run that fails before leaves
// none.
TEST(ConverterPreview, ThePreviewFolderIsMadeOnlyWhenPicturesAreDrawn) {
  TempDir dir;
  WriteFile(dir.Path() / "bad.csv", "1\n2\n3\n4\n5\n");
  const RunResult failed = Convert(
      {"--variant", "3c", "--output-dir", dir / "out", "--preview", dir / "maps", dir / "bad.csv"},
      dir);
  EXPECT_EQ(failed.status, 2) << failed.err;
  // Has to come before the second run, which shares this TempDir and creates maps itself.
  EXPECT_FALSE(fs::exists(dir.Path() / "maps"));
  // Neither maps nor day1 exists yet, so the converter has to make the parent folder as well.
  const RunResult drawn =
      Convert({"--variant", "3c", "--output-dir", dir / "out", "--preview", dir / "maps/day1",
               (kGolden / "3c-plain" / "input" / "run101.csv").string()},
              dir);
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_TRUE(fs::exists(dir.Path() / "maps" / "day1" / "GPS_HZ_run101.png"));
}

TEST(ConverterPreview, RefusedMapOptions) {
  const fs::path run101 = kGolden / "3c-plain" / "input" / "run101.csv";
  // A log whose grids at a cell of 1 mm all pass the budget.
  const fs::path wide =
      fs::path(ZELVANE_TEST_DATA) / ".." / ".." / "examples" / "3c" / "3c_run03.csv";
  // Two values are refused although they are positive numbers: 1e-300 lies under the 1 mm minimum,
  // and 0x1p-2, which is 0.25 in C's hexadecimal notation, is refused as text with the same
  // message as 0.
  const struct {
    std::vector<std::string> options;
    int status;
    const char* message;
    bool pointFilesWritten;
    fs::path log = {};  // run101.csv unless given
  } cases[] = {
      {{"--cell", "0"}, 1, "--cell: grid cell must be a positive number of metres, not 0", false},
      {{"--cell", "-0.5"},
       1,
       "--cell: grid cell must be a positive number of metres, not -0.5",
       false},
      {{"--blank", "-1"}, 1, "--blank: blanking distance must be zero or a positive number", false},
      {{"--cell", "1e-300"},
       1,
       "--cell: grid cell must be at least 0.001 metres (1 mm), not 1e-300",
       false},
      {{"--cell", "0x1p-2"},
       1,
       "--cell: grid cell must be a positive number of metres, not 0x1p-2",
       false},
      {{"--crs", "EPSG:4326"}, 1, "--crs: EPSG:4326 is not a projected CRS", false},
      {{"--crs", "EPSG:99999"},
       1,
       "--crs: EPSG:99999 is not a known coordinate reference system",
       false},
      {{"--crs", "mercator"}, 1, "--crs: 'mercator' is not a CRS choice", false},
      // Found only once the readings are gridded: the point files stand, the pictures not.
      {{"--cell", "0.001"}, 3, "ENC_HX_3c_run03.png not drawn: grid of", true, wide},
  };
  for (const auto& c : cases) {
    // Reads the first and last option, so a case must have at least one.
    SCOPED_TRACE(c.options.front() + " " + c.options.back());
    TempDir dir;
    std::vector<std::string> args{"--variant", "3c",        "--output-dir",
                                  dir / "out", "--preview", dir / "maps"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const fs::path log = c.log.empty() ? run101 : c.log;
    args.push_back(log.string());
    const RunResult r = Convert(args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // One table's point file stands for them all; its name follows the log's stem, as
    // ENC_HX_run101.txt for run101.csv.
    EXPECT_EQ(fs::exists(dir.Path() / "out" / ("ENC_HX_" + log.stem().string() + ".txt")),
              c.pointFilesWritten);
    if (c.status == 3) {
      // Only the fixed part of the message is matched. At a cell of 1 mm, 32000000 cells cover 32
      // square metres, for instance 8 m by 4 m.
      EXPECT_NE(r.err.find("passes the budget of 32000000 cells; a cell of"), std::string::npos)
          << r.err;
      // Holds because each grid of this log is over the budget; a log with one smaller grid would
      // leave a picture here.
      EXPECT_TRUE(ListNames(dir.Path() / "maps").empty());
    }
  }
}

}  // namespace
}  // namespace zelvane
