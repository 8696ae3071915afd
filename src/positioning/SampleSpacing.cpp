#include "positioning/SampleSpacing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "positioning/EncoderFrame.h"
#include "survey/NumberParsing.h"

namespace zelvane {

std::optional<double> AlongTrackSpacing(const SurveyTable& table, const LogHeader& header) {
  const std::optional<EncoderFrame> frame = EncoderFrameOfLog(header);
  if (!frame) return std::nullopt;
  const double metresPerCount = std::fabs(static_cast<double>(frame->scale)) / 1000;
  std::vector<double> steps;
  std::optional<std::int32_t> before;
  // Encoder counts stand in column 2 of the data rows, which begin at row 3.
  for (int r = 3; r < table.RowCount(); ++r) {
    const std::optional<std::int32_t> count = TryParseInteger(table.Cell(2, r));
    if (!count) {
      before.reset();  // a row without a count breaks the chain, but not the rest of the log
      continue;
    }
    if (before && *count != *before)
      steps.push_back(std::fabs(static_cast<double>(*count) - static_cast<double>(*before)) *
                      metresPerCount);
    before = count;
  }
  if (steps.empty()) return std::nullopt;
  const auto mid = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), mid, steps.end());
  const double spacing = *mid;
  if (!(std::isfinite(spacing) && spacing > 0)) return std::nullopt;
  return spacing;
}

}  // namespace zelvane
