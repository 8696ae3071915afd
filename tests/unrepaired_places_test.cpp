// Where unrepaired readings lie reaches the maps through the placement seam: flagged by the
// pipeline, handed over as left out, or told by the log's cells; point files stay as they were.

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "ConverterRun.h"
#include "LogText.h"
#include "TestFiles.h"
#include "mapping/SurveyGridConsumer.h"
#include "positioning/Arrange.h"
#include "processing/FieldProcessing.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Builds one small log whose sensor 1 keeps a single unmended reading, and follows that reading
// through three stages. The first test loads the log and asks the table's cells which readings are
// zero; the second arranges it into encoder grids, directly or through the processing pipeline,
// and checks the place and the count; the third runs the whole converter on it and compares output
// files and pictures. All three share the same log, so its counts, offsets and sensor 1 values fix
// the expected numbers throughout.
constexpr auto k3C = ConverterVariant::ThreeComponent;

// Four samples of profile 2 (counts 100..103, 2.5 mm a count); sensor 1 reads 5, 0, 0, 8, so
// the repair copies sample 3 into sample 2 and leaves sample 1 at "0". Sensor 1 lies 0.3 m
// across, sensor 12 3.3 m: sensor 1 of profile 2 at X = 2 x 3.3 + 0.3 = 6.9 m.
std::string LogWithAGapOfTwo() {
  // Two entries for each of the 12 sensors, so index 0 belongs to sensor 1 and index 22 to sensor
  // 12; they are in centimetres, 30 giving the 0.3 m used in the expected X.
  std::vector<std::string> offsets(24, "0");
  offsets[0] = "30";
  offsets[22] = "330";
  const std::vector<std::string> sensor1{"5", "0", "0", "8"};
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < sensor1.size(); ++i) {
    // Three cells for each of the 12 sensors. Sensor 1 owns the first three, and the other sensors
    // read 7 everywhere, so the gap is the only source of zeros.
    std::vector<std::string> readings(36, "7");
    readings[0] = readings[1] = readings[2] = sensor1[i];
    lines.push_back(DataLineCells("5530.0000", "3712.00" + std::to_string(10 + i),
                                  std::to_string(100 + i), readings));
  }
  // The grids below hold 4 x 12 = 48 readings, so this line must stay last: a sample placed after
  // it would take over its uncounted position.
  lines.push_back(DataLine(k3C, "5530.0000", "3712.0000", "999", "7"));  // uncounted last line
  return LogText(k3C, RunValuesLine("2", "2.5", "0", offsets), lines);
}

// Only a reading whose every cell is exactly "0" is one the repair could not mend.
TEST(UnrepairedPlaces, ZeroReadingsAreThoseWhoseEveryCellReadsZero) {
  SurveyTable table(CellsPerLine(k3C));
  LogHeader header;
  ASSERT_EQ(LoadSurveyBytes(LogWithAGapOfTwo(), k3C, table, header), LoadOutcome::Loaded);
  // These cells are set after loading, when the repair has already run, so they reach the check
  // exactly as written here.
  table.SetCell(ReadingColumn(k3C, 5, 0), 3, "0");  // one cell of three
  table.SetCell(ReadingColumn(k3C, 6, 0), 3, "0");
  table.SetCell(ReadingColumn(k3C, 6, 1), 3, "0");
  table.SetCell(ReadingColumn(k3C, 6, 2), 3, "0.0");  // zero, but not as the repair leaves it
  for (int c = 0; c < 3; ++c) table.SetCell(ReadingColumn(k3C, 11, c), 6, "0");
  const ZeroReadings zeros = ZeroReadings::Of(table, k3C);
  // Rows count from the table's top and the first sample is row 3, so the unmended sample 1 is row
  // 4 and the mended sample 2 is row 5. Rows above the samples, below zero or past the end must
  // answer false.
  const struct {
    int row, sensor;
    bool zero;
  } cases[] = {
      {3, 0, false}, {4, 0, true},   {5, 0, false},  {6, 0, false},  {4, 1, false},
      {3, 5, false}, {3, 6, false},  {6, 11, true},  {6, 10, false}, {2, 0, false},
      {0, 0, false}, {-1, 0, false}, {99, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + ", sensor " + std::to_string(c.sensor));
    EXPECT_EQ(zeros.At(c.row, c.sensor), c.zero);
  }
  // With no table behind it, a default-constructed object reports no zeros, even for the row and
  // sensor that were true above.
  EXPECT_FALSE(ZeroReadings().At(4, 0));
}

// Each way of learning about the unmended reading must yield the same single place: X = 6.9 m, Y =
// count 101 x 2.5 mm = 0.2525 m. A reading placed as 0 still counts among the 48 gridded; one left
// out lowers that to 47 but keeps its place.
TEST(UnrepairedPlaces, TheEncoderGridsKeepWhereTheyLie) {
  const struct Case {
    const char* name;
    bool pipeline, skip, watchTable;
    std::vector<MetricPoint> places;
    std::uint64_t gridded;
  } cases[] = {
      {"placed as 0 by the plain arrangement, told by the cells",
       false,
       false,
       true,
       {{6.9, 0.2525}},
       48},
      {"placed as 0 and flagged by the plain arrangement, cells not shown",
       false,
       false,
       false,
       {{6.9, 0.2525}},
       48},
      {"placed as 0 and flagged by the pipeline", true, false, false, {{6.9, 0.2525}}, 48},
      {"left out of every table, handed over as left out", true, true, false, {{6.9, 0.2525}}, 47},
      {"left out, and the cells shown as well: marked once", true, true, true, {{6.9, 0.2525}}, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurveyTable table(CellsPerLine(k3C));
    LogHeader header;
    ASSERT_EQ(LoadSurveyBytes(LogWithAGapOfTwo(), k3C, table, header), LoadOutcome::Loaded);
    ProcessingOptions processingOptions;
    processingOptions.skipUnrepaired = c.skip;
    processingOptions.reportPath = "report.json";
    FieldProcessing processing(processingOptions, k3C, nullptr);
    ArrangeOptions options;
    if (c.pipeline) {
      // Prepare comes before the cells are examined and before the arrangement, which reaches the
      // same processing object through the options.
      processing.Prepare(table, header, "gap.csv", LoadCounters{});
      options.processing = &processing;
    }
    SurveyGridConsumer grids(k3C, ArrangeMode::Enc, GridSettings{});
    const ZeroReadings zeros = ZeroReadings::Of(table, k3C);
    // Passed by address, so the zeros must outlive the arrangement. Cases that skip this call
    // prove that the flag or the handover is enough alone.
    if (c.watchTable) grids.WatchRepairsOf(&zeros);
    const ArrangeOutcome outcome = c.pipeline
                                       ? processing.ArrangeToEnc(table, header, k3C, options, grids)
                                       : ArrangeToEnc(table, header, k3C, options, grids);
    EXPECT_FALSE(outcome.stop);
    // The size is asserted first because the loop indexes by the expected places; it also catches
    // a reading reported by two routes and recorded twice.
    ASSERT_EQ(grids.Unrepaired().size(), c.places.size());
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      EXPECT_NEAR(grids.Unrepaired()[i].xM, c.places[i].xM, 1e-12);
      EXPECT_NEAR(grids.Unrepaired()[i].yM, c.places[i].yM, 1e-12);
    }
    EXPECT_EQ(grids.Grids()[0].Readings(), c.gridded);
    // Clearing must drop the recorded places too, or they would carry over into whatever is
    // gridded next.
    grids.Clear();
    EXPECT_TRUE(grids.Unrepaired().empty());
  }
}

// Pure black pixels of a picture: only the markers of unrepaired readings are drawn so.
int BlackPixels(const fs::path& png) {
  // An image that fails to load is null with zero width and height, so it counts 0 and a missing
  // picture fails the check for more than 20 pixels. The comparison includes alpha, so only opaque
  // black matches.
  const QImage picture(QString::fromStdString(png.string()));
  int black = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) black += picture.pixel(x, y) == qRgb(0, 0, 0);
  return black;
}

// Each case converts the log twice with the same options, the second time with previews as well,
// so a difference between the two output folders can only come from drawing the pictures.
TEST(UnrepairedPlaces, ThePicturesMarkThemAndThePointFilesStayAsTheyWere) {
  TempDir dir;
  const fs::path log = dir.Path() / "gap.csv";
  WriteFile(log, LogWithAGapOfTwo());
  const struct Case {
    const char* name;
    std::vector<std::string> options;
  } cases[] = {
      {"placed as 0", {}},
      {"placed as 0 by the pipeline", {"--level-signals", "--level", "median"}},
      {"left out", {"--skip-unrepaired"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> plain{"--variant", "3c", "--output-dir", dir / "plain"};
    plain.insert(plain.end(), c.options.begin(), c.options.end());
    plain.push_back(log.string());
    std::vector<std::string> mapped = plain;
    // Index 3 is the value after --output-dir in the list above; reordering those arguments would
    // overwrite the wrong one.
    mapped[3] = dir / "mapped";
    // Inserted before the last element, so the log's path stays the final argument.
    mapped.insert(mapped.end() - 1, {"--preview", dir / "pictures"});
    ASSERT_EQ(RunConverter(plain, dir.Path()).status, 0);
    ASSERT_EQ(RunConverter(mapped, dir.Path()).status, 0);
    const std::vector<std::string> names = ListNames(dir.Path() / "plain");
    // Without a fixed count, a run that wrote nothing would let the comparison loop pass over an
    // empty list.
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(ListNames(dir.Path() / "mapped"), names);
    for (const std::string& name : names)
      EXPECT_EQ(ReadFile(dir.Path() / "mapped" / name), ReadFile(dir.Path() / "plain" / name))
          << name;
    for (const char* picture : {"ENC_HX_gap.png", "GPS_HZ_gap.png"}) {
      SCOPED_TRACE(picture);
      EXPECT_GT(BlackPixels(dir.Path() / "pictures" / picture), 20);
    }
    // The cases share one temporary folder; pictures left from one case could otherwise satisfy
    // the next.
    fs::remove_all(dir.Path() / "plain");
    fs::remove_all(dir.Path() / "mapped");
    fs::remove_all(dir.Path() / "pictures");
  }
  // The same log without the gap: nothing is drawn black.
  std::string mended = LogWithAGapOfTwo();
  // The 11 characters replaced are the whole of ";101;0;0;0;". With sample 1 now 4, sensor 1 reads
  // 5, 4, 0, 8, and the one zero left at count 102 is mended from sample 3.
  WriteFile(log, mended.replace(mended.find(";101;0;0;0;"), 11, ";101;4;4;4;"));
  ASSERT_EQ(RunConverter({"--variant", "3c", "--output-dir", dir / "out", "--preview",
                          dir / "pictures", log.string()},
                         dir.Path())
                .status,
            0);
  EXPECT_EQ(BlackPixels(dir.Path() / "pictures" / "ENC_HX_gap.png"), 0);
}

}  // namespace
}  // namespace zelvane
