/*
 * Builds the point-file name for saved tables and streamed files alike, so both name a log's
 * tables identically.
 */
#include "output/PointFileFormat.h"

#include "survey/PathNames.h"

namespace zelvane {

std::string PointFileName(ConverterVariant variant, ArrangeMode mode, int table,
                          std::string_view currentLogName) {
  std::string name(FilePrefix(variant, mode, table));
  name += ChangeExtensionToTxt(currentLogName);
  return name;
}

}  // namespace zelvane
