/*
 * Builds the message, location and quoted cell text of each failure. All constructors end in
 * PlacementFailure, which keeps its own shortened copy of the text, so the caller's view need not
 * outlive the throw.
 */
#include "survey/ConversionFailure.h"

namespace zelvane {

std::string QuotableCellText(std::string_view text) {
  // This return also keeps text[end] below in bounds, since longer texts have a byte at index 60.
  if (text.size() <= kQuotedCellBytes) return std::string(text);
  // Cut before a UTF-8 continuation byte never: the prefix stays whole characters.
  std::size_t end = kQuotedCellBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  // If byte 60 continues a two-byte letter begun at byte 59, end drops to 59 and the whole letter
  // is left out.
  return std::string(text.substr(0, end)) + "...";
}

PlacementFailure::PlacementFailure(const std::string& message, int row, int column,
                                   std::string_view cellText)
    : std::runtime_error(message),
      row_(row),
      column_(column),
      cellText_(QuotableCellText(cellText)) {}

ConversionError::ConversionError(std::string_view text, std::string_view expected)
    : ConversionError(text, expected, kNowhere, kNowhere) {}

// Column comes before row here but after it in the base; both are int, so a swap would compile
// unnoticed.
ConversionError::ConversionError(std::string_view text, std::string_view expected, int column,
                                 int row)
    : PlacementFailure("'" + QuotableCellText(text) + "' is not a valid " + std::string(expected),
                       row, column, text) {}

OverflowError::OverflowError() : OverflowError(kNowhere) {}

OverflowError::OverflowError(int row, int column, std::string_view cellText)
    : PlacementFailure("Integer overflow", row, column, cellText) {}

InvalidOperation::InvalidOperation(int row, int column)
    : PlacementFailure("Invalid floating point operation", row, column, {}) {}

}  // namespace zelvane
