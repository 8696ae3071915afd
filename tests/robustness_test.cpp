// Hostile and pathological logs: every input ends as loaded, empty or failed, and the
// arrangements stop cleanly where the arithmetic leaves its range.

#include <gtest/gtest.h>

#include <string>

#include "output/PointTable.h"
#include "positioning/Arrange.h"
#include "survey/LoadSurveyLog.h"
#include "survey/NumberFormat.h"
#include "survey/NumberParsing.h"

namespace zelvane {
namespace {

// Builds survey logs as text, loads them from memory and runs the GPS and encoder arrangements on
// the result. GradHeader and GradRow make a well-formed gradiometer log, and each case spoils one
// part of it. Load keeps outcome, table and header together, because the arrangements need the
// table and the header of the same load. The checks concern how things end: the load outcome, the
// number of points placed, and the row and message of a stop.
constexpr auto k3C = ConverterVariant::ThreeComponent;
constexpr auto kGrad = ConverterVariant::Gradiometer;

// A gradiometer header with the given profile number and direction mode.
std::string GradHeader(const std::string& profile = "1", const std::string& mode = "0") {
  // The second line carries profile number, 2.5 and direction mode, followed by twelve pairs of
  // sensor offsets, from 0;0 up to 330;110.
  std::string s = "free text\n" + profile + ";2.5;" + mode;
  for (int k = 0; k < 12; ++k) s += ";" + std::to_string(k * 30) + ";" + std::to_string(k * 10);
  // The column titles and one more line follow; data rows start after these four lines.
  s += "\nLatitude,N;Longitude,E;Enc\nignored\n";
  return s;
}

// Three position fields and 24 equal readings make the 27 cells of a gradiometer line. The fields
// are texts, so a case can pass values that no number type would hold.
std::string GradRow(const std::string& lat, const std::string& lon, const std::string& count,
                    const std::string& reading = "50000") {
  std::string s = lat + ";" + lon + ";" + count;
  for (int i = 0; i < 24; ++i) s += ";" + reading;
  return s + "\n";
}

// The initialiser of the table gives the gradiometer width only as a start; Load replaces it with
// the width of the variant asked for.
struct Loaded {
  LoadOutcome outcome;
  SurveyTable table{CellsPerLine(kGrad)};
  LogHeader header;
};

std::unique_ptr<Loaded> Load(const std::string& bytes, ConverterVariant v = kGrad) {
  auto r = std::make_unique<Loaded>();
  r->table = SurveyTable(CellsPerLine(v));
  r->outcome = LoadSurveyBytes(bytes, v, r->table, r->header);
  return r;
}

TEST(Robustness, PathologicalLogsEndWithTheirOutcome) {
  const std::string good = GradHeader() + GradRow("5530.1", "3710.2", "1") +
                           GradRow("5530.2", "3710.3", "2") + GradRow("5530.3", "3710.4", "3");
  // 4 << 20 is 4 MiB in one line without a separator.
  std::string megaLine(4 << 20, 'x');
  std::string emptyLines(1000000, '\n');
  std::string separators;
  for (int i = 0; i < 8; ++i) separators += std::string(60, ';') + "\n";
  std::string onlyCr(100000, '\r');
  // The expected outcomes separate Empty from Failed: a file of only carriage returns or NUL bytes
  // is Empty, whereas a million newlines or lines of bare separators are Failed. The NUL case
  // passes the length 5, since the string would otherwise end at the NUL, and splits the literal
  // because "\030" would be read as one octal escape. The profile number 2147483648 is one above
  // the largest signed 32-bit value. Readings of 0 count as missing and still load.
  const struct {
    const char* name;
    std::string bytes;
    LoadOutcome expected;
  } cases[] = {
      {"a header line of megabytes", megaLine + "\n" + good.substr(good.find('\n') + 1),
       LoadOutcome::Loaded},
      {"a data line of megabytes past the last field",
       good + GradRow("5530.4", "3710.5", "4") + megaLine + "\n", LoadOutcome::Loaded},
      {"a million empty lines", emptyLines, LoadOutcome::Failed},
      {"only separators", separators, LoadOutcome::Failed},
      {"only carriage returns", onlyCr, LoadOutcome::Empty},
      {"binary zeros", std::string(5000, '\0'), LoadOutcome::Empty},
      {"NUL bytes inside cells",
       GradHeader() +
           GradRow(std::string("55\0"
                               "30",
                               5),
                   "3710", "1") +
           GradRow("5530", "3710", "2"),
       LoadOutcome::Failed},
      {"degrees beyond 32 bits",
       GradHeader() + GradRow("1e12", "3710", "1") + GradRow("1", "1", "1"), LoadOutcome::Failed},
      {"degrees beyond 64 bits",
       GradHeader() + GradRow("1e300", "3710", "1") + GradRow("1", "1", "1"), LoadOutcome::Failed},
      {"profile number beyond 32 bits",
       GradHeader("2147483648") + GradRow("5530", "3710", "1") + GradRow("5530", "3710", "2"),
       LoadOutcome::Failed},
      {"all readings missing",
       GradHeader() + GradRow("5530", "3710", "1", "0") + GradRow("5531", "3711", "2", "0") +
           GradRow("5532", "3712", "3", "0"),
       LoadOutcome::Loaded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.bytes)->outcome, c.expected);
  }
}

TEST(Robustness, CtrlZAnywhereActsAsTheEndOfTheFile) {
  const std::string log = GradHeader() + GradRow("5530.1", "3710.2", "1") +
                          GradRow("0", "0", "2", "0") + GradRow("5530.3", "3710.4", "3") +
                          GradRow("5530.3", "3710.4", "4");
  // Tries every position, from before the first byte to after the last, so the mark also falls
  // inside the header, in the middle of a number and between rows.
  for (std::size_t i = 0; i <= log.size(); ++i) {
    std::string cut = log;
    cut.insert(i, 1, '\x1A');
    const auto withEof = Load(cut);
    // The reference is the same log cut at i: nothing from the mark on may have an effect.
    const auto truncated = Load(log.substr(0, i));
    ASSERT_EQ(withEof->outcome, truncated->outcome) << "0x1A at " << i;
    ASSERT_EQ(withEof->table.RowCount(), truncated->table.RowCount()) << "0x1A at " << i;
    // The bound is inclusive on purpose of the comparison: the row just after the counted ones is
    // compared too, so cells left there by a line cut short would show.
    for (int r = 0; r <= truncated->table.RowCount(); ++r)
      for (int c = 0; c < 27; ++c)
        ASSERT_EQ(withEof->table.Cell(c, r), truncated->table.Cell(c, r))
            << "0x1A at " << i << ", cell " << c << "," << r;
  }
}

TEST(Robustness, ArithmeticAtTheEdgesStopsThePlacementCleanly) {
  // Both arrangements run on the same log, each with its own expected count. Without a stop, a log
  // of n rows places n - 1 rows of twelve points, so three rows give 24. In the overflow case four
  // rows would give 36, and 24 shows that points placed before the stop are kept. There the
  // reading -2147483648 is already the smallest 32-bit value, so taking any positive level from it
  // leaves the range.
  struct Case {
    const char* name;
    std::string log;
    ArrangeOptions options;
    std::size_t gpsPlaced;
    std::size_t encPlaced;
  };
  const Case cases[] = {
      // Half the latitude beyond 90 degrees: the arccosine has no value, nothing is placed.
      {"latitude beyond the arccosine",
       GradHeader() + GradRow("99999", "3710", "1") + GradRow("99999", "3711", "2") +
           GradRow("9999", "3712", "3"),
       {},
       0,
       24},
      // Reading minus level leaves 32 bits at the first reading of the third row.
      {"reading minus level overflows",
       GradHeader() + GradRow("5530", "3710", "1", "2147483647") +
           GradRow("5531", "3711", "2", "2147483647") +
           GradRow("5532", "3712", "3", "-2147483648") + GradRow("5533", "3713", "4", "5"),
       {false, true},
       24,
       24},
      {"32-bit edge readings without levels",
       GradHeader() + GradRow("5530", "3710", "2147483647", "2147483647") +
           GradRow("5531", "3711", "-2147483648", "-2147483648") +
           GradRow("5532", "3712", "0", "0"),
       {},
       24,
       24},
      // P + 1 overflows in the mirrored form only.
      {"last profile number, reversive",
       GradHeader("2147483647", "1") + GradRow("5530", "3710", "1") + GradRow("5531", "3711", "2") +
           GradRow("5531", "3711", "3"),
       {},
       24,
       0},
      {"last profile number, one direction",
       GradHeader("2147483647", "0") + GradRow("5530", "3710", "1") + GradRow("5531", "3711", "2") +
           GradRow("5531", "3711", "3"),
       {},
       24,
       24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = Load(c.log);
    // These logs have to load: the trouble is meant to arise in the arrangement, not in the
    // parsing.
    ASSERT_EQ(loaded->outcome, LoadOutcome::Loaded);
    PointTableSet gps(kGrad, ArrangeMode::Gps), enc(kGrad, ArrangeMode::Enc);
    ArrangeToGps(loaded->table, loaded->header, kGrad, c.options, gps);
    ArrangeToEnc(loaded->table, loaded->header, kGrad, c.options, enc);
    EXPECT_EQ(gps.PlacedCount(), c.gpsPlaced);
    EXPECT_EQ(enc.PlacedCount(), c.encPlaced);
    // Row 0 holds the column headings, so the table has one row more than points, even when
    // nothing was placed.
    EXPECT_EQ(gps.RowCount(), gps.PlacedCount() + 1);
    EXPECT_EQ(enc.RowCount(), enc.PlacedCount() + 1);
  }
}

TEST(Robustness, SensorsFarFromTheTrackArePlacedWithExactTextsOrStopTheArrangement) {
  // Sensor 1 mounted far east of the cart: 10 km still places it (every text a coordinate
  // text that reads back to itself); 9000 km takes the arcsine of the east shift out of its
  // range, which stops the arrangement at the first data row before anything is placed.
  const struct Case {
    const char* offsetCm;
    // The 10 km case has four data rows, of which three are placed with twelve sensors each.
    std::size_t placed;
    bool stops;
  } cases[] = {{"1000000", 3 * 12, false}, {"900000000", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offsetCm);
    std::string log = "h\n1;2.5;0";
    // Only the first sensor gets the offset; the other eleven sit at 0;0.
    for (int k = 0; k < 12; ++k) log += k == 0 ? std::string(";") + c.offsetCm + ";0" : ";0;0";
    log += "\nLatitude,N;Longitude,E;Enc\nx\n";
    std::string row1 = "5530;3710;1", row2 = "5530;3711;2";
    // The three-component variant has 36 readings per row, three for each of twelve sensors. The
    // comma operator keeps both appends inside the loop.
    for (int i = 0; i < 36; ++i) row1 += ";7", row2 += ";8";
    log += row1 + "\n" + row2 + "\n" + row2 + "\n" + row2 + "\n";
    auto loaded = Load(log, k3C);
    ASSERT_EQ(loaded->outcome, LoadOutcome::Loaded);
    PointTableSet gps(k3C, ArrangeMode::Gps);
    const ArrangeOutcome outcome = ArrangeToGps(loaded->table, loaded->header, k3C, {}, gps);
    EXPECT_EQ(gps.PlacedCount(), c.placed);
    EXPECT_EQ(outcome.Completed(), !c.stops);
    if (c.stops) {
      ASSERT_TRUE(outcome.stop.has_value());
      // The first data row carries the number 3 in a stop.
      EXPECT_EQ(outcome.stop->row, 3);
    }
    EXPECT_EQ(gps.CellText(0, 2, 0), "Hx,nT");
    // Starts at 1 to pass over the headings. Columns 0 and 1 are the coordinates; the readings
    // begin at column 2.
    for (std::size_t row = 1; row <= gps.PlacedCount(); ++row) {
      for (int column = 0; column < 2; ++column) {
        const std::string text = gps.CellText(0, column, row);
        SCOPED_TRACE(text);
        const std::size_t point = text.find('.');
        ASSERT_NE(point, std::string::npos);
        // Exactly eight digits have to follow the point.
        EXPECT_EQ(text.size() - point - 1, 8u);
        const auto value = TryParseNumber(text);
        ASSERT_TRUE(value.has_value());
        // Parsing the text and formatting the value again has to give the same characters, so no
        // digit is lost between table and file.
        EXPECT_EQ(FormatCoordinate(*value), text);
      }
    }
  }
}

// A cell quoted in a message is cut to a short prefix: a cell of megabytes would otherwise
// be written whole to the console (and into the report). The cut never splits a character.
TEST(Robustness, AMessageQuotesAtMostAShortPrefixOfACell) {
  // Sixty bytes of the cell are quoted at most, and the "..." comes on top of them.
  const std::string cyrillic = "\xD0\x96";  // two bytes
  const struct Case {
    const char* name;
    std::string cell;
    std::string quoted;
  } cases[] = {
      {"short", "x12", "x12"},
      {"exactly the limit", std::string(60, 'y'), std::string(60, 'y')},
      {"one byte more", std::string(61, 'y'), std::string(60, 'y') + "..."},
      {"megabytes", std::string(4 << 20, 'z'), std::string(60, 'z') + "..."},
      {"a character across the limit",
       "a" +
           [&] {
             std::string s;
             for (int i = 0; i < 40; ++i) s += cyrillic;
             return s;
           }(),
       "a" +
           [&] {
             // The leading "a" shifts the two-byte characters to odd offsets: 29 of them end at
             // byte 59, and the 30th would take bytes 60 and 61. The cut therefore steps back to
             // 59 bytes.
             std::string s;
             for (int i = 0; i < 29; ++i) s += cyrillic;
             return s;
           }() +
           "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cause;
    // The bad text fills all 24 readings of the first data row. Loading keeps cells as text and
    // succeeds; the arrangement stops when it needs the reading as an integer.
    const std::string log = GradHeader() + GradRow("5530.1", "3710.2", "1", c.cell) +
                            GradRow("5530.2", "3710.3", "2") + GradRow("5530.3", "3710.4", "3");
    SurveyTable table(CellsPerLine(kGrad));
    LogHeader header;
    ASSERT_EQ(LoadSurveyBytes(log, kGrad, table, header), LoadOutcome::Loaded);
    PointTableSet gps(kGrad, ArrangeMode::Gps);
    const ArrangeOutcome outcome = ArrangeToGps(table, header, kGrad, ArrangeOptions{}, gps);
    ASSERT_TRUE(outcome.stop.has_value());
    // The stop holds the shortened text both as a field and inside its message, and the two have
    // to agree.
    EXPECT_EQ(outcome.stop->cellText, c.quoted);
    EXPECT_EQ(outcome.stop->message, "'" + c.quoted + "' is not a valid integer");
  }
}

}  // namespace
}  // namespace zelvane
