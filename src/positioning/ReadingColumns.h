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

// A reading cell's text by the rule of integer cells, nothing when it is not one (empty
// included). Most cells are a few digits with an optional '-', read here at once.
std::optional<std::int32_t> ReadingOf(std::string_view text);

class ReadingColumns {
 public:
  // Nothing when a reading cell holds a text that is not an integer: the callers then read
  // the cells themselves, so that such a cell stops them where and when it always did.
  static std::optional<ReadingColumns> Parse(const SurveyTable& table, ConverterVariant variant);
  // The same for data rows firstRow..lastRow alone (both within 3..RowCount()-1).
  static std::optional<ReadingColumns> ParseRows(const SurveyTable& table, ConverterVariant variant,
                                                 int firstRow, int lastRow);

  // Rows FirstRow()..LastRow() of the table as parsed (the data rows 3.. of a whole table).
  int FirstRow() const { return firstRow_; }
  int LastRow() const { return lastRow_; }
  int ComponentCount() const { return components_; }

  // How many components of the reading, counted from the first, have a non-empty cell: all
  // of them for a complete reading.
  int FilledComponents(int row, int sensor) const {
    return filled_[static_cast<std::size_t>(row - firstRow_) * kSensorCount + sensor];
  }
  // The parsed components of the reading (only the first FilledComponents() are meaningful).
  const std::int32_t* Values(int row, int sensor) const {
    return values_.data() +
           (static_cast<std::size_t>(row - firstRow_) * kSensorCount + sensor) * components_;
  }

 private:
  ReadingColumns(int components, int firstRow, int lastRow)
      : components_(components), firstRow_(firstRow), lastRow_(lastRow) {}

  int components_;
  int firstRow_;
  int lastRow_;
  std::vector<std::int32_t> values_;  // [row - firstRow][sensor][component]
  std::vector<std::uint8_t> filled_;  // [row - firstRow][sensor]
};

}  // namespace zelvane
