#pragma once
// OPEN FILE as logic: read a survey log into the SurveyTable and repair it.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "survey/ConverterVariant.h"
#include "survey/LoadWatch.h"
#include "survey/LogHeader.h"
#include "survey/LogShape.h"
#include "survey/SurveyTable.h"

namespace zelvane {

enum class LoadOutcome { Loaded, Empty, Failed };

// The message a failed or empty load shows ("" when loaded).
std::string_view LoadMessage(LoadOutcome outcome);

// Cuts one log line into the cells of `row` (at most CellsPerLine cells; the rest is dropped).
// `line` must be a slice of table.Source() or already cleaned of carriage returns.
void SplitLogLine(SurveyTable& table, int row, std::string_view line);

// Reads the bytes of a log into the table: line 4 dropped, stray CRs dropped, 0x1A ends the
// file; RowCount is the number of stored lines minus one, at least 1.
// With `watch`, the rows read are counted into it and a stop it asks for throws LoadStopped.
void ReadLogLines(SurveyTable& table, std::string bytes, LoadWatch* watch = nullptr);

// Whole degrees and decimal minutes (ddmm.mmmm) to decimal degrees; throws ConversionError
// when the degrees leave the 32-bit range.
double DegreesFromDdmm(double ddmm);

// What the repair did to a log, counted while loading (the repair does not depend on it).
struct LoadCounters {
  std::size_t leadingFixesFilled = 0;  // samples before the first fix, given its position
  std::size_t laterFixesFilled = 0;    // samples without a fix, given the last fix before them
  // Sensor readings mended: missing (every cell "0") before the repair and not after it. A copy
  // of a neighbour that is itself missing ("0" onto "0") mends nothing and is not counted.
  std::size_t readingsRepaired = 0;
  std::array<std::size_t, kSensorCount> repairedBySensor{};  // the same, sensor by sensor
};

void ConvertCoordinates(SurveyTable& table);
void FillMissingFixes(SurveyTable& table, LoadCounters* counters = nullptr);
void ReadLogHeader(SurveyTable& table, LogHeader& header);
void RepairMissingReadings(SurveyTable& table, ConverterVariant variant,
                           LoadCounters* counters = nullptr);

// The window-free part of a load from bytes already in memory: empties the table,
// reads and repairs. `header` keeps values of an earlier log where the load stops early.
// `cause` (may be null) receives why a load ended Empty or Failed, e.g. "line 9, field 2
// (table row 7, column 1): 'x12' is not a valid number".
// A stop asked through `watch` throws LoadStopped and leaves the table unusable.
LoadOutcome LoadSurveyBytes(std::string bytes, ConverterVariant variant, SurveyTable& table,
                            LogHeader& header, std::string* cause = nullptr,
                            LoadCounters* counters = nullptr, LoadWatch* watch = nullptr);

struct LoadResult {
  LoadOutcome outcome = LoadOutcome::Failed;
  bool opened = false;  // the file could be opened: CurrentLogName changed
  std::string cause;    // why the load ended Empty or Failed ("cannot be opened: ...")
  LogShape shape;       // field counts of the raw caption and first data lines
  LoadCounters counters;
};

// The largest log a table holds (its cells are addressed by 31-bit offsets).
inline constexpr std::size_t kLargestLogBytes = (std::size_t{1} << 31) - 1;

// Loads the file at `path`. On success of opening, `currentLogName` becomes the bare file
// name; a file that cannot be opened or read ends as Failed and leaves the name alone. Only
// a regular file is read (a FIFO or a device is refused without waiting on it), and one
// larger than kLargestLogBytes is refused before it is read: both end as Failed, as a
// malformed log. `watch` as for LoadSurveyBytes.
LoadResult LoadSurveyLog(const std::string& path, ConverterVariant variant, SurveyTable& table,
                         LogHeader& header, std::string& currentLogName,
                         LoadWatch* watch = nullptr);

}  // namespace zelvane
