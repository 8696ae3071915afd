/*
 * Adds and subtracts through compiler builtins that flag a result outside 32 bits; the wrapped
 * value then left in r is never returned.
 */
#include "survey/CheckedArithmetic.h"

namespace zelvane {

std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_add_overflow(a, b, &r)) throw OverflowError();
  return r;
}

std::int32_t CheckedSub(std::int32_t a, std::int32_t b, int row, int column,
                        std::string_view cellText) {
  std::int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) throw OverflowError(row, column, cellText);
  return r;
}

}  // namespace zelvane
