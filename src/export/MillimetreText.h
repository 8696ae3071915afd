#pragma once
// Metres as the GIS files write them: fixed, three decimals (millimetres).

#include <string>

namespace zelvane {

// Metres with three decimals, rounded to nearest from the exact binary value: std::to_chars in
// fixed form rounds the binary expansion itself, never a shorter decimal text first (1.0005 is
// stored as 1.000499999... and gives "1.000"); a value exactly halfway goes to even
// (1234567.0625 gives "1234567.062"). No locale is involved.
void AppendMetres(std::string& out, double metres);

}  // namespace zelvane
