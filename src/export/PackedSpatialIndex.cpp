#include "export/PackedSpatialIndex.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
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

Box BoundsOf(const std::vector<Cell>& cells) {
  Box box = cells.front().box;
  for (const Cell& cell : cells) box.Extend(cell.box);
  return box;
}

}  // namespace

struct PackedSpatialIndex::Tables {
  Tables(sqlite3* db, const std::string& index)
      : nodeInsert(db, "INSERT OR REPLACE INTO " + Quoted(index + "_node") +
                           "(nodeno, data) VALUES (?, ?)"),
        parentInsert(
            db, "INSERT INTO " + Quoted(index + "_parent") + "(nodeno, parentnode) VALUES (?, ?)"),
        rowidInsert(db,
                    "INSERT INTO " + Quoted(index + "_rowid") + "(rowid, nodeno) VALUES (?, ?)") {
    Statement rootSize(db, "SELECT length(data) FROM " + Quoted(index + "_node") +
                               " WHERE nodeno = " + std::to_string(kRootNode));
    if (!rootSize.Step()) rootSize.Fail("the spatial index " + index + " has no root");
    const auto nodeBytes = static_cast<std::size_t>(sqlite3_column_int64(rootSize.get(), 0));
    if (nodeBytes < kNodeHeaderBytes + 2 * kCellBytes)
      throw ExportError("the spatial index " + index + " has nodes of an unknown size");
    Statement rows(db, "SELECT count(*) FROM " + Quoted(index + "_rowid"));
    if (!rows.Step() || sqlite3_column_int64(rows.get(), 0) != 0)
      throw ExportError("the spatial index " + index + " is not empty");
    node.resize(nodeBytes);
    capacity = (nodeBytes - kNodeHeaderBytes) / kCellBytes;
    leaf.reserve(capacity);

    // The rowid rows of a full leaf in one statement: ?1 the leaf, then its features.
    std::string sql = "INSERT INTO " + Quoted(index + "_rowid") + "(rowid, nodeno) VALUES ";
    for (std::size_t i = 0; i < capacity; ++i)
      sql += (i == 0 ? "(?" : ", (?") + std::to_string(i + 2) + ", ?1)";
    fullLeafRowids.emplace(db, sql);
  }

  // Writes one node; `height` is stored in the root only.
  void WriteNode(std::int64_t number, const std::vector<Cell>& cells, int height) {
    std::fill(node.begin(), node.end(), 0);
    PutBigEndian(&node[0], number == kRootNode ? static_cast<std::uint64_t>(height) : 0, 2);
    PutBigEndian(&node[2], cells.size(), 2);
    unsigned char* out = &node[kNodeHeaderBytes];
    for (const Cell& cell : cells) {
      PutBigEndian(out, static_cast<std::uint64_t>(cell.id), 8);
      const float coordinates[] = {cell.box.minX, cell.box.maxX, cell.box.minY, cell.box.maxY};
      for (int i = 0; i < 4; ++i)
        PutBigEndian(out + 8 + 4 * i, std::bit_cast<std::uint32_t>(coordinates[i]), 4);
      out += kCellBytes;
    }
    sqlite3_bind_int64(nodeInsert.get(), 1, number);
    sqlite3_bind_blob(nodeInsert.get(), 2, node.data(), static_cast<int>(node.size()),
                      SQLITE_STATIC);
    nodeInsert.Run();
    ++size.nodes;
  }

  // The rows that find a node from its children: the rowid table for a leaf's features, the
  // parent table for the nodes below.
  void WriteChildren(std::int64_t number, const std::vector<Cell>& cells, bool isLeaf) {
    if (isLeaf && cells.size() == capacity) {
      sqlite3_stmt* insert = fullLeafRowids->get();
      sqlite3_bind_int64(insert, 1, number);
      for (std::size_t i = 0; i < cells.size(); ++i)
        sqlite3_bind_int64(insert, static_cast<int>(i + 2), cells[i].id);
      fullLeafRowids->Run();
      return;
    }
    Statement& insert = isLeaf ? rowidInsert : parentInsert;
    for (const Cell& cell : cells) {
      sqlite3_bind_int64(insert.get(), 1, cell.id);
      sqlite3_bind_int64(insert.get(), 2, number);
      insert.Run();
    }
  }

  void WriteLeaf() {
    WriteNode(nextNode, leaf, 0);
    WriteChildren(nextNode, leaf, true);
    leaves.push_back(Cell{nextNode, BoundsOf(leaf)});
    ++nextNode;
    leaf.clear();
  }

  Statement nodeInsert;
  Statement parentInsert;
  Statement rowidInsert;
  std::optional<Statement> fullLeafRowids;
  std::vector<unsigned char> node;  // the node being encoded
  std::size_t capacity = 0;         // cells per node

  std::vector<Cell> leaf;    // the leaf being filled
  std::vector<Cell> leaves;  // the leaves written, in order
  std::int64_t nextNode = kRootNode + 1;
  std::int64_t lastFid = std::numeric_limits<std::int64_t>::min();
  PackedIndexSize size;
  bool finished = false;
};

PackedSpatialIndex::PackedSpatialIndex(sqlite3* db, const std::string& table,
                                       const std::string& geometryColumn)
    : tables_(std::make_unique<Tables>(db, "rtree_" + table + "_" + geometryColumn)) {}

PackedSpatialIndex::~PackedSpatialIndex() = default;

void PackedSpatialIndex::AddPoint(std::int64_t fid, double x, double y) {
  Tables& t = *tables_;
  if (t.finished) throw std::logic_error("a point added to a finished spatial index");
  if (fid <= t.lastFid) throw std::logic_error("spatial index points out of fid order");
  t.lastFid = fid;
  if (std::isnan(x) || std::isnan(y)) return;
  if (t.leaf.size() == t.capacity) t.WriteLeaf();
  t.leaf.push_back(Cell{fid, Box{RoundedDown(x), RoundedUp(x), RoundedDown(y), RoundedUp(y)}});
  ++t.size.entries;
}

PackedIndexSize PackedSpatialIndex::Finish() {
  Tables& t = *tables_;
  if (t.finished) return t.size;
  t.finished = true;
  if (t.leaves.empty()) {  // one leaf or none: the root is that leaf
    t.WriteNode(kRootNode, t.leaf, 0);
    t.WriteChildren(kRootNode, t.leaf, true);
    return t.size;
  }
  t.WriteLeaf();
  std::vector<Cell> level = std::move(t.leaves);
  int height = 1;  // of the nodes that take `level` as their children
  while (level.size() > t.capacity) {
    std::vector<Cell> above;
    for (std::size_t first = 0; first < level.size(); first += t.capacity) {
      const std::vector<Cell> children(
          level.begin() + static_cast<std::ptrdiff_t>(first),
          level.begin() + static_cast<std::ptrdiff_t>(std::min(first + t.capacity, level.size())));
      t.WriteNode(t.nextNode, children, height);
      t.WriteChildren(t.nextNode, children, false);
      above.push_back(Cell{t.nextNode, BoundsOf(children)});
      ++t.nextNode;
    }
    level = std::move(above);
    ++height;
  }
  t.WriteNode(kRootNode, level, height);
  t.WriteChildren(kRootNode, level, false);
  t.size.height = height;
  return t.size;
}

}  // namespace zelvane
