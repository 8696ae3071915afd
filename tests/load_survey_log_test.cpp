// Loading a survey log: lines and cells, outcomes, coordinate conversion, samples without a
// fix, the header's run values and the repair of missing readings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "LogText.h"
#include "TestFiles.h"
#include "survey/LoadSurveyLog.h"
#include "survey/NumberParsing.h"
#include "survey/PathNames.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Builds survey logs as text, loads them and compares the resulting table cell by cell. The tests
// climb from ReadLogLines, which cuts text into cells, through ReadLogHeader to LoadSurveyBytes,
// which also converts coordinates and fills gaps, and end with LoadSurveyLog, which adds the file.
// Two rules shape the row numbers: the fourth line is dropped, so the first sample is row 3, and
// the last stored row is not counted. That is why the sample lists carry one line more than the
// rows they expect.
constexpr ConverterVariant k3C = ConverterVariant::ThreeComponent;
// The widths follow from the variant: three leading columns, then the readings of 12 sensors. That
// makes 3 + 12 * 3 = 39 columns for three components and 3 + 12 * 2 = 27 for the gradiometer.
constexpr ConverterVariant kGrad = ConverterVariant::Gradiometer;

// Copies the cells into strings, empty ones included, so that whole rows of different tables can
// be compared.
std::vector<std::string> Row(const SurveyTable& t, int row) {
  std::vector<std::string> cells;
  for (int c = 0; c < t.ColumnCount(); ++c) cells.emplace_back(t.Cell(c, row));
  return cells;
}

// Each field carries its own index, so a cell that lands in the wrong column shows at once.
// Fields(0, 45) has 46 fields and 45 separators.
std::string Fields(int from, int to) {  // "f<from>;...;f<to>"
  std::string s;
  for (int i = from; i <= to; ++i) s += (i == from ? "f" : ";f") + std::to_string(i);
  return s;
}

// ---------------------------------------------------------------------------------------
// Lines and cells

TEST(ReadLogLines, CutsAtMostCellsPerLineCells) {
  // The lines lie on both sides of the limit: exactly full, full with a closing separator, and too
  // long. Of 46 fields the three-component table keeps 39, of 40 the gradiometer keeps 27.
  const struct {
    const char* label;
    ConverterVariant variant;
    std::string line;
    int lastColumn;  // expected text "f<lastColumn>" in the last column
  } cases[] = {
      {"3c, 45 separators", k3C, Fields(0, 45), 38},
      {"3c, 39 fields and ';'", k3C, Fields(0, 38) + ";", 38},
      {"3c, 39 fields", k3C, Fields(0, 38), 38},
      {"gradiometer, 27 fields and ';'", kGrad, Fields(0, 26) + ";", 26},
      {"gradiometer, 27 fields", kGrad, Fields(0, 26), 26},
      {"gradiometer, 40 fields", kGrad, Fields(0, 39), 26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SurveyTable t(CellsPerLine(c.variant));
    // The short line in front puts the line under test at row 1.
    ReadLogLines(t, "h\n" + c.line + "\n");
    ASSERT_EQ(t.StoredRows(), 2);
    for (int col = 0; col < CellsPerLine(c.variant); ++col)
      EXPECT_EQ(t.Cell(col, 1), "f" + std::to_string(col)) << "column " << col;
    // A column past the last reads as empty. The surplus text is dropped and not joined to the
    // last cell, which holds "f38" and not "f38;f39".
    EXPECT_EQ(t.Cell(CellsPerLine(c.variant), 1), "");
    EXPECT_EQ(t.Cell(c.lastColumn, 1), "f" + std::to_string(c.lastColumn));
  }
}

TEST(ReadLogLines, CellsKeepTheirTextAsWritten) {
  SurveyTable t(27);
  ReadLogLines(t, "\xEF\xBB\xBFhead\n5530.1234 ; +12;;x\n\nline 4\nlast;");
  EXPECT_EQ(t.Cell(0, 0), "\xEF\xBB\xBFhead");  // a byte-order mark stays in the first cell
  EXPECT_EQ(t.Cell(0, 1), "5530.1234 ");
  EXPECT_EQ(t.Cell(1, 1), " +12");
  EXPECT_EQ(t.Cell(2, 1), "");
  EXPECT_EQ(t.Cell(3, 1), "x");
  EXPECT_EQ(Row(t, 2), std::vector<std::string>(27, ""));  // an empty line: one empty cell
  EXPECT_EQ(t.Cell(0, 3), "last");
  EXPECT_EQ(t.Cell(1, 3), "");
}

TEST(ReadLogLines, LineEndsAndControlBytes) {
  const std::string lf = "a;b\nc;d\ne;f\nskipped\ng;h\ni;j";
  const struct {
    const char* label;
    // Variants that must give the same table as the plain text: a final line end adds no row, a CR
    // vanishes even inside a cell, and everything from Ctrl-Z on is ignored, whether it starts a
    // line or stands within one.
    std::string bytes;
  } same[] = {
      {"LF", lf},
      {"LF and a final LF", lf + "\n"},
      {"CR LF", "a;b\r\nc;d\r\ne;f\r\nskipped\r\ng;h\r\ni;j\r\n"},
      {"stray CRs", "a;\rb\r\nc;d\r\r\ne;f\nskipped\ng\r;h\ni;j\r"},
      {"Ctrl-Z ends the file", lf + "\n\x1A"
                                    "k;l\nm;n\n"},
      {"Ctrl-Z inside the last line", lf + "\x1A;x\nk;l"},
  };
  SurveyTable expected(27);
  ReadLogLines(expected, lf);
  // Six lines less the dropped fourth leave five stored rows, of which the last is not counted.
  ASSERT_EQ(expected.StoredRows(), 5);
  ASSERT_EQ(expected.RowCount(), 4);
  EXPECT_EQ(expected.Cell(0, 3), "g");  // line 4 dropped
  for (const auto& c : same) {
    SCOPED_TRACE(c.label);
    SurveyTable t(27);
    ReadLogLines(t, c.bytes);
    ASSERT_EQ(t.StoredRows(), expected.StoredRows());
    EXPECT_EQ(t.RowCount(), expected.RowCount());
    for (int r = 0; r < expected.StoredRows(); ++r) EXPECT_EQ(Row(t, r), Row(expected, r)) << r;
  }
}

TEST(ReadLogLines, RowCountLeavesTheLastStoredLineOut) {
  // 100 lines: rows 0..98 stored, 98 counted, the 100th line at row 98
  std::string hundred;
  for (int line = 1; line <= 100; ++line) hundred += "line" + std::to_string(line) + "\n";
  SurveyTable t(39);
  ReadLogLines(t, hundred);
  EXPECT_EQ(t.RowCount(), 98);
  EXPECT_EQ(t.StoredRows(), 99);
  EXPECT_EQ(t.Cell(0, 3), "line5");
  EXPECT_EQ(t.Cell(0, 97), "line99");
  EXPECT_EQ(t.Cell(0, 98), "line100");

  // an empty line at the end is the uncounted last row: every sample line counts
  SurveyTable e(39);
  // Seven lines give six stored rows. The empty one at row 5 is the uncounted one, so both
  // samples, rows 3 and 4, are within the count.
  ReadLogLines(e, "h\nr\nc\nu\ns1\ns2\n\n");
  EXPECT_EQ(e.RowCount(), 5);
  EXPECT_EQ(e.Cell(0, 4), "s2");
  EXPECT_EQ(e.Cell(0, 5), "");

  SurveyTable none(39);
  ReadLogLines(none, "");
  // The count does not fall below 1, even when there are no lines at all.
  EXPECT_EQ(none.RowCount(), 1);
}

// ---------------------------------------------------------------------------------------
// Outcomes

std::string SampleLine(int i) {
  // The latitude differs from sample to sample, starting at 5530.1000 for i = 0, so a row can be
  // told by its text. It keeps four decimals up to i = 8999.
  return DataLine(k3C, "5530." + std::to_string(1000 + i), "3710.5678", std::to_string(i), "5");
}

std::string FirstLines(int lines) {
  std::vector<std::string> all{"Survey log", RunValuesLine("1", "2.5", "0"), CaptionLine(k3C),
                               "units"};
  // With fewer than four lines asked for, no sample is added and the loop below cuts the headings
  // short. For 6 lines, samples 0 and 1 follow the four headings.
  for (int i = 0; all.size() < static_cast<std::size_t>(lines); ++i) all.push_back(SampleLine(i));
  std::string text;
  for (int i = 0; i < lines; ++i) text += all[static_cast<std::size_t>(i)] + "\r\n";
  return text;
}

TEST(LoadSurveyBytes, OutcomeByNumberOfLines) {
  // Up to four lines there are headings alone: Empty. With five, the single sample is the
  // uncounted last row, so no data row remains: Failed. Six is the smallest log that loads, with
  // one counted sample at row 3.
  const struct {
    int lines;
    LoadOutcome outcome;
    int rowCount;
  } cases[] = {
      {0, LoadOutcome::Empty, 1},  {1, LoadOutcome::Empty, 1},  {2, LoadOutcome::Empty, 1},
      {3, LoadOutcome::Empty, 2},  {4, LoadOutcome::Empty, 2},  {5, LoadOutcome::Failed, 3},
      {6, LoadOutcome::Loaded, 4}, {7, LoadOutcome::Loaded, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lines << " lines");
    SurveyTable t(39);
    LogHeader h;
    EXPECT_EQ(LoadSurveyBytes(FirstLines(c.lines), k3C, t, h), c.outcome);
    EXPECT_EQ(t.RowCount(), c.rowCount);
  }
  // Compared as exact texts, so any change of wording has to be made here as well.
  EXPECT_EQ(LoadMessage(LoadOutcome::Empty), "Пустой файл!");
  EXPECT_EQ(LoadMessage(LoadOutcome::Failed), "Неправильный формат файла!");
  EXPECT_EQ(LoadMessage(LoadOutcome::Loaded), "");
}

TEST(LoadSurveyBytes, SixLinesGiveOneCountedDataRow) {
  SurveyTable t(39);
  LogHeader h;
  ASSERT_EQ(LoadSurveyBytes(FirstLines(6), k3C, t, h), LoadOutcome::Loaded);
  EXPECT_EQ(t.RowCount(), 4);
  // The degrees are the digits before the last two of the whole part, and the minutes are divided
  // by 60: 55 + 30.1000 / 60 = 55.50166667.
  EXPECT_EQ(t.Cell(0, 3), "55.50166667");  // 5530.1000 converted
  EXPECT_EQ(t.Cell(0, 4), "5530.1001");    // the last sample lies outside, as read
}

TEST(LoadSurveyBytes, MalformedCellsFail) {
  // One fault per case, either in the run values or in the sample, with the rest well formed. In
  // "degrees beyond 32 bits" the degrees are 214748364800 / 100 = 2147483648, one more than a
  // signed 32-bit number holds.
  const struct {
    const char* label;
    std::string runValues;
    std::string sample;
  } cases[] = {
      {"decimal comma in a coordinate", RunValuesLine("1", "2.5", "0"),
       DataLine(k3C, "5530,1234", "3710.5678", "1", "5")},
      {"empty data line among the counted rows", RunValuesLine("1", "2.5", "0"), ""},
      {"degrees beyond 32 bits", RunValuesLine("1", "2.5", "0"),
       DataLine(k3C, "214748364800", "3710.5678", "1", "5")},
      {"fractional offset", RunValuesLine("1", "2.5", "0", {"12.5"}),
       DataLine(k3C, "5530.1234", "3710.5678", "1", "5")},
      {"decimal comma in the scale", RunValuesLine("1", "2,5", "0"),
       DataLine(k3C, "5530.1234", "3710.5678", "1", "5")},
      {"missing header cell", "1;2.5;0;0;0", DataLine(k3C, "5530.1234", "3710.5678", "1", "5")},
      {"profile with a fraction", RunValuesLine("1.0", "2.5", "0"),
       DataLine(k3C, "5530.1234", "3710.5678", "1", "5")},
      {"direction with a trailing blank", RunValuesLine("1", "2.5", "1 "),
       DataLine(k3C, "5530.1234", "3710.5678", "1", "5")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SurveyTable t(39);
    LogHeader h;
    // A good line closes the log because the last one is not counted; the faulty sample stands
    // before it, within the rows that are converted.
    const std::string last = DataLine(k3C, "5530.1234", "3710.5678", "9", "5");
    EXPECT_EQ(LoadSurveyBytes(LogText(k3C, c.runValues, {c.sample, c.sample, last}), k3C, t, h),
              LoadOutcome::Failed);
  }
  // the largest degrees that fit load
  SurveyTable t(39);
  LogHeader h;
  // The degrees here are -2147483648, the lowest 32-bit value, with 99 minutes left over.
  EXPECT_EQ(LoadSurveyBytes(LogText(k3C, RunValuesLine("1", "2.5", "0"),
                                    {DataLine(k3C, "-214748364899", "3710.5678", "1", "5"),
                                     DataLine(k3C, "5530.1234", "3710.5678", "9", "5")}),
                            k3C, t, h),
            LoadOutcome::Loaded);
}

// ---------------------------------------------------------------------------------------
// Coordinates and samples without a fix

struct FixCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> rows;      // lat, lon of every data line
  // One entry fewer than rows, as the last data line is not counted.
  std::vector<std::pair<std::string, std::string>> expected;  // texts of the counted rows
};

TEST(FillMissingFixes, GapsTakeTheTextsOfANeighbouringFix) {
  // Worked out as 55 + 30.1234 / 60 = 55.50205667 and 37 + 10.5678 / 60 = 37.17613, written with
  // eight decimals.
  const std::string a1 = "55.50205667", b1 = "37.17613000";  // 5530.1234; 3710.5678
  const std::string a2 = "55.50372333", b2 = "37.17779667";  // 5530.2234; 3710.6678
  // Zero is judged by value here, so "0.0000" is a missing coordinate too. The leading gap ends at
  // the first row where both coordinates are nonzero, and its rows take that fix. Below it a row
  // is a gap only when both are zero, so "0" with a longitude is converted to "0.00000000" and
  // copied onwards. The closing "1", "1" must not show up in the results.
  const FixCase cases[] = {
      {"every row with a fix",
       {{"5530.1234", "3710.5678"}, {"5530.2234", "3710.6678"}, {"1", "1"}},
       {{a1, b1}, {a2, b2}}},
      {"leading gap ended by the first fix",
       {{"0", "0"},
        {"0.0000", "0"},
        {"0", "0.0"},
        {"5530.1234", "3710.5678"},
        {"5530.2234", "3710.6678"},
        {"1", "1"}},
       {{a1, b1}, {a1, b1}, {a1, b1}, {a1, b1}, {a2, b2}}},
      {"later gaps copy the most recent fix",
       {{"5530.1234", "3710.5678"},
        {"0", "0"},
        {"0", "0"},
        {"5530.2234", "3710.6678"},
        {"0", "0"},
        {"1", "1"}},
       {{a1, b1}, {a1, b1}, {a1, b1}, {a2, b2}, {a2, b2}}},
      {"a half fix does not end the leading gap",
       {{"0", "0"}, {"5530.1234", "0"}, {"5530.2234", "3710.6678"}, {"1", "1"}},
       {{a2, b2}, {a2, b2}, {a2, b2}}},
      {"a half fix below the leading gap counts as a fix",
       {{"5530.1234", "3710.5678"}, {"0", "3710.6678"}, {"0", "0"}, {"1", "1"}},
       {{a1, b1}, {"0.00000000", b2}, {"0.00000000", b2}}},
      {"no fix anywhere: the uncounted last line, unconverted",
       {{"0", "0"}, {"0", "0"}, {"0", "3710.5678"}, {"5530.1234", "3710.5678 "}},
       {{"5530.1234", "3710.5678 "}, {"5530.1234", "3710.5678 "}, {"5530.1234", "3710.5678 "}}},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> lines;
    for (const auto& [lat, lon] : c.rows) lines.push_back(DataLine(k3C, lat, lon, "1", "5"));
    SurveyTable t(39);
    LogHeader h;
    ASSERT_EQ(LoadSurveyBytes(LogText(k3C, RunValuesLine("1", "2.5", "0"), lines), k3C, t, h),
              LoadOutcome::Loaded);
    // The headings take rows 0 to 2, so data row i is table row i + 3. Checked first, so that the
    // loop compares rows within the count.
    ASSERT_EQ(t.RowCount(), static_cast<int>(c.expected.size()) + 3);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const int r = static_cast<int>(i) + 3;
      EXPECT_EQ(t.Cell(0, r), c.expected[i].first) << "row " << r;
      EXPECT_EQ(t.Cell(1, r), c.expected[i].second) << "row " << r;
    }
  }
}

TEST(LoadSurveyBytes, HemisphereSignsFromTheCaptionRow) {
  // Only the exact captions "Latitude,S" and "Longitude,W" give -1; a trailing blank, lower case
  // or a missing letter leaves the sign at 1.
  const struct {
    const char* lat;
    const char* lon;
    int latSign, lonSign;
  } cases[] = {
      {"Latitude,N", "Longitude,E", 1, 1},
      {"Latitude,S", "Longitude,W", -1, -1},
      {"Latitude,S ", "longitude,w", 1, 1},  // exact texts only
      {"Latitude", "Longitude,W", 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lat) + " / " + c.lon);
    SurveyTable t(39);
    LogHeader h;
    // 7 is neither sign, so the test fails if the loader leaves a sign as it was instead of
    // setting it to 1.
    h.LatitudeSign = 7;
    h.LongitudeSign = 7;
    const std::string text = LogText(k3C, RunValuesLine("1", "2.5", "0"),
                                     {DataLine(k3C, "5530.1234", "3710.5678", "1", "5"),
                                      DataLine(k3C, "5530.1234", "3710.5678", "2", "5")},
                                     "\n", CaptionLine(k3C, c.lat, c.lon));
    ASSERT_EQ(LoadSurveyBytes(text, k3C, t, h), LoadOutcome::Loaded);
    EXPECT_EQ(h.LatitudeSign, c.latSign);
    EXPECT_EQ(h.LongitudeSign, c.lonSign);
    EXPECT_EQ(t.Cell(0, 3), "55.50205667");  // coordinates stay unsigned
  }
}

// ---------------------------------------------------------------------------------------
// Header run values

TEST(ReadLogHeader, RunValuesAndDirectionCell) {
  // Only the values 0 and 1 are replaced in the cell by their wording; a blank and a plus sign in
  // front of the 1 do no harm. Other whole numbers count as OneDir and keep their text.
  const struct {
    const char* mode;
    DirectionMode direction;
    const char* cellAfter;
  } cases[] = {
      {"0", DirectionMode::OneDir, "One dir"},
      {"1", DirectionMode::Reversive, "Reversive"},
      {" +1", DirectionMode::Reversive, "Reversive"},
      {"2", DirectionMode::OneDir, "2"},
      {"-1", DirectionMode::OneDir, "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("mode '") + c.mode + "'");
    SurveyTable t(39);
    // Two offsets per sensor, x before y, so sensor s has its pair at 2s and 2s + 1; sensor 11
    // ends the list at 22 and 23.
    std::vector<std::string> offsets(24, "0");
    offsets[0] = "-35";    // sensor 0 x
    offsets[1] = "120";    // sensor 0 y
    offsets[22] = "330";   // sensor 11 x
    offsets[23] = "+080";  // sensor 11 y
    // Three run values and 24 offsets fill cells 0 to 26, so "extra" falls into cell 27.
    ReadLogLines(t, "h\n" + RunValuesLine(" -7", " 2.5 ", c.mode, offsets) + ";extra\n");
    LogHeader h;
    // Starts from the opposite direction, so a header that was not written cannot pass by chance.
    h.Direction =
        c.direction == DirectionMode::OneDir ? DirectionMode::Reversive : DirectionMode::OneDir;
    ReadLogHeader(t, h);
    EXPECT_EQ(h.ProfileNumber, -7);
    EXPECT_EQ(h.EncoderScale, 2.5);
    EXPECT_EQ(h.Direction, c.direction);
    EXPECT_EQ(t.Cell(2, 1), c.cellAfter);
    // Offsets are whole hundredths: -35 becomes -0.35. The comparison is exact, which a division
    // by 100 satisfies; multiplying by 0.01 could miss the value by the last bit.
    EXPECT_EQ(h.Offsets[0].x, -0.35);
    EXPECT_EQ(h.Offsets[0].y, 1.2);
    EXPECT_EQ(h.Offsets[11].x, 3.3);
    EXPECT_EQ(h.Offsets[11].y, 0.8);
    EXPECT_EQ(h.Offsets[5].x, 0.0);
    EXPECT_EQ(t.Cell(27, 1), "extra");  // cells past the run values stay text
  }
}

TEST(ReadLogHeader, OffsetWithAFractionThrows) {
  SurveyTable t(39);
  ReadLogLines(t, "h\n" + RunValuesLine("1", "2.5", "0", {"0", "12.5"}) + "\n");
  LogHeader h;
  // Called on its own, the header reader lets the exception out. In LoadSurveyBytes a fractional
  // offset ends as the outcome Failed.
  EXPECT_THROW(ReadLogHeader(t, h), ConversionError);
}

// ---------------------------------------------------------------------------------------
// Missing readings

struct RepairCase {
  const char* label;
  ConverterVariant variant;
  std::vector<std::vector<std::string>> sensor0;   // reading cells of sensor 0, per data line
  std::vector<std::vector<std::string>> expected;  // per counted row after the repair
};

TEST(RepairMissingReadings, CopiesFromTheNeighbouringRow) {
  // A reading is missing when all components of the sensor are the text "0". Such a row copies the
  // next one, and the last counted row copies the previous one. Rows are taken from the top, so of
  // two missing rows the first copies zeros before the second is filled. When the last two counted
  // rows are missing, both stay 0, because the 7, 8, 9 of the uncounted line are never used.
  const RepairCase cases[] = {
      {"forward copy",
       k3C,
       {{"1", "2", "3"}, {"0", "0", "0"}, {"4", "5", "6"}, {"7", "8", "9"}},
       {{"1", "2", "3"}, {"4", "5", "6"}, {"4", "5", "6"}}},
      {"two successive rows: the first keeps 0",
       k3C,
       {{"0", "0", "0"}, {"0", "0", "0"}, {"4", "5", "6"}, {"7", "8", "9"}},
       {{"0", "0", "0"}, {"4", "5", "6"}, {"4", "5", "6"}}},
      {"the last row never reads the uncounted line",
       k3C,
       {{"1", "2", "3"}, {"0", "0", "0"}, {"0", "0", "0"}, {"7", "8", "9"}},
       {{"1", "2", "3"}, {"0", "0", "0"}, {"0", "0", "0"}}},
      {"the last counted row copies the previous one",
       k3C,
       {{"1", "2", "3"}, {"4", "5", "6"}, {"0", "0", "0"}, {"7", "8", "9"}},
       {{"1", "2", "3"}, {"4", "5", "6"}, {"4", "5", "6"}}},
      {"only the exact text 0 is missing",
       k3C,
       {{"0", "0", "17"}, {" 0", "0", "0"}, {"0.0", "0", "0"}, {"0", "0", ""}, {"7", "8", "9"}},
       {{"0", "0", "17"}, {" 0", "0", "0"}, {"0.0", "0", "0"}, {"0", "0", ""}}},
      {"gradiometer pair",
       kGrad,
       {{"0", "0"}, {"11", "12"}, {"0", "0"}, {"13", "14"}},
       {{"11", "12"}, {"11", "12"}, {"11", "12"}}},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.label);
    const int components = ComponentCount(c.variant);
    std::vector<std::string> lines;
    for (const auto& cells : c.sensor0) {
      // The other sensors read "9", so the repair has no cause to touch them, and a copy of too
      // many columns would be noticed where the rows differ.
      std::vector<std::string> readings(static_cast<std::size_t>(kSensorCount * components), "9");
      for (int i = 0; i < components; ++i)
        readings[static_cast<std::size_t>(i)] = cells[static_cast<std::size_t>(i)];
      lines.push_back(DataLineCells("5530.1234", "3710.5678", "1", readings));
    }
    SurveyTable t(CellsPerLine(c.variant));
    LogHeader h;
    ASSERT_EQ(
        LoadSurveyBytes(LogText(c.variant, RunValuesLine("1", "2.5", "0"), lines), c.variant, t, h),
        LoadOutcome::Loaded);
    ASSERT_EQ(t.RowCount(), static_cast<int>(c.expected.size()) + 3);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const int r = static_cast<int>(i) + 3;
      for (int comp = 0; comp < components; ++comp)
        EXPECT_EQ(t.Cell(ReadingColumn(c.variant, 0, comp), r),
                  c.expected[i][static_cast<std::size_t>(comp)])
            << "row " << r << " component " << comp;
      EXPECT_EQ(t.Cell(ReadingColumn(c.variant, 1, 0), r), "9");  // other sensors untouched
    }
  }
}

TEST(RepairMissingReadings, SingleDataRowTakesTheCaptionTexts) {
  // Here the one counted row is also the last one, so it copies the row before it, and that is the
  // caption row. The 36 readings are 12 sensors of three components.
  std::vector<std::string> readings(36, "0");
  // Index 3 is the first component of sensor 1 and lands in column 3 + 3 = 6.
  readings[3] = "5";  // sensor 1 present
  const std::string text = LogText(
      k3C, RunValuesLine("1", "2.5", "0"),
      {DataLineCells("5530.1234", "3710.5678", "1", readings), DataLine(k3C, "1", "1", "2", "8")});
  SurveyTable t(39);
  LogHeader h;
  ASSERT_EQ(LoadSurveyBytes(text, k3C, t, h), LoadOutcome::Loaded);
  ASSERT_EQ(t.RowCount(), 4);
  EXPECT_EQ(t.Cell(3, 3), "Hx1,nT");
  EXPECT_EQ(t.Cell(4, 3), "Hy1,nT");
  EXPECT_EQ(t.Cell(5, 3), "Hz1,nT");
  EXPECT_EQ(t.Cell(6, 3), "5");  // sensor 1: not all three "0"
  EXPECT_EQ(t.Cell(38, 3), "Hz12,nT");
}

// ---------------------------------------------------------------------------------------
// Files

TEST(LoadSurveyLog, SecondShorterLogLeavesNothingOfTheFirst) {
  TempDir dir;
  // Ten samples with cells beyond column 38 fill the table in both directions: 14 lines, 13 stored
  // rows, 12 counted.
  std::vector<std::string> longLines;
  for (int i = 0; i < 10; ++i)
    longLines.push_back(DataLine(k3C, "5530.1234", "3710.5678", std::to_string(i), "7") + ";x;y;z");
  WriteFile(dir.Path() / "long.csv", LogText(k3C, RunValuesLine("1", "2.5", "1"), longLines));
  // Shorter in rows, captions and readings alike, so whatever the first log left behind would show
  // in a cell that must now be empty.
  WriteFile(dir.Path() / "short.csv",
            LogText(k3C, RunValuesLine("2", "2.5", "0"),
                    {DataLineCells("5530.1234", "3710.5678", "1", {"1", "2"}),
                     DataLineCells("5530.1234", "3710.5678", "2", {"3"})},
                    "\n", "Latitude,N;Longitude,E"));

  SurveyTable t(39);
  LogHeader h;
  std::string name = "before";
  ASSERT_EQ(LoadSurveyLog(dir / "long.csv", k3C, t, h, name).outcome, LoadOutcome::Loaded);
  EXPECT_EQ(t.RowCount(), 12);
  EXPECT_EQ(name, "long.csv");
  // The same table, header and name are passed again; using them twice is what the test is about.
  const LoadResult second = LoadSurveyLog(dir / "short.csv", k3C, t, h, name);
  ASSERT_EQ(second.outcome, LoadOutcome::Loaded);
  EXPECT_TRUE(second.opened);
  EXPECT_EQ(name, "short.csv");
  EXPECT_EQ(t.RowCount(), 4);
  EXPECT_EQ(t.StoredRows(), 5);
  // The first log was "Reversive", so this cell shows that the direction was read anew.
  EXPECT_EQ(t.Cell(2, 1), "One dir");
  EXPECT_EQ(t.Cell(3, 2), "");  // captions of the first log gone
  EXPECT_EQ(t.Cell(3, 3), "1");
  EXPECT_EQ(t.Cell(4, 3), "2");
  EXPECT_EQ(t.Cell(5, 3), "");
  EXPECT_EQ(t.Cell(38, 3), "");
  // The first log reached row 12; row 13 was never filled. Rows past the stored ones read as empty
  // cells.
  for (int r = 5; r < 14; ++r)
    EXPECT_EQ(Row(t, r), std::vector<std::string>(39, "")) << "row " << r;
}

TEST(LoadSurveyLog, NameChangesOnceTheFileIsOpen) {
  TempDir dir;
  WriteFile(dir.Path() / "empty.csv", "");
  SurveyTable t(39);
  LogHeader h;
  std::string name = "run01.csv";

  // A path that cannot be opened leaves the name of the earlier log standing, and opened tells
  // this failure from one met while reading.
  const LoadResult missing = LoadSurveyLog(dir / "missing.csv", k3C, t, h, name);
  EXPECT_EQ(missing.outcome, LoadOutcome::Failed);
  EXPECT_FALSE(missing.opened);
  EXPECT_EQ(name, "run01.csv");

  const LoadResult folder = LoadSurveyLog(dir.Str(), k3C, t, h, name);
  EXPECT_EQ(folder.outcome, LoadOutcome::Failed);
  EXPECT_EQ(name, "run01.csv");

  // The file opens before it proves to be empty, so the name changes although nothing was loaded.
  const LoadResult empty = LoadSurveyLog(dir / "empty.csv", k3C, t, h, name);
  EXPECT_EQ(empty.outcome, LoadOutcome::Empty);
  EXPECT_TRUE(empty.opened);
  EXPECT_EQ(name, "empty.csv");
}

// Only a regular file is read as a log, and one too large for a table is refused before it is
// read: a FIFO without a writer (which would block the open for ever), a device that gives
// bytes without end, a sparse file of 3 GB (which would be read whole first). Each is Failed,
// as a malformed log, at once.
TEST(LoadSurveyLog, WhatIsNotALogOfBoundedSizeIsRefusedUnread) {
  TempDir dir;
  const fs::path fifo = dir.Path() / "pipe.csv", sparse = dir.Path() / "huge.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  WriteFile(sparse, "x");
  // Grows the file without writing its contents. 3 << 30 is 3,221,225,472, above the limit of
  // 2,147,483,647; the wide type is needed because the shift would overflow an int.
  fs::resize_file(sparse, std::uintmax_t{3} << 30);
  const struct Case {
    std::string path;
    std::string cause;
    // True for the large file alone: it is opened and then refused, while the FIFO and the device
    // are turned away before that.
    bool opened;
  } cases[] = {
      {fifo.string(), "cannot be opened: not a regular file (a FIFO, device or socket)", false},
      {"/dev/zero", "cannot be opened: not a regular file (a FIFO, device or socket)", false},
      {sparse.string(), "larger than 2147483647 bytes, the most a log may hold", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SurveyTable t(39);
    LogHeader h;
    std::string name = "before";
    const auto start = std::chrono::steady_clock::now();
    const LoadResult result = LoadSurveyLog(c.path, k3C, t, h, name);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(result.outcome, LoadOutcome::Failed);
    EXPECT_EQ(result.cause, c.cause);
    EXPECT_EQ(result.opened, c.opened);
    EXPECT_EQ(name, c.opened ? BareFileName(c.path) : "before");
    // Less than 1 MiB of table storage shows that the contents were not taken in before the
    // refusal.
    EXPECT_LT(t.StorageBytes(), std::size_t{1} << 20);
  }
}

}  // namespace
}  // namespace zelvane
