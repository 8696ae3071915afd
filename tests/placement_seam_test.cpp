// What the arrangements hand to their consumers: the placed-reading records, the tee that
// feeds several consumers, how a stopped placement names its failure, and the exceptions
// that are not placement failures and pass through the guard.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "LogText.h"
#include "RecordingConsumer.h"
#include "output/FileWriter.h"
#include "output/PointTable.h"
#include "positioning/Arrange.h"
#include "positioning/PlacementTee.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

constexpr ConverterVariant k3C = ConverterVariant::ThreeComponent;
constexpr ConverterVariant kGrad = ConverterVariant::Gradiometer;
// Stands in the column field of a stop that cannot be laid to one cell, such as an overflow in a
// computed value.
constexpr int kNowhere = PlacementFailure::kNowhere;

// Row, sensor and component can be read back from the number, so a value taken from the wrong cell
// shows: row 4, sensor 2, component 1 gives 4021. Sensors run to 11 and components to 2, so the
// parts never overlap.
std::int32_t Reading(int row, int sensor, int component) {
  return 1000 * row + 10 * sensor + component;
}

// Three samples, southern and western, every sensor at the cart's centre. Row 4 leaves out
// the Hy (or grad(H)) cell of sensor 2 and ends after sensor 9. The last line of a log lies
// past the counted rows: a fourth line closes the log.
std::string SmallLog(ConverterVariant v,
                     const std::string& runValues = RunValuesLine("3", "2.5", "0")) {
  // The positions are degrees and minutes run together: "5530.6000" is 55 degrees 30.6 minutes, or
  // 55.51, and the S and W captions below make the positions negative.
  const int components = ComponentCount(v);
  const char* lat[] = {"5530.0000", "5530.6000", "5531.2000"};
  const char* lon[] = {"3712.0000", "3712.6000", "3713.2000"};
  const char* count[] = {"100", "-5", "+7"};
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) {
    // Data rows of the loaded table start at 3, so the readings carry the row number that the
    // arrangements will report.
    const int row = i + 3;
    std::vector<std::string> readings;
    // Ten sensors are indices 0 to 9, so sensors 10 and 11 of row 4 have no cells at all, unlike
    // sensor 2, which has a cell that is present but empty.
    const int sensors = row == 4 ? 10 : kSensorCount;
    for (int k = 0; k < sensors; ++k)
      for (int c = 0; c < components; ++c)
        readings.push_back(row == 4 && k == 2 && c == 1 ? "" : std::to_string(Reading(row, k, c)));
    lines.push_back(DataLineCells(lat[i], lon[i], count[i], readings));
  }
  lines.push_back(DataLine(v, "5531.8000", "3713.8000", "9", "1"));
  return LogText(v, runValues, lines, "\r\n", CaptionLine(v, "Latitude,S", "Longitude,W"));
}

// Holds the table and header an arrangement works on. The load is checked with EXPECT because a
// constructor cannot use the ASSERT macros, so a failed load is reported and the test goes on.
struct LoadedLog {
  explicit LoadedLog(ConverterVariant v, const std::string& text) : table(CellsPerLine(v)) {
    EXPECT_EQ(LoadSurveyBytes(text, v, table, header), LoadOutcome::Loaded);
  }
  SurveyTable table;
  LogHeader header;
};

// One call for both arrangements, which take the same arguments. The log is passed as non-const,
// so the tests that compare runs load a fresh one for each.
ArrangeOutcome Arrange(ArrangeMode mode, LoadedLog& log, ConverterVariant v,
                       const ArrangeOptions& options, PlacementConsumer& consumer) {
  return mode == ArrangeMode::Gps ? ArrangeToGps(log.table, log.header, v, options, consumer)
                                  : ArrangeToEnc(log.table, log.header, v, options, consumer);
}

const char* ModeName(ArrangeMode mode) { return mode == ArrangeMode::Gps ? "GPS" : "encoder"; }

// ---------------------------------------------------------------------------------------
// The records

TEST(PlacedReading, RecordsNameTheSampleSensorPositionAndValues) {
  // The 33 (row, sensor) pairs expected, in placing order: 12 from row 3, 9 from row 4, 12 from
  // row 5. Sensor 2 of row 4 is absent although only one of its components is empty: a reading is
  // placed whole or not at all.
  const std::vector<std::pair<int, int>> placed{
      {3, 0},  {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 9},  {3, 10},
      {3, 11}, {4, 0}, {4, 1}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 9},  {5, 0},
      {5, 1},  {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}, {5, 10}, {5, 11}};
  // Per data row: encoder count, and longitude and latitude as placed (signed degrees).
  const std::int32_t counts[] = {100, -5, 7};
  // Compared with EXPECT_EQ further down, so the conversion must give exactly these doubles.
  // Minutes are divided by 60: 12.6 minutes make 0.21 degrees, hence -37.21.
  const double longitudes[] = {-37.2, -37.21, -37.22};
  const double latitudes[] = {-55.5, -55.51, -55.52};
  for (ConverterVariant v : {k3C, kGrad}) {
    for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
      SCOPED_TRACE(::testing::Message() << ModeName(mode) << (v == k3C ? ", 3c" : ", gradiometer"));
      LoadedLog log(v, SmallLog(v));
      RecordingConsumer consumer;
      const ArrangeOutcome outcome = Arrange(mode, log, v, ArrangeOptions{}, consumer);
      EXPECT_TRUE(outcome.Completed());
      EXPECT_EQ(outcome.placed, placed.size());

      ASSERT_TRUE(consumer.start.has_value());
      EXPECT_EQ(consumer.begins, 1);
      EXPECT_EQ(consumer.start->variant, v);
      EXPECT_EQ(consumer.start->mode, mode);
      // The capacity is announced at the start, before the gaps are met: 3 samples of 12 sensors
      // make 36, an upper bound for the 33 placed.
      EXPECT_EQ(consumer.start->capacity, 36u);
      EXPECT_EQ(consumer.start->xCaption, mode == ArrangeMode::Gps ? "Longitude,W" : "X,m");
      EXPECT_EQ(consumer.start->yCaption, mode == ArrangeMode::Gps ? "Latitude,S" : "Y,m");
      EXPECT_EQ(consumer.start->frame.has_value(), mode == ArrangeMode::Enc);

      ASSERT_EQ(consumer.readings.size(), placed.size());
      for (std::size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "reading " << i);
        const PlacedReading& r = consumer.readings[i];
        const auto [row, sensor] = placed[i];
        EXPECT_EQ(r.mode, mode);
        EXPECT_EQ(r.row, row);
        EXPECT_EQ(r.sensor, sensor);
        EXPECT_EQ(r.componentCount, ComponentCount(v));
        for (int c = 0; c < ComponentCount(v); ++c) EXPECT_EQ(r.values[c], Reading(row, sensor, c));
        EXPECT_EQ(r.quality, 0u);
        if (mode == ArrangeMode::Gps) {
          EXPECT_EQ(r.longitude, longitudes[row - 3]);
          EXPECT_EQ(r.latitude, latitudes[row - 3]);
        } else {
          EXPECT_EQ(r.encoderCount, counts[row - 3]);
        }
      }
      EXPECT_EQ(consumer.finishes, 1);
      ASSERT_TRUE(consumer.finished.has_value());
      EXPECT_EQ(consumer.finished->placed, placed.size());
    }
  }
}

// The plain arrangements flag what the loader did to a reading, as the processed ones do:
// sensor 1 reads 5, 0, 7, 0, 0 (the first gap mended by a copy, the last two left "0"), and
// the second sample repeats the first one's fix (filled by densifying, GPS only).
TEST(PlacedReading, PlainArrangementsFlagRepairsAndFilledFixes) {
  const char* sensor1[] = {"5", "0", "7", "0", "0"};
  const char* lat[] = {"5530.0000", "5530.0000", "5530.1200", "5530.1800", "5530.2400"};
  std::vector<std::string> lines;
  for (int i = 0; i < 5; ++i) {
    std::vector<std::string> readings(36, "7");
    // The three components of the first sensor share one value, so the whole reading is zero at
    // the gaps. The other eleven sensors read 7 throughout and show what comes from the position
    // alone.
    readings[0] = readings[1] = readings[2] = sensor1[i];
    lines.push_back(DataLineCells(lat[i], "3712.0000", std::to_string(100 + i), readings));
  }
  lines.push_back(DataLine(k3C, "5530.3000", "3712.0000", "999", "7"));  // uncounted last line
  const std::string text = LogText(k3C, RunValuesLine("0", "2.5", "0"), lines);
  const struct {
    int row;
    // The names count sensors from one: they are the first and second record of a row. A repeated
    // position marks the sample, not a sensor, so in GPS mode sensor 2 carries kFixInterpolated in
    // row 4 as well.
    QualityFlags gpsSensor1, encSensor1, gpsSensor2, encSensor2;
  } cases[] = {
      {3, 0, 0, 0, 0},
      {4, kReadingRepaired | kFixInterpolated, kReadingRepaired, kFixInterpolated, 0},
      {5, 0, 0, 0, 0},
      {6, kReadingUnrepaired, kReadingUnrepaired, 0, 0},
      {7, kReadingUnrepaired, kReadingUnrepaired, 0, 0},
  };
  for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    SCOPED_TRACE(ModeName(mode));
    LoadedLog log(k3C, text);
    RecordingConsumer consumer;
    ASSERT_TRUE(Arrange(mode, log, k3C, ArrangeOptions{}, consumer).Completed());
    ASSERT_EQ(consumer.readings.size(), 5u * kSensorCount);
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "row " << c.row);
      // With no empty cells each sample yields 12 records in a row, so row 5 starts at (5 - 3) *
      // 12 = 24. The size check above keeps this index in range.
      const std::size_t first = static_cast<std::size_t>(c.row - 3) * kSensorCount;
      const bool gps = mode == ArrangeMode::Gps;
      EXPECT_EQ(consumer.readings[first].quality, gps ? c.gpsSensor1 : c.encSensor1);
      EXPECT_EQ(consumer.readings[first + 1].quality, gps ? c.gpsSensor2 : c.encSensor2);
    }
  }
}

// ---------------------------------------------------------------------------------------
// The tee

TEST(PlacementTee, EveryConsumerSeesTheSameCalls) {
  const struct {
    const char* label;
    ArrangeOptions options;
    // In the three-component log column 9 is the first component of sensor 2, so row 5 stops after
    // two sensors, with 12 + 9 + 2 = 23 readings handed out; the tee is thus tried on a partial
    // placement too.
    int editColumn, editRow;  // a cell written after loading (-1: none)
    const char* editText;
  } cases[] = {
      {"no options", {}, -1, -1, ""},
      {"both options", {true, true}, -1, -1, ""},
      {"stopped by a cell that is not an integer", {}, 9, 5, "x12"},
  };
  for (const auto& c : cases) {
    for (ConverterVariant v : {k3C, kGrad}) {
      for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
        SCOPED_TRACE(::testing::Message()
                     << c.label << ", " << ModeName(mode) << (v == k3C ? ", 3c" : ", gradiometer"));
        // The cell is written after loading, so it reaches the arrangement as typed, without
        // passing the loader. Each run gets its own log, which keeps one run from influencing the
        // next.
        auto load = [&] {
          auto log = std::make_unique<LoadedLog>(v, SmallLog(v));
          if (c.editColumn >= 0) log->table.SetCell(c.editColumn, c.editRow, c.editText);
          return log;
        };
        RecordingConsumer first, second, alone;
        PointTableSet teedTables(v, mode), tables(v, mode);
        // The table set sits between the two recorders, so a difference between first and second
        // would show a call lost or changed on its way along the list.
        PlacementTee tee{&first, &teedTables, &second};
        auto teedLog = load();
        const ArrangeOutcome teed = Arrange(mode, *teedLog, v, c.options, tee);
        auto aloneLog = load();
        // The same placement without the tee is the yardstick for the recorders, as the tables fed
        // directly are for the teed tables.
        Arrange(mode, *aloneLog, v, c.options, alone);
        auto tablesLog = load();
        Arrange(mode, *tablesLog, v, c.options, tables);

        EXPECT_EQ(teed.Completed(), c.editColumn < 0);
        EXPECT_EQ(first.readings.size(), teed.placed);
        EXPECT_GT(teed.placed, 0u);
        ExpectSameCalls(first, second);
        ExpectSameCalls(first, alone);
        ASSERT_EQ(teedTables.RowCount(), tables.RowCount());
        for (int t = 0; t < tables.TableCount(); ++t)
          for (std::size_t row = 0; row < tables.RowCount(); ++row)
            for (int column = 0; column < 3; ++column)
              EXPECT_EQ(teedTables.CellText(t, column, row), tables.CellText(t, column, row));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// A stopped placement names its failure

TEST(ArrangeOutcome, AStopNamesTheRowColumnAndCell) {
  struct Edit {
    int column, row;
    const char* text;
  };
  // The first component of the last sensor, index 11. Its failure in row 5 comes after the other
  // 11 sensors of that row were placed.
  const int grad25 = ReadingColumn(kGrad, 11, 0);
  const struct {
    const char* label;
    ConverterVariant variant;
    ArrangeMode mode;
    std::vector<Edit> edits;
    ArrangeOptions options;
    std::string runValues;
    bool stops;
    // Row and column are table indices, and the text is the cell as it stood: "12 " fails because
    // of its trailing space. When arithmetic on a position or on the run values fails, the column
    // is kNowhere and the text is empty.
    PlacementStop stop;
    // Readings handed over before the stop. Column 19 of a three-component log is sensor 5,
    // component 1 (3 + 3 * 5 + 1); in row 4 sensors 0, 1, 3 and 4 come before it, hence 12 + 4. A
    // bad count cell gives 12, as it stops row 4 before its first sensor. A bad latitude cell
    // gives 0, since densifying meets it before the first reading is placed.
    std::size_t placed;
  } cases[] = {
      {"reading not an integer, GPS",
       k3C,
       ArrangeMode::Gps,
       {{19, 4, "x12"}},
       {},
       "",
       true,
       {4, 19, "x12", "'x12' is not a valid integer"},
       12 + 4},
      {"reading not an integer, encoder",
       k3C,
       ArrangeMode::Enc,
       {{19, 4, "x12"}},
       {},
       "",
       true,
       {4, 19, "x12", "'x12' is not a valid integer"},
       12 + 4},
      {"last sensor's reading, GPS",
       kGrad,
       ArrangeMode::Gps,
       {{grad25, 5, "12 "}},
       {},
       "",
       true,
       {5, grad25, "12 ", "'12 ' is not a valid integer"},
       12 + 9 + 11},
      {"last sensor's reading, encoder",
       kGrad,
       ArrangeMode::Enc,
       {{grad25, 5, "12 "}},
       {},
       "",
       true,
       {5, grad25, "12 ", "'12 ' is not a valid integer"},
       12 + 9 + 11},
      {"count cell, encoder",
       k3C,
       ArrangeMode::Enc,
       {{2, 4, "x12"}},
       {},
       "",
       true,
       {4, 2, "x12", "'x12' is not a valid integer"},
       12},
      {"count cell, GPS: not read", k3C, ArrangeMode::Gps, {{2, 4, "x12"}}, {}, "", false, {}, 33},
      {"latitude cell, GPS: the densification stops",
       kGrad,
       ArrangeMode::Gps,
       {{0, 5, "x12"}},
       {},
       "",
       true,
       {5, 0, "x12", "'x12' is not a valid number"},
       0},
      {"longitude cell, encoder: not read",
       kGrad,
       ArrangeMode::Enc,
       {{1, 5, "x12"}},
       {},
       "",
       false,
       {},
       33},
      {"reading minus level overflows, GPS",
       kGrad,
       ArrangeMode::Gps,
       {{3, 3, "-2147483648"}, {3, 4, "2147483647"}, {3, 5, "2147483647"}},
       {false, true},
       "",
       true,
       {3, 3, "-2147483648", "Integer overflow"},
       0},
      {"reading minus level overflows, encoder",
       kGrad,
       ArrangeMode::Enc,
       {{3, 3, "-2147483648"}, {3, 4, "2147483647"}, {3, 5, "2147483647"}},
       {false, true},
       "",
       true,
       {3, 3, "-2147483648", "Integer overflow"},
       0},
      {"arccosine of a latitude beyond 90 degrees",
       k3C,
       ArrangeMode::Gps,
       {{0, 5, "120.00000000"}},
       {},
       "",
       true,
       {5, kNowhere, "", "Invalid floating point operation"},
       12 + 9},
      {"P + 1 of a reversive log overflows",
       k3C,
       ArrangeMode::Enc,
       {},
       {},
       RunValuesLine("2147483647", "2.5", "1"),
       true,
       {3, kNowhere, "", "Integer overflow"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    LoadedLog log(c.variant,
                  c.runValues.empty() ? SmallLog(c.variant) : SmallLog(c.variant, c.runValues));
    // The level overflow cases put the 32-bit extremes in column 3: the level comes out positive,
    // and -2147483648 minus a positive number does not fit.
    for (const Edit& e : c.edits) log.table.SetCell(e.column, e.row, e.text);
    RecordingConsumer consumer;
    const ArrangeOutcome outcome = Arrange(c.mode, log, c.variant, c.options, consumer);
    EXPECT_EQ(outcome.placed, c.placed);
    EXPECT_EQ(consumer.readings.size(), c.placed);
    ASSERT_EQ(outcome.stop.has_value(), c.stops);
    // The consumer is told of the end on a stop as well as on a full run, and learns there whether
    // the placement stopped.
    ASSERT_TRUE(consumer.finished.has_value());
    EXPECT_EQ(consumer.finished->stop.has_value(), c.stops);
    if (!c.stops) continue;
    EXPECT_EQ(outcome.stop->row, c.stop.row);
    EXPECT_EQ(outcome.stop->column, c.stop.column);
    EXPECT_EQ(outcome.stop->cellText, c.stop.cellText);
    EXPECT_EQ(outcome.stop->message, c.stop.message);
  }
}

// ---------------------------------------------------------------------------------------
// Exceptions that are not placement failures pass through the guard

class ThrowingConsumer : public RecordingConsumer {
 public:
  // Throws when the placement starts (at = 0) or instead of taking reading number `at`.
  ThrowingConsumer(std::size_t at, std::function<void()> raise)
      : at_(at), raise_(std::move(raise)) {}
  void Begin(const PlacementStart& start) override {
    // The throw comes before the base call, so a refused start or reading leaves no trace in the
    // record.
    if (at_ == 0) raise_();
    RecordingConsumer::Begin(start);
  }
  void Place(const PlacedReading& reading) override {
    // The reading on offer is number size() + 1, counted from 1: with at_ = 3 two are stored and
    // the third throws. With at_ = 0 this never matches, which leaves that value free for Begin.
    if (readings.size() + 1 == at_) raise_();
    RecordingConsumer::Place(reading);
  }

 private:
  std::size_t at_;
  std::function<void()> raise_;
};

// The kind and text of what an arrangement let through ("" when nothing).
std::string Escaped(const std::function<void()>& arrange) {
  // Handlers are tried in order, so the specific kinds stand before std::exception, which would
  // otherwise take them and lose the kind. A normal return, even from a stopped placement, gives
  // "".
  try {
    arrange();
  } catch (const std::bad_alloc&) {
    return "no memory";
  } catch (const FileWriteError& e) {
    return std::string("write error: ") + e.what();
  } catch (const std::logic_error& e) {
    return std::string("logic error: ") + e.what();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "";
}

TEST(ArrangeGuard, OtherExceptionsPassThrough) {
  const auto outOfMemory = [] { throw std::bad_alloc(); };
  const auto logicError = [] { throw std::logic_error("wired wrong"); };
  const auto diskFull = [] { throw FileWriteError("out/GPS_HX_a.txt", ENOSPC); };
  const struct {
    const char* label;
    std::size_t at;
    std::function<void()> raise;
    const char* escaped;
  } cases[] = {
      {"no memory at the third reading", 3, outOfMemory, "no memory"},
      {"no memory when the placement starts", 0, outOfMemory, "no memory"},
      {"a logic error at the first reading", 1, logicError, "logic error: wired wrong"},
      {"a full disk at the third reading", 3, diskFull,
       "write error: out/GPS_HX_a.txt: No space left on device"},
  };
  for (const auto& c : cases) {
    for (ConverterVariant v : {k3C, kGrad}) {
      for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
        SCOPED_TRACE(::testing::Message()
                     << c.label << ", " << ModeName(mode) << (v == k3C ? ", 3c" : ", gradiometer"));
        LoadedLog log(v, SmallLog(v));
        ThrowingConsumer consumer(c.at, c.raise);
        EXPECT_EQ(Escaped([&] { Arrange(mode, log, v, ArrangeOptions{}, consumer); }), c.escaped);
        EXPECT_EQ(consumer.readings.size(), c.at == 0 ? 0 : c.at - 1);
        EXPECT_EQ(consumer.finishes, 0);  // the arrangement was left, not ended
      }
    }
  }
}

// Tables are built for one variant and one mode, and a mismatch is a mistake in the calling code,
// not in the log. It therefore surfaces as std::logic_error instead of becoming a stop in the
// outcome.
TEST(ArrangeGuard, TablesOfAnotherModeAreALogicError) {
  for (ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    SCOPED_TRACE(ModeName(mode));
    LoadedLog log(k3C, SmallLog(k3C));
    PointTableSet otherMode(k3C, mode == ArrangeMode::Gps ? ArrangeMode::Enc : ArrangeMode::Gps);
    EXPECT_THROW(Arrange(mode, log, k3C, ArrangeOptions{}, otherMode), std::logic_error);
    PointTableSet otherVariant(kGrad, mode);
    EXPECT_THROW(Arrange(mode, log, k3C, ArrangeOptions{}, otherVariant), std::logic_error);
  }
}

}  // namespace
}  // namespace zelvane
