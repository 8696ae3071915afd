// Both arrangements of a log at once: when they may share the table, that they hand over
// what each gives alone, and the order in which their ends and failures reach the caller.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LogText.h"
#include "RecordingConsumer.h"
#include "positioning/ArrangeBothWays.h"
#include "positioning/ReadingBlocks.h"
#include "positioning/ReadingColumns.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Compares ArrangeBothWays with the two arrangements run on their own, using consumers that record
// the calls they get. A LoadedLog parses the same synthetic log anew for each run and then applies
// cell edits, and those edits decide through CanArrangeConcurrently whether the GPS and encoder
// runs may overlap or must follow each other. The GPS run writes its densified track back into the
// table, so a reference run needs a LoadedLog of its own. Further tests hand over readings parsed
// ahead through ArrangeOptions, and let a consumer throw to see what reaches the caller and when.
constexpr ConverterVariant k3C = ConverterVariant::ThreeComponent;
constexpr ConverterVariant kGrad = ConverterVariant::Gradiometer;

// Samples whose repeated fixes the GPS arrangement densifies, with one reading of row 6 left
// out; the last line lies past the counted rows.
std::string TrackLog(ConverterVariant v) {
  // Line i becomes table row i + 3, so the six counted lines fill rows 3 to 8. Their counts run
  // from -70 to 130 in steps of 40, which brings negative counts into the encoder run as well.
  std::vector<std::string> lines;
  const char* lat[] = {"5530.0000", "5530.0000", "5530.0000",
                       "5530.3000", "5530.3600", "5530.4200"};
  for (int i = 0; i < 6; ++i)
    lines.push_back(DataLine(v, lat[i], "3712.0000", std::to_string(40 * i - 70),
                             std::to_string(48000 + 17 * i)));
  // Cutting at the last separator drops the final field of the line, so its last sensor is
  // incomplete in row 6 and has to be left out rather than stop the run.
  lines[3] = lines[3].substr(0, lines[3].rfind(';'));
  lines.push_back(DataLine(v, "5530.5000", "3712.0000", "999", "1"));
  return LogText(v, RunValuesLine("3", "2.5", "1", {"10", "20", "-30", "40"}), lines);
}

// One cell to overwrite after loading, in table coordinates: row 2 holds the captions and row 3 is
// the first data row.
struct Edit {
  int column, row;
  const char* text;
};

struct LoadedLog {
  // The edits go in after the load because a rewritten cell is what CanArrangeConcurrently looks
  // for; the same text inside the log would count as read. The load is checked with EXPECT since
  // ASSERT returns from the function, which a constructor does not allow.
  LoadedLog(ConverterVariant v, const std::vector<Edit>& edits) : table(CellsPerLine(v)) {
    EXPECT_EQ(LoadSurveyBytes(TrackLog(v), v, table, header), LoadOutcome::Loaded);
    for (const Edit& e : edits) table.SetCell(e.column, e.row, e.text);
  }
  SurveyTable table;
  LogHeader header;
};

// Only a changed count or reading in a data row rules out concurrency. Column 5 shows the border:
// rewritten in caption row 2 it does no harm, in row 3 it does. Column 38 in row 8 is the far
// corner, the last of 39 cells in the last counted row.
TEST(ArrangeBothWays, ConcurrentOnlyWhileCountsAndReadingsAreAsRead) {
  const struct {
    const char* label;
    std::vector<Edit> edits;
    bool concurrent;
  } cases[] = {
      {"as loaded", {}, true},
      {"a rewritten longitude", {{1, 4, "37.5"}}, true},
      {"a rewritten caption", {{5, 2, "Hx2"}}, true},
      {"a rewritten count", {{2, 4, "12"}}, false},
      {"a rewritten reading in the first data row", {{5, 3, "12"}}, false},
      {"a rewritten reading of the last sensor", {{38, 8, "12"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    LoadedLog log(k3C, c.edits);
    EXPECT_EQ(CanArrangeConcurrently(log.table), c.concurrent);
  }
}

// The edits name the same column for both variants, so a column computed for three components may
// belong to another sensor in a gradiometer log. The comparison still holds, because the reference
// runs get the same edits.
TEST(ArrangeBothWays, EachArrangementAsItRunsAlone) {
  const struct {
    const char* label;
    std::vector<Edit> edits;
    ArrangeOptions options;
  } cases[] = {
      {"concurrent", {}, {false, true}},
      {"concurrent, average heading", {}, {true, false}},
      {"one after the other", {{7, 5, "48100"}}, {false, true}},
      {"encoder stopped by its count", {{2, 7, "x12"}}, {}},
      {"both stopped by a reading", {{ReadingColumn(k3C, 4, 0), 5, "x12"}}, {}},
  };
  for (const auto& c : cases) {
    for (ConverterVariant v : {k3C, kGrad}) {
      SCOPED_TRACE(::testing::Message() << c.label << (v == k3C ? ", 3c" : ", gradiometer"));
      LoadedLog both(v, c.edits), gpsAlone(v, c.edits), encAlone(v, c.edits);
      RecordingConsumer gps, enc, gpsReference, encReference;
      int afterGpsCalls = 0;
      bool gpsEndedFirst = false, encWaited = false;
      const bool concurrent = CanArrangeConcurrently(both.table);
      const BothOutcomes outcomes =
          ArrangeBothWays(both.table, both.header, v, c.options, gps, enc, [&] {
            ++afterGpsCalls;
            // The callback has to come after the GPS consumer's finish, so the flag is taken
            // inside it; checked after the return, it would be true whatever the order was.
            gpsEndedFirst = gps.finishes == 1;
            if (!concurrent) encWaited = enc.begins == 0;  // else the encoder's own thread has it
          });
      const ArrangeOutcome gpsOutcome =
          ArrangeToGps(gpsAlone.table, gpsAlone.header, v, c.options, gpsReference);
      const ArrangeOutcome encOutcome =
          ArrangeToEnc(encAlone.table, encAlone.header, v, c.options, encReference);

      ExpectSameCalls(gps, gpsReference);
      ExpectSameCalls(enc, encReference);
      EXPECT_EQ(outcomes.gps.placed, gpsOutcome.placed);
      EXPECT_EQ(outcomes.enc.placed, encOutcome.placed);
      EXPECT_EQ(outcomes.gps.Completed(), gpsOutcome.Completed());
      EXPECT_EQ(outcomes.enc.Completed(), encOutcome.Completed());
      // Guards against two empty runs passing as equal. The stopping edits sit in row 5 or later,
      // so the rows before them are still placed.
      EXPECT_GT(outcomes.enc.placed, 0u);
      EXPECT_EQ(afterGpsCalls, 1);
      EXPECT_TRUE(gpsEndedFirst);
      if (!concurrent) {
        EXPECT_TRUE(encWaited);
      }
      // the track densified in the table, as by the GPS arrangement alone
      for (int r = 3; r < both.table.RowCount(); ++r)
        EXPECT_EQ(both.table.Cell(0, r), gpsAlone.table.Cell(0, r)) << "row " << r;
    }
  }
}

// The readings parsed once and shared must place what the cells place, stop at the same cell
// and give the same levels; a log with an unreadable reading cell is not parsed ahead at all.
TEST(ArrangeBothWays, ParsedReadingsPlaceAsTheCells) {
  // The count cell has no sensor, so -1 marks it and the loop below turns it into column 2.
  constexpr int kCount = -1;  // the sensor of an edit of the count cell
  struct ReadingEdit {
    int sensor, component, row;
    const char* text;
  };
  // Edits name sensor and component instead of a column, so that the same case hits the same
  // reading in both variants. In the 32-bit case the level is positive: the largest value in row 4
  // less the level still fits, while the smallest value in row 5 less the level does not, hence
  // the stop at row 5.
  const struct {
    const char* label;
    std::vector<ReadingEdit> edits;
    bool parsedAhead;
    int stopRow;     // of both arrangements; -1 when they complete
    int stopColumn;  // sensor 4, component 0 unless the count stops the encoder
  } cases[] = {
      {"as loaded", {}, true, -1, -1},
      {"a gap at the last component", {{4, 1, 5, ""}}, true, -1, -1},
      {"a gap at the first component", {{4, 0, 5, ""}}, true, -1, -1},
      {"an unreadable text behind a gap", {{4, 0, 5, ""}, {4, 1, 5, "x12"}}, false, -1, -1},
      {"a reading beyond 32 bits from its level",
       {{4, 0, 4, "2147483647"}, {4, 0, 5, "-2147483648"}},
       true,
       5,
       0},
      {"an unreadable count", {{kCount, 0, 6, "x7"}}, true, 6, 2},
  };
  for (const auto& c : cases) {
    for (ConverterVariant v : {k3C, kGrad}) {
      SCOPED_TRACE(::testing::Message() << c.label << (v == k3C ? ", 3c" : ", gradiometer"));
      std::vector<Edit> edits;
      for (const ReadingEdit& e : c.edits)
        edits.push_back(
            {e.sensor == kCount ? 2 : ReadingColumn(v, e.sensor, e.component), e.row, e.text});
      LoadedLog shared(v, edits), cells(v, edits);
      // Parsing looks at each reading cell, whereas placement gives up on a sensor at its first
      // gap. Text behind a gap therefore prevents parsing ahead but stops neither arrangement.
      const std::optional<ReadingColumns> parsed = ReadingColumns::Parse(shared.table, v);
      EXPECT_EQ(parsed.has_value(), c.parsedAhead);
      ReadingBlocks blocks(shared.table, v, 2);
      ArrangeOptions fromParsed{true, true};
      fromParsed.readings = &blocks;
      const ArrangeOptions fromCells{true, true};

      RecordingConsumer gps, enc, gpsReference, encReference;
      // Both runs draw on the same blocks, each under its own reader number, so the number must be
      // changed before the second run.
      fromParsed.reader = 0;
      ArrangeToGps(shared.table, shared.header, v, fromParsed, gps);
      fromParsed.reader = 1;
      ArrangeToEnc(shared.table, shared.header, v, fromParsed, enc);
      ArrangeToGps(cells.table, cells.header, v, fromCells, gpsReference);
      ArrangeToEnc(cells.table, cells.header, v, fromCells, encReference);
      ExpectSameCalls(gps, gpsReference);
      ExpectSameCalls(enc, encReference);
      EXPECT_GT(gps.readings.size(), 0u);

      // A stopColumn of 0 stands for the first component of sensor 4, whose real column depends on
      // the variant.
      const int expectedColumn = c.stopColumn == 2 ? 2 : ReadingColumn(v, 4, 0);
      // The count is read by the encoder arrangement alone.
      const std::optional<PlacementStop>& gpsStop = gps.finished->stop;
      const std::optional<PlacementStop>& encStop = enc.finished->stop;
      if (c.stopRow < 0) {
        EXPECT_FALSE(gpsStop.has_value());
        EXPECT_FALSE(encStop.has_value());
        continue;
      }
      ASSERT_TRUE(encStop.has_value());
      EXPECT_EQ(encStop->row, c.stopRow);
      EXPECT_EQ(encStop->column, expectedColumn);
      if (c.stopColumn == 2) {
        EXPECT_FALSE(gpsStop.has_value());
      } else {
        ASSERT_TRUE(gpsStop.has_value());
        EXPECT_EQ(gpsStop->row, c.stopRow);
        EXPECT_EQ(gpsStop->column, expectedColumn);
        // The stop reports the text of the cell as it stands in the table, not the value after the
        // level is taken off.
        EXPECT_EQ(gpsStop->cellText, "-2147483648");
      }
    }
  }
}

// Accepts two readings and throws on the third, so the failure comes in the middle of a run, after
// Begin and before Finish.
class FailingConsumer : public RecordingConsumer {
 public:
  void Place(const PlacedReading& reading) override {
    if (readings.size() == 2) throw std::runtime_error("output failed");
    RecordingConsumer::Place(reading);
  }
};

TEST(ArrangeBothWays, AFailingConsumerReachesTheCaller) {
  for (bool concurrent : {true, false}) {
    for (bool gpsFails : {true, false}) {
      SCOPED_TRACE(::testing::Message()
                   << (concurrent ? "concurrent" : "one after the other")
                   << (gpsFails ? ", GPS output fails" : ", encoder output fails"));
      // Rewriting one reading cell is enough to force the sequential path.
      LoadedLog log(k3C, concurrent ? std::vector<Edit>{} : std::vector<Edit>{{7, 5, "48100"}});
      ASSERT_EQ(CanArrangeConcurrently(log.table), concurrent);
      FailingConsumer failing;
      RecordingConsumer working;
      PlacementConsumer& gps = gpsFails ? static_cast<PlacementConsumer&>(failing) : working;
      PlacementConsumer& enc = gpsFails ? static_cast<PlacementConsumer&>(working) : failing;
      int afterGpsCalls = 0;
      // Catching the exception here proves that it arrives on the calling thread, also when the
      // encoder runs on a thread of its own.
      std::string escaped;
      try {
        ArrangeBothWays(log.table, log.header, k3C, ArrangeOptions{}, gps, enc,
                        [&] { ++afterGpsCalls; });
      } catch (const std::runtime_error& e) {
        escaped = e.what();
      }
      EXPECT_EQ(escaped, "output failed");
      EXPECT_EQ(failing.readings.size(), 2u);
      EXPECT_EQ(failing.finishes, 0);
      // A GPS failure leaves before its files could be committed; an encoder failure after.
      EXPECT_EQ(afterGpsCalls, gpsFails ? 0 : 1);
      // Checked only for the sequential path: when the runs overlap, the encoder may already have
      // begun by the time the GPS output fails.
      if (gpsFails && !concurrent) {
        EXPECT_EQ(working.begins, 0);
      }
      // By the time the encoder fails, the GPS run must still reach its end, exactly once.
      if (!gpsFails) {
        EXPECT_EQ(working.finishes, 1);
      }
    }
  }
}

}  // namespace
}  // namespace zelvane
