// The two arrangements and the signal levels: GPS placement of every sensor from the track,
// heading and mounting offset; encoder placement in the local metric frame; the means that
// levelling subtracts.
//
// GPS expectations are the worked values, or the same formulas evaluated by hand-written
// double arithmetic outside the code base; encoder expectations are the worked table.

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "output/PointTable.h"
#include "positioning/Arrange.h"
#include "positioning/SignalLevels.h"
#include "survey/NumberFormat.h"

namespace zelvane {
namespace {

// Builds small survey tables in memory, runs ArrangeToGps or ArrangeToEnc on them into a
// PointTableSet, and compares the output texts cell by cell. In the input, captions stand in row 2
// and data starts at row 3, with latitude, longitude and encoder count in columns 0 to 2 and the
// readings after them. In the output, row 0 holds the captions, so placed reading i is found in
// row i + 1, and there is one table per component. The level tests call ComputeSignalLevels
// directly, and the last one runs both arrangements to show which form of the mean each subtracts.
constexpr ConverterVariant k3C = ConverterVariant::ThreeComponent;
constexpr ConverterVariant kGrad = ConverterVariant::Gradiometer;

using XY = std::pair<std::string, std::string>;

// Gives each cell a value that tells where it came from: row 4, sensor 11, component 2 is 4112.
// With 12 sensors the part below the thousands stays at 112 or less, so values of different rows
// or sensors cannot coincide and a misplaced reading shows up.
std::string Reading(int row, int sensor, int component) {
  return std::to_string(1000 * row + 10 * sensor + component);
}

// A table with the given coordinate texts in data rows 3.., complete readings for the listed
// sensors in the first `rowsWithReadings` rows, and empty reading cells everywhere else.
SurveyTable GpsTable(ConverterVariant v, const std::vector<XY>& latLon, int sensors,
                     int rowsWithReadings, const char* latCaption = "Latitude,N",
                     const char* lonCaption = "Longitude,E") {
  // Rows beyond `rowsWithReadings` still get their coordinates, so they can give the row before
  // them a heading without adding placed readings of their own.
  SurveyTable t(CellsPerLine(v));
  t.SetCell(0, 2, latCaption);
  t.SetCell(1, 2, lonCaption);
  for (std::size_t i = 0; i < latLon.size(); ++i) {
    const int r = static_cast<int>(i) + 3;
    t.SetCell(0, r, latLon[i].first);
    t.SetCell(1, r, latLon[i].second);
    t.SetCell(2, r, "0");
    if (static_cast<int>(i) >= rowsWithReadings) continue;
    for (int k = 0; k < sensors; ++k)
      for (int c = 0; c < ComponentCount(v); ++c)
        t.SetCell(ReadingColumn(v, k, c), r, Reading(r, k, c));
  }
  // The row count includes the three rows above the data, so two positions make a count of 5.
  t.SetRowCount(static_cast<int>(latLon.size()) + 3);
  return t;
}

// `expected` is ordered by data row and then by sensor, and repeats neither for the components:
// each component's table must show the same coordinates.
struct GpsCase {
  const char* label;
  std::vector<XY> latLon;
  int latSign, lonSign;
  bool averageHeading;
  std::vector<std::pair<double, double>> offsets;  // sensors 0.. with readings, metres
  int rowsWithReadings;
  std::vector<XY> expected;  // X (longitude), Y (latitude) of every placed reading
};

TEST(ArrangeToGps, PlacesSensorsByHeadingAndOffset) {
  // The four corners of a one-metre square separate the two offset parts. At latitude 55 a metre
  // comes out as 0.00003023 degrees of longitude or 0.00001412 of latitude, so each expected value
  // shows which part of the offset went along which axis.
  const std::vector<std::pair<double, double>> four{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  const std::vector<XY> east{{"55.00000000", "37.00000000"}, {"55.00000000", "37.00001000"}};
  const std::vector<XY> north{{"55.00000000", "37.00000000"}, {"55.00001000", "37.00000000"}};
  // row 3 -> 4 due east, 4 -> 5 due north; the texts differ so the track stays as it is
  const std::vector<XY> corner{
      {"55.00000000", "37.00000000"}, {"55.0", "37.00001000"}, {"55.00001000", "37.00001"}};
  // Heading due east gives the same shifts as heading 0. In the southern and western cases the
  // offset is applied to the unsigned degrees and the sign follows: 55 - 0.00001412 = 54.99998588
  // is written as -54.99998588. A southern latitude also reverses the north-south heading, which
  // moves the longitude shift to the other side. The average heading of the corner track is
  // halfway between east and north, so offset (1, 0) is split: 0.00003023 * 0.707 = 0.00002137 of
  // longitude and 0.00000999 of latitude.
  const GpsCase cases[] = {
      {"next row due east",
       east,
       1,
       1,
       false,
       four,
       1,
       {{"37.00000000", "55.00000000"},
        {"36.99996977", "55.00000000"},
        {"37.00000000", "54.99998588"},
        {"36.99996977", "54.99998588"}}},
      {"next row due north",
       north,
       1,
       1,
       false,
       four,
       1,
       {{"37.00000000", "55.00000000"},
        {"37.00000000", "55.00001412"},
        {"36.99996977", "55.00000000"},
        {"36.99996977", "55.00001412"}}},
      {"southern latitude, next row due east",
       east,
       -1,
       1,
       false,
       four,
       1,
       {{"37.00000000", "-55.00000000"},
        {"36.99996977", "-55.00000000"},
        {"37.00000000", "-54.99998588"},
        {"36.99996977", "-54.99998588"}}},
      {"southern latitude, next row due north: the heading turns",
       north,
       -1,
       1,
       false,
       four,
       1,
       {{"37.00000000", "-55.00000000"},
        {"37.00000000", "-54.99998588"},
        {"37.00003023", "-55.00000000"},
        {"37.00003023", "-54.99998588"}}},
      {"western longitude, next row due north: the heading stays",
       north,
       1,
       -1,
       false,
       four,
       1,
       {{"-37.00000000", "55.00000000"},
        {"-37.00000000", "55.00001412"},
        {"-36.99996977", "55.00000000"},
        {"-36.99996977", "55.00001412"}}},
      {"equal positions: heading 0",
       {{"55.00000000", "37.00000000"}, {"55.0", "37.0"}},
       1,
       1,
       false,
       {{1, 0}},
       1,
       {{"37.00000000", "54.99998588"}}},
      {"one data row: heading 0",
       {{"55.00000000", "37.00000000"}},
       1,
       1,
       false,
       {{1, 0}, {0, 1}},
       1,
       {{"37.00000000", "54.99998588"}, {"36.99996977", "55.00000000"}}},
      {"heading per row; the last row keeps the one before",
       corner,
       1,
       1,
       false,
       {{0, 0}, {0, 0}, {1, 0}},
       3,
       {{"37.00000000", "55.00000000"},
        {"37.00000000", "55.00000000"},
        {"37.00000000", "54.99998588"},
        {"37.00001000", "55.00000000"},
        {"37.00001000", "55.00000000"},
        {"36.99997977", "55.00000000"},
        {"37.00001000", "55.00001000"},
        {"37.00001000", "55.00001000"},
        {"36.99997977", "55.00001000"}}},
      {"average heading: first to last row",
       corner,
       1,
       1,
       true,
       {{0, 0}, {0, 0}, {1, 0}},
       3,
       {{"37.00000000", "55.00000000"},
        {"37.00000000", "55.00000000"},
        {"36.99997863", "54.99999001"},
        {"37.00001000", "55.00000000"},
        {"37.00001000", "55.00000000"},
        {"36.99998863", "54.99999001"},
        {"37.00001000", "55.00001000"},
        {"37.00001000", "55.00001000"},
        {"36.99998863", "55.00000001"}}},
  };
  for (const GpsCase& c : cases) {
    for (ConverterVariant v : {k3C, kGrad}) {
      SCOPED_TRACE(::testing::Message() << c.label << (v == k3C ? ", 3c" : ", gradiometer"));
      // The captions and the header signs are set together so that the hemisphere is the same in
      // both places.
      const char* latCaption = c.latSign < 0 ? "Latitude,S" : "Latitude,N";
      const char* lonCaption = c.lonSign < 0 ? "Longitude,W" : "Longitude,E";
      SurveyTable t = GpsTable(v, c.latLon, static_cast<int>(c.offsets.size()), c.rowsWithReadings,
                               latCaption, lonCaption);
      LogHeader h;
      h.LatitudeSign = static_cast<std::int8_t>(c.latSign);
      h.LongitudeSign = static_cast<std::int8_t>(c.lonSign);
      for (std::size_t k = 0; k < c.offsets.size(); ++k)
        h.Offsets[k] = {c.offsets[k].first, c.offsets[k].second};
      PointTableSet gps(v, ArrangeMode::Gps);
      // The second option, level subtraction, is off, so the readings must come out exactly as
      // Reading wrote them.
      EXPECT_TRUE(ArrangeToGps(t, h, v, ArrangeOptions{c.averageHeading, false}, gps).Completed());
      ASSERT_EQ(gps.RowCount(), c.expected.size() + 1);
      for (int table = 0; table < gps.TableCount(); ++table) {
        // The output puts longitude first as X, while the input has latitude in column 0, so the
        // captions change places too.
        EXPECT_EQ(gps.CellText(table, 0, 0), lonCaption);
        EXPECT_EQ(gps.CellText(table, 1, 0), latCaption);
        EXPECT_EQ(gps.CellText(table, 2, 0), QuantityCaption(v, table));
      }
      const int sensors = static_cast<int>(c.offsets.size());
      for (std::size_t i = 0; i < c.expected.size(); ++i) {
        // Undoes the row-then-sensor order: with three sensors, i = 5 gives row 5 / 3 + 3 = 4 and
        // sensor 2.
        const int row = static_cast<int>(i) / sensors + 3;
        const int sensor = static_cast<int>(i) % sensors;
        for (int table = 0; table < gps.TableCount(); ++table) {
          EXPECT_EQ(gps.CellText(table, 0, i + 1), c.expected[i].first) << "row " << i + 1;
          EXPECT_EQ(gps.CellText(table, 1, i + 1), c.expected[i].second) << "row " << i + 1;
          EXPECT_EQ(gps.CellText(table, 2, i + 1), Reading(row, sensor, table));
        }
      }
    }
  }
}

// `placed` counts the whole run, while the sensor list covers row 3 alone, because that is where a
// skipped sensor differs from a stop.
struct StopCase {
  const char* label;
  std::vector<std::pair<int, std::pair<int, std::string>>> edits;  // (row, (column, text))
  std::vector<std::string> latitudes;
  bool completes;
  std::vector<int> placedSensorsOfRow3;
  std::size_t placed;
};

TEST(ArrangeToGps, SkipsIncompleteReadingsAndStopsOnFailures) {
  // Two rows of four sensors would give 8 placements. An empty cell costs one and the run goes on,
  // leaving 7. Unreadable text ends the run at that sensor: sensor 2 of row 3 leaves 2, and sensor
  // 1 of row 4 leaves 4 + 1 = 5. Latitude 120 in row 4 still lets row 3 through, but a latitude
  // with a comma in row 4 prevents even row 3 from being placed.
  const StopCase cases[] = {
      {"an empty reading cell leaves the sensor out",
       {{3, {ReadingColumn(k3C, 1, 2), ""}}},
       {"55.00000000", "55.00001000"},
       true,
       {0, 2, 3},
       7},
      {"a non-integer reading stops the placement there",
       {{3, {ReadingColumn(k3C, 2, 1), "1.5"}}},
       {"55.00000000", "55.00001000"},
       false,
       {0, 1},
       2},
      {"a reading with a blank after it stops it too",
       {{4, {ReadingColumn(k3C, 1, 0), "12 "}}},
       {"55.00000000", "55.00001000"},
       false,
       {0, 1, 2, 3},
       5},
      {"arccosine out of range stops at the row",
       {},
       {"55.00000000", "120.00000000"},
       false,
       {0, 1, 2, 3},
       4},
      {"an unreadable latitude stops before any placement",
       {},
       {"55.00000000", "55,00001000"},
       false,
       {},
       0},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.label);
    SurveyTable t =
        GpsTable(k3C, {{c.latitudes[0], "37.00000000"}, {c.latitudes[1], "37.00001000"}}, 4, 2);
    // The edits overwrite a table that is already complete, so each case differs from a full run
    // in that one cell.
    for (const auto& [row, cell] : c.edits) t.SetCell(cell.first, row, cell.second);
    LogHeader h;
    h.Offsets[1] = {0, 1};
    h.Offsets[2] = {1, 0};
    h.Offsets[3] = {1, 1};
    PointTableSet gps(k3C, ArrangeMode::Gps);
    const ArrangeOutcome outcome = ArrangeToGps(t, h, k3C, ArrangeOptions{}, gps);
    EXPECT_EQ(outcome.Completed(), c.completes);
    EXPECT_EQ(outcome.placed, c.placed);
    // The consumer's own count is compared as well as the returned one, and a mismatch ends the
    // test before the loop reads rows that are not there.
    ASSERT_EQ(gps.PlacedCount(), c.placed);
    EXPECT_EQ(gps.RowCount(), c.placed + 1);
    for (std::size_t i = 0; i < c.placedSensorsOfRow3.size(); ++i)
      for (int table = 0; table < 3; ++table)
        EXPECT_EQ(gps.CellText(table, 2, i + 1), Reading(3, c.placedSensorsOfRow3[i], table));
    EXPECT_EQ(gps.CellText(0, 0, c.placed + 1), "");  // nothing past the cut
    EXPECT_EQ(gps.CellText(0, 0, 0), "Longitude,E");
  }
}

// ---------------------------------------------------------------------------------------
// Encoder arrangement

LogHeader WorkedHeader(std::int32_t profile, DirectionMode mode) {
  // With P the profile number and d = count * 2.5 / 1000 metres, the straight form gives X = P *
  // 3.3 + the sensor's first offset and Y = d + (0.8 - its second offset). The mirrored form gives
  // X = (P + 1) * 3.3 - the first offset and Y = d - (0.8 - the second offset). Sensor 11 supplies
  // both the 3.3 and the 0.8, so its own Y is plain d in either form.
  LogHeader h;
  h.ProfileNumber = profile;
  h.EncoderScale = 2.5;
  h.Direction = mode;
  h.Offsets[0] = {0.0, 1.2};   // header cells 0 and 120
  h.Offsets[11] = {3.3, 0.8};  // header cells 330 and 80
  return h;
}

// Data rows with the given encoder counts; sensors 0 and 11 complete, the others empty.
SurveyTable EncTable(ConverterVariant v, const std::vector<std::string>& counts,
                     const std::string& reading = "") {
  // An empty `reading` selects the traceable values of Reading; any other text goes unchanged into
  // each filled cell, for tests of how readings are parsed.
  SurveyTable t(CellsPerLine(v));
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const int r = static_cast<int>(i) + 3;
    t.SetCell(0, r, "55.5");
    t.SetCell(1, r, "37.5");
    t.SetCell(2, r, counts[i]);
    for (int k : {0, 11})
      for (int c = 0; c < ComponentCount(v); ++c)
        t.SetCell(ReadingColumn(v, k, c), r, reading.empty() ? Reading(r, k, c) : reading);
  }
  t.SetRowCount(static_cast<int>(counts.size()) + 3);
  return t;
}

// Count 1000 is d = 2.5. For P 3 in one direction sensor 0 lands at X = 9.9, Y = 2.5 + (0.8 - 1.2)
// = 2.1. Mirrored, it lands at X = 4 * 3.3 = 13.2, Y = 2.5 + 0.4 = 2.9, and sensor 11 at 13.2 -
// 3.3 = 9.9. P -1 must count as odd although its remainder by 2 is negative in C++; its P + 1 is
// 0, which puts sensor 0 at X = 0.
TEST(ArrangeToEnc, WorkedTable) {
  const struct {
    const char* label;
    std::int32_t profile;
    DirectionMode mode;
    XY sensor0, sensor11;
  } cases[] = {
      {"one direction, P 3", 3, DirectionMode::OneDir, {"9.9", "2.1"}, {"13.2", "2.5"}},
      {"reversive, P 3 (odd: mirrored)",
       3,
       DirectionMode::Reversive,
       {"13.2", "2.9"},
       {"9.9", "2.5"}},
      {"reversive, P 2 (even: straight)",
       2,
       DirectionMode::Reversive,
       {"6.6", "2.1"},
       {"9.9", "2.5"}},
      {"reversive, P -1 (odd: mirrored)",
       -1,
       DirectionMode::Reversive,
       {"0", "2.9"},
       {"-3.3", "2.5"}},
      {"reversive, P 0 (straight)", 0, DirectionMode::Reversive, {"0", "2.1"}, {"3.3", "2.5"}},
      {"one direction, P -1", -1, DirectionMode::OneDir, {"-3.3", "2.1"}, {"0", "2.5"}},
  };
  for (const auto& c : cases) {
    for (ConverterVariant v : {k3C, kGrad}) {
      SCOPED_TRACE(::testing::Message() << c.label << (v == k3C ? ", 3c" : ", gradiometer"));
      const SurveyTable t = EncTable(v, {"1000"});
      PointTableSet enc(v, ArrangeMode::Enc);
      EXPECT_TRUE(
          ArrangeToEnc(t, WorkedHeader(c.profile, c.mode), v, ArrangeOptions{}, enc).Completed());
      // One caption row and two placed sensors; the ten sensors with empty cells leave no rows.
      ASSERT_EQ(enc.RowCount(), 3u);
      for (int table = 0; table < enc.TableCount(); ++table) {
        EXPECT_EQ(enc.CellText(table, 0, 0), "X,m");
        EXPECT_EQ(enc.CellText(table, 1, 0), "Y,m");
        EXPECT_EQ(enc.CellText(table, 2, 0), QuantityCaption(v, table));
        EXPECT_EQ(enc.CellText(table, 0, 1), c.sensor0.first);
        EXPECT_EQ(enc.CellText(table, 1, 1), c.sensor0.second);
        EXPECT_EQ(enc.CellText(table, 2, 1), Reading(3, 0, table));
        EXPECT_EQ(enc.CellText(table, 0, 2), c.sensor11.first);
        EXPECT_EQ(enc.CellText(table, 1, 2), c.sensor11.second);
        EXPECT_EQ(enc.CellText(table, 2, 2), Reading(3, 11, table));
      }
    }
  }
}

TEST(ArrangeToEnc, CountsScaleAndReadings) {
  {
    SCOPED_TRACE("encoder scale 0: Y is the offset term");
    LogHeader h = WorkedHeader(3, DirectionMode::OneDir);
    // A zero scale makes d zero whatever the count is, so the counts 1000 and -77 must give the
    // same Y.
    h.EncoderScale = 0;
    PointTableSet enc(k3C, ArrangeMode::Enc);
    EXPECT_TRUE(
        ArrangeToEnc(EncTable(k3C, {"1000", "-77"}), h, k3C, ArrangeOptions{}, enc).Completed());
    ASSERT_EQ(enc.RowCount(), 5u);
    // Odd output rows belong to sensor 0 and even ones to sensor 11, since each data row places
    // these two in turn.
    for (std::size_t row : {1u, 3u}) EXPECT_EQ(enc.CellText(0, 1, row), "-0.4");
    for (std::size_t row : {2u, 4u}) EXPECT_EQ(enc.CellText(0, 1, row), "0");
    h.Direction = DirectionMode::Reversive;
    // The same PointTableSet is filled again, so row 1 must now hold the value of the new run. P 3
    // is odd and therefore mirrored, which turns the offset term from -0.4 into 0.4.
    EXPECT_TRUE(ArrangeToEnc(EncTable(k3C, {"1000"}), h, k3C, ArrangeOptions{}, enc).Completed());
    EXPECT_EQ(enc.CellText(0, 1, 1), "0.4");
  }
  {
    SCOPED_TRACE("counts: negative, signed, with blanks before");
    PointTableSet enc(kGrad, ArrangeMode::Enc);
    // A plus sign and leading blanks are accepted in a count, whereas a trailing blank ends the
    // run, as the failure cases below show.
    EXPECT_TRUE(ArrangeToEnc(EncTable(kGrad, {"-1000", "+400", "  2", "0"}),
                             WorkedHeader(3, DirectionMode::OneDir), kGrad, ArrangeOptions{}, enc)
                    .Completed());
    ASSERT_EQ(enc.RowCount(), 9u);
    // The first value is -1000 * 2.5 / 1000 - 0.4 = -2.9 and the third is 0.005 - 0.4 = -0.395,
    // which also shows that the text keeps three decimals where they are needed.
    const char* y0[] = {"-2.9", "0.6", "-0.395", "-0.4"};  // d + (0.8 - 1.2)
    const char* y11[] = {"-2.5", "1", "0.005", "0"};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(enc.CellText(0, 1, 2 * i + 1), y0[i]) << i;
      EXPECT_EQ(enc.CellText(1, 1, 2 * i + 2), y11[i]) << i;
      EXPECT_EQ(enc.CellText(0, 0, 2 * i + 1), "9.9");
      EXPECT_EQ(enc.CellText(1, 0, 2 * i + 2), "13.2");
    }
  }
  {
    SCOPED_TRACE("readings rewritten as integer text");
    PointTableSet enc(k3C, ArrangeMode::Enc);
    // The reading is parsed and written anew, so its sign, leading zeros and blanks do not
    // survive: +007 becomes 7.
    EXPECT_TRUE(ArrangeToEnc(EncTable(k3C, {"1000"}, "+007"),
                             WorkedHeader(3, DirectionMode::OneDir), k3C, ArrangeOptions{}, enc)
                    .Completed());
    for (int table = 0; table < 3; ++table) EXPECT_EQ(enc.CellText(table, 2, 1), "7");
    EXPECT_TRUE(ArrangeToEnc(EncTable(k3C, {"1000"}, " -0012"),
                             WorkedHeader(3, DirectionMode::OneDir), k3C, ArrangeOptions{}, enc)
                    .Completed());
    EXPECT_EQ(enc.CellText(2, 2, 2), "-12");
  }
}

TEST(ArrangeToEnc, EveryCompleteReadingOfAFullLog) {
  // Coordinates are left empty, since the encoder arrangement must complete without them. Each
  // reading cell holds its own column number, so an output value names the cell it was read from.
  SurveyTable t(39);
  for (int r = 3; r < 8; ++r) {
    t.SetCell(2, r, std::to_string(r));
    for (int col = 3; col < 39; ++col) t.SetCell(col, r, std::to_string(col));
  }
  t.SetCell(ReadingColumn(k3C, 5, 1), 4, "");  // the Hy cell of sensor 5 in row 4
  t.SetRowCount(8);
  PointTableSet enc(k3C, ArrangeMode::Enc);
  EXPECT_TRUE(ArrangeToEnc(t, WorkedHeader(1, DirectionMode::OneDir), k3C, ArrangeOptions{}, enc)
                  .Completed());
  // Five data rows of 12 sensors make 60, less the one sensor whose second component is empty: a
  // single missing component drops the whole reading from each of the tables.
  EXPECT_EQ(enc.PlacedCount(), 12u * 5 - 1);
  // row 4's readings: sensors 0..4, then 6.. (row 17 is sensor 6 of row 4)
  EXPECT_EQ(enc.CellText(0, 2, 12 + 5), FormatInteger(ReadingColumn(k3C, 4, 0)));
  // Output rows 1 to 12 come from table row 3 and rows 13 to 17 from sensors 0 to 4 of row 4, so
  // row 18 goes straight on to sensor 6.
  EXPECT_EQ(enc.CellText(0, 2, 12 + 6), FormatInteger(ReadingColumn(k3C, 6, 0)));
}

// A failure keeps what was placed before it and reports itself only through the outcome. Where the
// second count is bad, the two sensors of row 3 remain; where the first count, the readings or the
// profile are bad, nothing does. The mirrored form needs P + 1, which does not fit in 32 bits for
// P = 2147483647.
TEST(ArrangeToEnc, FailuresEndThePlacementSilently) {
  const struct {
    const char* label;
    std::vector<std::string> counts;
    std::int32_t profile;
    DirectionMode mode;
    std::string reading;  // "" for the default readings
    std::size_t placed;
  } cases[] = {
      {"an empty count cell stops at the row's first complete reading",
       {"1000", "", "1200"},
       3,
       DirectionMode::OneDir,
       "",
       2},
      {"a count with a blank after it", {"1000", "1100 ", "1200"}, 3, DirectionMode::OneDir, "", 2},
      {"a count beyond 32 bits", {"2147483648", "1"}, 3, DirectionMode::OneDir, "", 0},
      {"a reading that is not an integer", {"1", "2"}, 3, DirectionMode::OneDir, "12.0", 0},
      {"P + 1 overflows in the mirrored form",
       {"1", "2"},
       2147483647,
       DirectionMode::Reversive,
       "",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PointTableSet enc(k3C, ArrangeMode::Enc);
    const ArrangeOutcome outcome =
        ArrangeToEnc(EncTable(k3C, c.counts, c.reading), WorkedHeader(c.profile, c.mode), k3C,
                     ArrangeOptions{}, enc);
    EXPECT_FALSE(outcome.Completed());
    EXPECT_EQ(outcome.placed, c.placed);
    EXPECT_EQ(enc.PlacedCount(), c.placed);
    EXPECT_EQ(enc.RowCount(), c.placed + 1);
    // The caption row is there even when no reading was placed.
    EXPECT_EQ(enc.CellText(2, 2, 0), "Hz,nT");
  }
  {
    SCOPED_TRACE("the largest odd P is placed straight in a one-direction log");
    PointTableSet enc(k3C, ArrangeMode::Enc);
    // The straight form never computes P + 1, so the same profile number that fails when mirrored
    // goes through here.
    EXPECT_TRUE(ArrangeToEnc(EncTable(k3C, {"1"}), WorkedHeader(2147483647, DirectionMode::OneDir),
                             k3C, ArrangeOptions{}, enc)
                    .Completed());
    EXPECT_EQ(enc.PlacedCount(), 2u);
  }
  {
    SCOPED_TRACE("reading minus level overflows");
    SurveyTable t(27);
    // The level is (-2147483648 + 2147483647 + 2147483647) / 3 = 2147483646 / 3 = 715827882.
    // Taking it from the first reading gives -2863311530, which is below the 32-bit range, so the
    // run ends before anything is placed.
    const char* h0[] = {"-2147483648", "2147483647", "2147483647"};  // level 715827882
    for (int i = 0; i < 3; ++i) {
      t.SetCell(2, i + 3, "1");
      t.SetCell(ReadingColumn(kGrad, 0, 0), i + 3, h0[i]);
      // The second component has to be readable too, or the sensor would be skipped as incomplete
      // and the subtraction never tried.
      t.SetCell(ReadingColumn(kGrad, 0, 1), i + 3, "1");
    }
    t.SetRowCount(6);
    PointTableSet enc(kGrad, ArrangeMode::Enc);
    EXPECT_FALSE(ArrangeToEnc(t, WorkedHeader(3, DirectionMode::OneDir), kGrad,
                              ArrangeOptions{false, true}, enc)
                     .Completed());
    EXPECT_EQ(enc.PlacedCount(), 0u);
    // The same table completes with levels off, which shows that the subtraction caused the stop
    // and not the extreme readings themselves.
    EXPECT_TRUE(ArrangeToEnc(t, WorkedHeader(3, DirectionMode::OneDir), kGrad,
                             ArrangeOptions{false, false}, enc)
                    .Completed());
    EXPECT_EQ(enc.PlacedCount(), 3u);
  }
}

// ---------------------------------------------------------------------------------------
// Signal levels

TEST(ComputeSignalLevels, RoundedAndTruncatedMeans) {
  // The divisor D is the number of data rows, not of readable cells: 10 + 11 + 12 over four rows
  // is 33 / 4 = 8.25, giving 8. The rounded form sends a half to the even neighbour, so 3.5
  // becomes 4 and 2.5 becomes 2, while the truncated form drops the fraction toward zero, so -3.5
  // becomes -3. Text that does not parse adds nothing but its row still counts, as in 21 / 4.
  const struct {
    std::vector<std::string> readings;  // sensor 0, first component, one per data row
    std::int32_t rounded, truncated;
  } cases[] = {
      {{"3", "4"}, 4, 3},                   // 7 / 2
      {{"-3", "-4"}, -4, -3},               // -7 / 2
      {{"2", "3"}, 2, 2},                   // 5 / 2: the even neighbour
      {{"1", "2"}, 2, 1},                   // 3 / 2
      {{"10", "11", "", "12"}, 8, 8},       // 33 / 4: the empty cell counts in D
      {{"-10", "-11", "", "-12"}, -8, -8},  // -33 / 4
      {{"-2", "-3"}, -2, -2},               // -5 / 2
      {{"x", "7", "+7", " 7"}, 5, 5},       // 21 / 4
      {{"30000", "20000", "5"}, 16668, 16668},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "readings " << ::testing::PrintToString(c.readings));
    SurveyTable t(27);
    for (std::size_t i = 0; i < c.readings.size(); ++i) {
      const int r = static_cast<int>(i) + 3;
      t.SetCell(ReadingColumn(kGrad, 0, 0), r, c.readings[i]);
      t.SetCell(ReadingColumn(kGrad, 0, 1), r, "1");
    }
    t.SetRowCount(static_cast<int>(c.readings.size()) + 3);
    const SignalLevels rounded = ComputeSignalLevels(t, kGrad, true, LevelForm::Rounded);
    const SignalLevels truncated = ComputeSignalLevels(t, kGrad, true, LevelForm::Truncated);
    EXPECT_EQ(rounded[0][0], c.rounded);
    EXPECT_EQ(truncated[0][0], c.truncated);
    // With levelling off the result is zeros, so an arrangement can subtract levels without asking
    // whether the option is set.
    const SignalLevels off = ComputeSignalLevels(t, kGrad, false, LevelForm::Rounded);
    EXPECT_EQ(off[0][0], 0);
    EXPECT_EQ(off[0][1], 0);
    EXPECT_EQ(rounded[1][0], 0);  // a sensor with no readable cell
  }
}

TEST(ComputeSignalLevels, RowAdditionsStopAtTheFirstUnreadableCell) {
  SurveyTable t(39);
  // Within a row the components of a sensor are added in order until one cannot be read, so later
  // ones are lost even if they are good. The sums are 10 + 20 = 30, 30 and 40. Adding each
  // readable cell instead would give the second component 50 + 30 = 80 and a level near 27.
  const std::array<std::array<const char*, 3>, 3> sensor0{{
      {"", "50", "60"},   // nothing added
      {"10", "x", "70"},  // Hx only
      {"20", "30", "40"},
  }};
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) t.SetCell(ReadingColumn(k3C, 0, c), i + 3, sensor0[i][c]);
  t.SetRowCount(6);
  // None of these means lies on a half or above it, so both forms must agree and only the choice
  // of added cells is tested.
  for (LevelForm form : {LevelForm::Rounded, LevelForm::Truncated}) {
    const SignalLevels levels = ComputeSignalLevels(t, k3C, true, form);
    EXPECT_EQ(levels[0][0], 10);  // 30 / 3
    EXPECT_EQ(levels[0][1], 10);  // 30 / 3
    EXPECT_EQ(levels[0][2], 13);  // 40 / 3 in both forms
  }
}

TEST(ComputeSignalLevels, ArrangementsSubtractTheirForm) {
  // readings 1 and 2 of one sensor in two data rows: GPS level 2, encoder level 1
  SurveyTable t(27);
  // The latitudes differ, so the two rows do not form a repeated fix, which the GPS arrangement
  // would densify.
  const char* lat[] = {"55.00000000", "55.00001000"};
  for (int i = 0; i < 2; ++i) {
    const int r = i + 3;
    t.SetCell(0, r, lat[i]);
    t.SetCell(1, r, "37.00000000");
    t.SetCell(2, r, "100");
    // The mean 3 / 2 = 1.5 is chosen because the forms part there: rounded to 2 for GPS, truncated
    // to 1 for the encoder.
    t.SetCell(ReadingColumn(kGrad, 0, 0), r, std::to_string(i + 1));
    t.SetCell(ReadingColumn(kGrad, 0, 1), r, std::to_string(-7 * (i + 1)));  // -7, -14
  }
  t.SetRowCount(5);
  // The header keeps its defaults, since only the reading column of the output is compared.
  LogHeader h;
  PointTableSet gps(kGrad, ArrangeMode::Gps), enc(kGrad, ArrangeMode::Enc);
  ASSERT_TRUE(ArrangeToGps(t, h, kGrad, ArrangeOptions{false, true}, gps).Completed());
  ASSERT_TRUE(ArrangeToEnc(t, h, kGrad, ArrangeOptions{false, true}, enc).Completed());
  ASSERT_EQ(gps.RowCount(), 3u);
  ASSERT_EQ(enc.RowCount(), 3u);
  // GPS gives 1 - 2 = -1 and 2 - 2 = 0, while the encoder gives 1 - 1 = 0 and 2 - 1 = 1. Swapping
  // the forms between the arrangements would fail here.
  EXPECT_EQ(gps.CellText(0, 2, 1), "-1");
  EXPECT_EQ(gps.CellText(0, 2, 2), "0");
  EXPECT_EQ(enc.CellText(0, 2, 1), "0");
  EXPECT_EQ(enc.CellText(0, 2, 2), "1");
  // -21 / 2: GPS -10 (the even neighbour of -10.5), encoder -10 (truncated)
  EXPECT_EQ(gps.CellText(1, 2, 1), "3");
  // The second component cannot tell the forms apart: with level -10 in both, -7 + 10 = 3 and -14
  // + 10 = -4. It checks that a negative level is subtracted with the right sign.
  EXPECT_EQ(gps.CellText(1, 2, 2), "-4");
  EXPECT_EQ(enc.CellText(1, 2, 1), "3");
  EXPECT_EQ(enc.CellText(1, 2, 2), "-4");
}

}  // namespace
}  // namespace zelvane
