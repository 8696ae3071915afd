#pragma once
// How many fields the lines of a log hold as written in the file, before the table caps them
// at CellsPerLine cells. Tells a log of the other variant from one of this variant.

#include <optional>
#include <string_view>

#include "survey/ConverterVariant.h"

namespace zelvane {

struct LogShape {
  int captionFields = 0;    // fields of the caption line (file line 3); 0 when absent
  int firstDataFields = 0;  // fields of the first data line (file line 5); 0 when absent
};

// Fields of one line: its ';'-separated parts, a separator closing the line adding none
// ("a;b;" and "a;b" both have 2). An empty line has 0.
int FieldCount(std::string_view line);

// The shape of the raw bytes of a log (LF line ends; CRs and a 0x1A end as the loader reads).
LogShape ShapeOfLog(std::string_view bytes);

// The column count that describes the log: that of the caption line when it fits one of the
// two variants, else that of the first data line.
int ColumnCountOf(const LogShape& shape);

// The other variant when the log's column count fits it and not `variant`.
std::optional<ConverterVariant> OtherVariantOf(ConverterVariant variant, const LogShape& shape);

}  // namespace zelvane
