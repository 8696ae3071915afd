#pragma once
// The reading cells of a log's data rows parsed once, for the signal levels and both
// arrangements to share: a million-sample log otherwise parses every reading up to four times.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "survey/ConverterVariant.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// A reading cell as an integer cell: a few digits with an optional '-' read at once, any other
// text by the full rule; nullopt when it is not an integer.
std::optional<std::int32_t> ParseReadingCell(std::string_view text);

class ReadingColumns {
 public:
  // Nothing when a reading cell holds a text that is not an integer: the callers then read
  // the cells themselves, so that such a cell stops them where and when it always did.
  static std::optional<ReadingColumns> Parse(const SurveyTable& table, ConverterVariant variant);

  // Data rows 3..LastRow() of the table as parsed.
  int LastRow() const { return lastRow_; }
  int ComponentCount() const { return components_; }

  // How many components of the reading, counted from the first, have a non-empty cell: all
  // of them for a complete reading.
  int FilledComponents(int row, int sensor) const {
    return filled_[static_cast<std::size_t>(row - 3) * kSensorCount + sensor];
  }
  // The parsed components of the reading (only the first FilledComponents() are meaningful).
  const std::int32_t* Values(int row, int sensor) const {
    return values_.data() +
           (static_cast<std::size_t>(row - 3) * kSensorCount + sensor) * components_;
  }

 private:
  ReadingColumns(int components, int lastRow) : components_(components), lastRow_(lastRow) {}

  int components_;
  int lastRow_;
  std::vector<std::int32_t> values_;  // [row - 3][sensor][component]
  std::vector<std::uint8_t> filled_;  // [row - 3][sensor]
};

}  // namespace zelvane
