#include "export/PackedSpatialIndex.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "export/ExportError.h"

namespace zelvane {

namespace {

// One cell of a two-dimensional R-tree node: the child's id (a feature's fid in a leaf, a node
// number above) and its box as four 32-bit floats, minX, maxX, minY, maxY, all big-endian.
constexpr std::size_t kCellBytes = 8 + 4 * 4;
// A node begins with the tree's height (meaningful in the root only) and its cell count.
constexpr std::size_t kNodeHeaderBytes = 4;
constexpr std::int64_t kRootNode = 1;

struct Box {
  float minX, maxX, minY, maxY;

  void Extend(const Box& other) {
    minX = std::min(minX, other.minX);
    maxX = std::max(maxX, other.maxX);
    minY = std::min(minY, other.minY);
    maxY = std::max(maxY, other.maxY);
  }
};

struct Cell {
  std::int64_t id;
  Box box;
};

// The R-tree keeps 32-bit boxes that hold the 64-bit ones. Rounded as SQLite rounds what is
// inserted through the virtual table (outwards by one part in 2^23 when the nearest float
// lies inside), so the boxes are those the triggers would have written.
constexpr double kShrink = 1.0 - 1.0 / 8388608.0;
constexpr double kGrow = 1.0 + 1.0 / 8388608.0;
float RoundedDown(double value) {
  const float nearest = static_cast<float>(value);
  if (static_cast<double>(nearest) <= value) return nearest;
  return static_cast<float>(value * (value < 0 ? kGrow : kShrink));
}
float RoundedUp(double value) {
  const float nearest = static_cast<float>(value);
  if (static_cast<double>(nearest) >= value) return nearest;
  return static_cast<float>(value * (value < 0 ? kShrink : kGrow));
}

void PutBigEndian(unsigned char* out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<unsigned char>(value & 0xff);
    value >>= 8;
  }
}

std::string Quoted(const std::string& identifier) {
  std::string quoted = "\"";
  for (char c : identifier) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
      Fail("cannot prepare \"" + sql + "\"");
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return statement_; }

  // A row to read (true) or the end (false).
  bool Step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail("cannot write the spatial index");
    return false;
  }
  // Runs a statement that returns no rows, then readies it for the next values.
  void Run() {
    Step();
    sqlite3_reset(statement_);
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw ExportError(what + ": " + sqlite3_errmsg(db_));
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

class IndexTables {
 public:
  IndexTables(sqlite3* db, const std::string& index)
      : nodeInsert_(db, "INSERT OR REPLACE INTO " + Quoted(index + "_node") +
                            "(nodeno, data) VALUES (?, ?)"),
        parentInsert_(db, "INSERT INTO " + Quoted(index + "_parent") +
                              "(nodeno, parentnode) VALUES (?, ?)"),
        rowidInsert_(db,
                     "INSERT INTO " + Quoted(index + "_rowid") + "(rowid, nodeno) VALUES (?, ?)") {
    Statement rootSize(db, "SELECT length(data) FROM " + Quoted(index + "_node") +
                               " WHERE nodeno = " + std::to_string(kRootNode));
    if (!rootSize.Step()) rootSize.Fail("the spatial index " + index + " has no root");
    nodeBytes_ = static_cast<std::size_t>(sqlite3_column_int64(rootSize.get(), 0));
    if (nodeBytes_ < kNodeHeaderBytes + 2 * kCellBytes)
      throw ExportError("the spatial index " + index + " has nodes of an unknown size");
    Statement rows(db, "SELECT count(*) FROM " + Quoted(index + "_rowid"));
    if (!rows.Step() || sqlite3_column_int64(rows.get(), 0) != 0)
      throw ExportError("the spatial index " + index + " is not empty");
    node_.resize(nodeBytes_);
  }

  std::size_t Capacity() const { return (nodeBytes_ - kNodeHeaderBytes) / kCellBytes; }

  // Writes one node; `height` is stored in the root only.
  void WriteNode(std::int64_t number, const std::vector<Cell>& cells, int height) {
    std::fill(node_.begin(), node_.end(), 0);
    PutBigEndian(&node_[0], number == kRootNode ? static_cast<std::uint64_t>(height) : 0, 2);
    PutBigEndian(&node_[2], cells.size(), 2);
    unsigned char* out = &node_[kNodeHeaderBytes];
    for (const Cell& cell : cells) {
      PutBigEndian(out, static_cast<std::uint64_t>(cell.id), 8);
      const float coordinates[] = {cell.box.minX, cell.box.maxX, cell.box.minY, cell.box.maxY};
      for (int i = 0; i < 4; ++i)
        PutBigEndian(out + 8 + 4 * i, std::bit_cast<std::uint32_t>(coordinates[i]), 4);
      out += kCellBytes;
    }
    sqlite3_bind_int64(nodeInsert_.get(), 1, number);
    sqlite3_bind_blob(nodeInsert_.get(), 2, node_.data(), static_cast<int>(node_.size()),
                      SQLITE_STATIC);
    nodeInsert_.Run();
    ++nodes_;
  }

  // The rows that find a node from its children: the rowid table for a leaf's features, the
  // parent table for the nodes below.
  void WriteChildren(std::int64_t number, const std::vector<Cell>& cells, bool leaf) {
    Statement& insert = leaf ? rowidInsert_ : parentInsert_;
    for (const Cell& cell : cells) {
      sqlite3_bind_int64(insert.get(), 1, cell.id);
      sqlite3_bind_int64(insert.get(), 2, number);
      insert.Run();
    }
  }

  std::uint64_t Nodes() const { return nodes_; }

 private:
  Statement nodeInsert_;
  Statement parentInsert_;
  Statement rowidInsert_;
  std::size_t nodeBytes_ = 0;
  std::vector<unsigned char> node_;
  std::uint64_t nodes_ = 0;
};

Box BoundsOf(const std::vector<Cell>& cells) {
  Box box = cells.front().box;
  for (const Cell& cell : cells) box.Extend(cell.box);
  return box;
}

}  // namespace

PackedIndexSize FillSpatialIndexPacked(sqlite3* db, const std::string& table,
                                       const std::string& geometryColumn) {
  const std::string index = "rtree_" + table + "_" + geometryColumn;
  IndexTables tables(db, index);
  const std::size_t capacity = tables.Capacity();

  // ST_MinX and the others are the GeoPackage's own functions, registered by GDAL; the
  // boxes are the ones the triggers would have inserted.
  const std::string column = Quoted(geometryColumn);
  Statement features(db, "SELECT fid, ST_MinX(" + column + "), ST_MaxX(" + column +
                             "), ST_MinY(" + column + "), ST_MaxY(" + column + ") FROM " +
                             Quoted(table) + " WHERE " + column + " NOT NULL AND NOT ST_IsEmpty(" +
                             column + ") ORDER BY fid");

  PackedIndexSize size;
  std::int64_t nextNode = kRootNode + 1;
  std::vector<Cell> leaf;
  leaf.reserve(capacity);
  std::vector<Cell> level;  // the written nodes of the level under construction, in order
  const auto writeLeaf = [&] {
    tables.WriteNode(nextNode, leaf, 0);
    tables.WriteChildren(nextNode, leaf, true);
    level.push_back(Cell{nextNode, BoundsOf(leaf)});
    ++nextNode;
    leaf.clear();
  };
  while (features.Step()) {
    sqlite3_stmt* row = features.get();
    const Cell cell{sqlite3_column_int64(row, 0),
                    Box{RoundedDown(sqlite3_column_double(row, 1)),
                        RoundedUp(sqlite3_column_double(row, 2)),
                        RoundedDown(sqlite3_column_double(row, 3)),
                        RoundedUp(sqlite3_column_double(row, 4))}};
    // A coordinate that is not a number (an unusable sensor offset) can be found by no query.
    if (std::isnan(cell.box.minX) || std::isnan(cell.box.maxX) || std::isnan(cell.box.minY) ||
        std::isnan(cell.box.maxY))
      continue;
    if (leaf.size() == capacity) writeLeaf();
    leaf.push_back(cell);
    ++size.entries;
  }

  if (level.empty()) {  // one leaf or none: the root is that leaf
    tables.WriteNode(kRootNode, leaf, 0);
    tables.WriteChildren(kRootNode, leaf, true);
  } else {
    writeLeaf();
    int height = 1;  // of the nodes that take `level` as their children
    while (level.size() > capacity) {
      std::vector<Cell> above;
      for (std::size_t first = 0; first < level.size(); first += capacity) {
        const std::vector<Cell> children(
            level.begin() + static_cast<std::ptrdiff_t>(first),
            level.begin() + static_cast<std::ptrdiff_t>(std::min(first + capacity, level.size())));
        tables.WriteNode(nextNode, children, height);
        tables.WriteChildren(nextNode, children, false);
        above.push_back(Cell{nextNode, BoundsOf(children)});
        ++nextNode;
      }
      level = std::move(above);
      ++height;
    }
    tables.WriteNode(kRootNode, level, height);
    tables.WriteChildren(kRootNode, level, false);
    size.height = height;
  }
  size.nodes = tables.Nodes();
  return size;
}

}  // namespace zelvane
