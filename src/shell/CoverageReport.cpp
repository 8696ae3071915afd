/*
 * Copies a coverage result into a report entry, gaps in their given order, each with its widest
 * place split into x and y; a mode other than Gps is labelled "enc".
 */
#include "shell/CoverageReport.h"

#include <utility>

namespace zelvane {

CoverageReport CoverageReportOf(ArrangeMode mode, const CoverageResult& result, std::string frame) {
  CoverageReport entry;
  entry.mode = mode == ArrangeMode::Gps ? "gps" : "enc";
  entry.frame = std::move(frame);
  entry.toleranceM = result.toleranceM;
  entry.cellM = result.cellM;
  entry.percent = result.percent;
  entry.outlineM2 = result.outlineM2;
  entry.coveredM2 = result.coveredM2;
  for (const CoverageGap& gap : result.gaps)
    entry.gaps.push_back({gap.areaM2, gap.widthM, gap.widest.xM, gap.widest.yM});
  return entry;
}

}  // namespace zelvane
