#pragma once
// Point files written from point tables: one file per table, every row as a line of the
// point-file format, the caption row first.

#include <string>
#include <string_view>
#include <vector>

#include "output/FileWriter.h"
#include "output/PointTable.h"

namespace zelvane {

// Writes the lines of one table (every row, caption first) to `sink` in large pieces.
void WriteTableLines(const PointTableSet& set, int table, LineSink& sink);

// Writes the lines of every table of `set`, table after table, to its sink (`sinks[t]` for
// table t): the same bytes as WriteTableLines for each, with the X;Y; texts of a row formed
// once for all the tables.
void WriteEveryTableLines(const PointTableSet& set, const std::vector<LineSink*>& sinks);

// Writes the point files of `set` into `folder` ("" for the working directory), in table
// order. Each file is written to a temporary name beside it and renamed over the target when
// complete, so a failed save never leaves a truncated file. Throws FileWriteError at the
// first failure; files completed before it stay. Returns the paths written.
std::vector<std::string> SavePointFiles(const PointTableSet& set, std::string_view currentLogName,
                                        const std::string& folder);

}  // namespace zelvane
