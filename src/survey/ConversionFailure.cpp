#include "survey/ConversionFailure.h"

namespace zelvane {

PlacementFailure::PlacementFailure(const std::string& message, int row, int column,
                                   std::string_view cellText)
    : std::runtime_error(message), row_(row), column_(column), cellText_(cellText) {}

ConversionError::ConversionError(std::string_view text, std::string_view expected)
    : ConversionError(text, expected, kNowhere, kNowhere) {}

ConversionError::ConversionError(std::string_view text, std::string_view expected, int column,
                                 int row)
    : PlacementFailure("'" + std::string(text) + "' is not a valid " + std::string(expected), row,
                       column, text) {}

OverflowError::OverflowError() : OverflowError(kNowhere) {}

OverflowError::OverflowError(int row, int column, std::string_view cellText)
    : PlacementFailure("Integer overflow", row, column, cellText) {}

InvalidOperation::InvalidOperation(int row, int column)
    : PlacementFailure("Invalid floating point operation", row, column, {}) {}

}  // namespace zelvane
