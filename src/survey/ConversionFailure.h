#pragma once
// Failures that stop a guarded placement: a cell that does not parse, a 32-bit integer
// operation that overflows, an invalid floating-point operation. Each carries where it arose
// so that a stopped arrangement can name the row, the column and the cell text.
//
// Only these stop a placement quietly. Anything else (no memory, a logic error, an output
// that cannot be written) is not a property of the log and passes through the guard.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvane {

// A cell quoted in a message: at most this many bytes of it, then "..." (a cell of megabytes
// would otherwise be written whole to the console and the report).
inline constexpr std::size_t kQuotedCellBytes = 60;
std::string QuotableCellText(std::string_view text);

class PlacementFailure : public std::runtime_error {
 public:
  static constexpr int kNowhere = -1;

  // Table row and column of the failure, kNowhere where not known.
  int Row() const { return row_; }
  int Column() const { return column_; }
  // The text of the failing cell (shortened as QuotableCellText does); empty where no cell
  // was read.
  const std::string& CellText() const { return cellText_; }

 protected:
  PlacementFailure(const std::string& message, int row, int column, std::string_view cellText);

 private:
  int row_;
  int column_;
  std::string cellText_;
};

// A cell text that is not a number of the expected form ("number" or "integer").
class ConversionError : public PlacementFailure {
 public:
  explicit ConversionError(std::string_view text, std::string_view expected = "number");
  ConversionError(std::string_view text, std::string_view expected, int column, int row);
};

// An integer operation that left the 32-bit range; located at the cell it started from.
class OverflowError : public PlacementFailure {
 public:
  OverflowError();
  explicit OverflowError(int row, int column = kNowhere, std::string_view cellText = {});
};

// An invalid floating-point operation (arccosine or arcsine out of range, an infinity).
class InvalidOperation : public PlacementFailure {
 public:
  explicit InvalidOperation(int row, int column = kNowhere);
};

}  // namespace zelvane
