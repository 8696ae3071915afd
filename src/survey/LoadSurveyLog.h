#pragma once
// OPEN FILE as logic: read a survey log into the SurveyTable and repair it.

#include <string>
#include <string_view>

#include "survey/ConverterVariant.h"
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
void ReadLogLines(SurveyTable& table, std::string bytes);

// Whole degrees and decimal minutes (ddmm.mmmm) to decimal degrees; throws ConversionError
// when the degrees leave the 32-bit range.
double DegreesFromDdmm(double ddmm);

void ConvertCoordinates(SurveyTable& table);
void FillMissingFixes(SurveyTable& table);
void ReadLogHeader(SurveyTable& table, LogHeader& header);
void RepairMissingReadings(SurveyTable& table, ConverterVariant variant);

// The window-free part of a load from bytes already in memory: empties the table,
// reads and repairs. `header` keeps values of an earlier log where the load stops early.
// `cause` (may be null) receives why a load ended Empty or Failed, e.g. "line 9, field 2
// (table row 7, column 1): 'x12' is not a valid number".
LoadOutcome LoadSurveyBytes(std::string bytes, ConverterVariant variant, SurveyTable& table,
                            LogHeader& header, std::string* cause = nullptr);

struct LoadResult {
  LoadOutcome outcome = LoadOutcome::Failed;
  bool opened = false;  // the file could be opened: CurrentLogName changed
  std::string cause;    // why the load ended Empty or Failed ("cannot be opened: ...")
  LogShape shape;       // field counts of the raw caption and first data lines
};

// Loads the file at `path`. On success of opening, `currentLogName` becomes the bare file
// name; a file that cannot be opened or read ends as Failed and leaves the name alone.
LoadResult LoadSurveyLog(const std::string& path, ConverterVariant variant, SurveyTable& table,
                         LogHeader& header, std::string& currentLogName);

}  // namespace zelvane
