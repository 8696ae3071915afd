#pragma once
// 32-bit integer arithmetic that reports overflow instead of wrapping or invoking undefined
// behaviour: every sum of counts and readings goes through these.

#include <cstdint>
#include <string_view>

#include "survey/ConversionFailure.h"

namespace zelvane {

// An overflow throws OverflowError, located at the table row, column and cell text of the
// operand where the caller knows them.
std::int32_t CheckedAdd(std::int32_t a, std::int32_t b);
std::int32_t CheckedSub(std::int32_t a, std::int32_t b, int row = PlacementFailure::kNowhere,
                        int column = PlacementFailure::kNowhere, std::string_view cellText = {});

}  // namespace zelvane
