#include "positioning/DensifyGpsTrack.h"

#include <cmath>
#include <string>

#include "positioning/LoadedReadingQuality.h"
#include "survey/CellNumbers.h"
#include "survey/ConversionFailure.h"
#include "survey/NumberFormat.h"
#include "survey/NumberParsing.h"

namespace zelvane {

namespace {

void WriteCoordinate(SurveyTable& table, int column, int row, double value, std::string& text) {
  if (!std::isfinite(value)) throw InvalidOperation(row, column);
  text.clear();
  AppendCoordinate(text, value);
  table.SetCell(column, row, text);
}

void DensifyColumn(SurveyTable& table, int column) {
  const int last = table.RowCount() - 1;
  int anchor = 3;
  double base = NumberCell(table, column, anchor);
  double step = 0;
  int run = 0;
  // The anchor's text as it stood before the pass (anchor cells are never rewritten).
  std::string anchorText(table.Cell(column, anchor));
  std::string text;
  while (anchor + run < last) {
    ++run;
    if (table.Cell(column, anchor + run) == anchorText) continue;
    if (run >= 2) {
      step = (NumberCell(table, column, anchor + run) - base) / run;
      if (!std::isfinite(step)) throw InvalidOperation(anchor + run, column);
      for (int i = 1; i <= run - 1; ++i)
        WriteCoordinate(table, column, anchor + i, base + i * step, text);
    }
    // A one-row change keeps the step of the most recent run.
    anchor += run;
    base = NumberCell(table, column, anchor);
    anchorText.assign(table.Cell(column, anchor));
    run = 0;
  }
  // Repeats at the end of the table are extrapolated, unless only the last row repeats.
  if (run >= 2)
    for (int i = 1; i <= run; ++i)
      WriteCoordinate(table, column, anchor + i, base + i * step, text);
}

}  // namespace

void DensifyGpsTrack(SurveyTable& table) {
  // What the log gave, kept before the first rewrite for every later arrangement's flags.
  if (table.OwnFixes().empty()) table.KeepOwnFixes(SamplesWithOwnFix(table));
  DensifyColumn(table, 0);
  DensifyColumn(table, 1);
}

}  // namespace zelvane
