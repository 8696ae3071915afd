#pragma once
// Fills the empty spatial index of a GeoPackage layer in one pass, once all its features are
// written.
//
// The index is SQLite's R-tree virtual table rtree_<table>_<column>, made by GDAL with its
// triggers and its extension entry. Filling it through the virtual table walks and rewrites
// the tree for every feature (about 9 us a point, most of a large export); here the tree is
// packed instead and written straight into the virtual table's node, parent and rowid tables
// in SQLite's node format. The features are taken in fid order, the order they were placed
// in, so each leaf holds neighbouring readings along the track; each level above packs the
// boxes of the level below in the same order. Features without a geometry, or with an empty
// one, stay out of the index as the triggers keep them out.

#include <cstdint>
#include <string>

struct sqlite3;

namespace zelvane {

struct PackedIndexSize {
  std::uint64_t entries = 0;  // features in the index
  std::uint64_t nodes = 0;    // nodes written, the root included
  int height = 0;             // levels above the leaves
};

// The index must exist and be empty; call inside a transaction. Throws ExportError with
// SQLite's message on failure.
PackedIndexSize FillSpatialIndexPacked(sqlite3* db, const std::string& table,
                                       const std::string& geometryColumn);

}  // namespace zelvane
