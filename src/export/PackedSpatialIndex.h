#pragma once
// The spatial index of a GeoPackage point layer, packed while its features are written.
//
// The index is SQLite's R-tree virtual table rtree_<table>_<column>, made empty by GDAL with its
// triggers and its extension entry. Filled through the virtual table (as its insert trigger
// does), every feature walks and rewrites the tree: about 9 us a point, most of a large
// export. Here the tree is packed instead and written straight into the virtual table's node,
// parent and rowid tables, in SQLite's node format: the features come in fid order, the order
// they were placed in, so each leaf holds neighbouring readings along the track; each level
// above packs the boxes of the level below in the same order. Each leaf is written as soon as
// it is full, so only the boxes of the leaves are held (one per 51 features).
//
// The boxes are rounded to 32-bit floats exactly as SQLite rounds them, so the index holds
// what the insert trigger would have put there. Points with a coordinate that is not a number
// stay out of it (no query can find them).

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace zelvane {

struct PackedIndexSize {
  std::uint64_t entries = 0;  // features in the index
  std::uint64_t nodes = 0;    // nodes written, the root included
  int height = 0;             // levels above the leaves
};

class PackedSpatialIndex {
 public:
  // Takes the empty index of `table`'s `geometryColumn` on the open connection `db`, whose
  // insert trigger must be dropped while features are added. ExportError (with SQLite's
  // message) when the index is missing or not empty, here and in the calls below.
  PackedSpatialIndex(sqlite3* db, const std::string& table, const std::string& geometryColumn);
  ~PackedSpatialIndex();
  PackedSpatialIndex(const PackedSpatialIndex&) = delete;
  PackedSpatialIndex& operator=(const PackedSpatialIndex&) = delete;

  // The point feature `fid`, each greater than the one before.
  void AddPoint(std::int64_t fid, double x, double y);

  // Writes the last leaf, the levels above it and the root. The index is complete then; no
  // point may follow.
  PackedIndexSize Finish();

 private:
  struct Tables;
  std::unique_ptr<Tables> tables_;
};

}  // namespace zelvane
