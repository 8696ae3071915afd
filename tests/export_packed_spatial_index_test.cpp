// The packed spatial index against SQLite's own R-tree filled row by row from the same points
// (as the GeoPackage insert trigger fills it): the same boxes, the same answers to window
// queries, the expected shape of the tree, a tree SQLite's checker accepts, and one that stays
// whole when SQLite later inserts, moves and deletes rows in it.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/ExportError.h"
#include "export/PackedSpatialIndex.h"

namespace zelvane {
namespace {

constexpr const char* kIndex = "rtree_survey_geom";
constexpr const char* kReference = "reference";

class Database {
 public:
  Database() { EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* get() const { return db_; }

  void Exec(const std::string& sql) {
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << sql << ": " << (message ? message : "");
    sqlite3_free(message);
  }

  // The first column of every row.
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(statement);
    return values;
  }
  std::string Value(const std::string& sql) {
    const std::vector<std::string> values = Column(sql);
    return values.empty() ? "no row" : values.front();
  }

 private:
  sqlite3* db_ = nullptr;
};

struct Point {
  std::int64_t fid;
  double x, y;
};

// Twelve sensors 0.25 apart across a cart that runs profiles of 40 samples 0.5 apart, back and
// forth, the profiles 3.1 apart: coordinates of both signs that no float holds exactly. Fids
// from 7 up with gaps, as a layer has after deletions.
std::vector<Point> SurveyPoints(int count) {
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    const int sample = i / 12;
    const int sensor = i % 12;
    const int profile = sample / 40;
    const int along = profile % 2 == 0 ? sample % 40 : 39 - sample % 40;
    points.push_back(Point{7 + i + i / 100, -250.0 + 3.1 * profile + 0.25 * sensor + 0.0123,
                           -3.0 + 0.5 * along + 0.0456});
  }
  return points;
}

// Both indexes made empty; the reference filled through the virtual table.
void CreateIndexes(Database& db, const std::vector<Point>& points) {
  for (const char* name : {kIndex, kReference})
    db.Exec(std::string("CREATE VIRTUAL TABLE ") + name +
            " USING rtree(id, minx, maxx, miny, maxy)");
  db.Exec("BEGIN");
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.get(), "INSERT INTO reference VALUES (?, ?, ?, ?, ?)", -1,
                               &insert, nullptr),
            SQLITE_OK);
  for (const Point& p : points) {
    if (std::isnan(p.x) || std::isnan(p.y)) continue;
    sqlite3_bind_int64(insert, 1, p.fid);
    sqlite3_bind_double(insert, 2, p.x);
    sqlite3_bind_double(insert, 3, p.x);
    sqlite3_bind_double(insert, 4, p.y);
    sqlite3_bind_double(insert, 5, p.y);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  db.Exec("COMMIT");
}

PackedIndexSize Pack(Database& db, const std::vector<Point>& points) {
  db.Exec("BEGIN");
  PackedSpatialIndex index(db.get(), "survey", "geom");
  for (const Point& p : points) index.AddPoint(p.fid, p.x, p.y);
  const PackedIndexSize size = index.Finish();
  db.Exec("COMMIT");
  return size;
}

struct Window {
  double minX, minY, maxX, maxY;
};

// Windows whose edges lie between the points, so the 32-bit boxes cannot blur the answer.
const Window kWindows[] = {
    {-250.1, -3.1, -249.4, -1.8},   // the first samples of the first profile
    {-247.2, 4.1, -244.0, 9.3},     // across the second profile
    {-251.0, -4.0, 1000.0, 100.0},  // everything
    {-230.0, 0.0, -180.3, 0.1},     // a thin strip across many profiles
    {500.0, 500.0, 600.0, 600.0},   // nothing
};

std::set<std::int64_t> Inside(const std::vector<Point>& points, const Window& w) {
  std::set<std::int64_t> fids;
  for (const Point& p : points)
    if (p.x >= w.minX && p.x <= w.maxX && p.y >= w.minY && p.y <= w.maxY) fids.insert(p.fid);
  return fids;
}

std::set<std::int64_t> Query(Database& db, const char* index, const Window& w) {
  std::set<std::int64_t> fids;
  for (const std::string& id : db.Column(
           std::string("SELECT id FROM ") + index + " WHERE maxx >= " + std::to_string(w.minX) +
           " AND minx <= " + std::to_string(w.maxX) + " AND maxy >= " + std::to_string(w.minY) +
           " AND miny <= " + std::to_string(w.maxY)))
    fids.insert(std::stoll(id));
  return fids;
}

// Every box of the packed index equals the reference's, and no row is missing on either side.
void ExpectSameBoxes(Database& db, std::size_t count) {
  EXPECT_EQ(db.Value(std::string("SELECT count(*) FROM ") + kIndex), std::to_string(count));
  EXPECT_EQ(db.Value(std::string("SELECT count(*) FROM ") + kReference), std::to_string(count));
  EXPECT_EQ(db.Value(std::string("SELECT count(*) FROM ") + kIndex + " p JOIN " + kReference +
                     " r ON p.id = r.id WHERE p.minx = r.minx AND p.maxx = r.maxx AND p.miny = "
                     "r.miny AND p.maxy = r.maxy"),
            std::to_string(count));
}

void ExpectQueriesAnswered(Database& db, const std::vector<Point>& points) {
  for (const Window& w : kWindows) {
    SCOPED_TRACE(::testing::Message()
                 << "window " << w.minX << " " << w.minY << " " << w.maxX << " " << w.maxY);
    const std::set<std::int64_t> expected = Inside(points, w);
    EXPECT_EQ(Query(db, kIndex, w), expected);
    EXPECT_EQ(Query(db, kReference, w), expected);
  }
}

TEST(PackedSpatialIndex, HoldsTheBoxesSQLiteWouldAndAnswersWindows) {
  // 51 cells fill a node of a 4096-byte page.
  const struct {
    int points;
    std::uint64_t nodes;
    int height;
  } cases[] = {
      {0, 1, 0},          // an empty root
      {1, 1, 0},          // the root is the only leaf
      {51, 1, 0},         // a full root leaf
      {52, 3, 1},         // two leaves under the root
      {2601, 52, 1},      // 51 full leaves
      {2602, 55, 2},      // 52 leaves, 2 nodes above them, the root
      {132652, 2657, 3},  // 2602 leaves, 52 and 2 nodes above them, the root
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.points << " points");
    Database db;
    const std::vector<Point> points = SurveyPoints(c.points);
    CreateIndexes(db, points);
    const PackedIndexSize size = Pack(db, points);
    EXPECT_EQ(size.entries, static_cast<std::uint64_t>(c.points));
    EXPECT_EQ(size.nodes, c.nodes);
    EXPECT_EQ(size.height, c.height);
    EXPECT_EQ(db.Value(std::string("SELECT rtreecheck('") + kIndex + "')"), "ok");
    EXPECT_EQ(db.Value(std::string("SELECT count(*) FROM ") + kIndex + "_node"),
              std::to_string(c.nodes));
    ExpectSameBoxes(db, points.size());
    ExpectQueriesAnswered(db, points);
  }
}

TEST(PackedSpatialIndex, LeavesOutPointsThatAreNotNumbers) {
  std::vector<Point> points = SurveyPoints(3000);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t i : {std::size_t{0}, std::size_t{51}, std::size_t{52}, std::size_t{2999}})
    points[i].x = nan;
  points[700].y = nan;
  Database db;
  CreateIndexes(db, points);
  const PackedIndexSize size = Pack(db, points);
  EXPECT_EQ(size.entries, 2995u);
  EXPECT_EQ(db.Value(std::string("SELECT rtreecheck('") + kIndex + "')"), "ok");
  ExpectSameBoxes(db, 2995);
  ExpectQueriesAnswered(db, points);
}

// A file opened later for editing: SQLite's own insertions, moves and deletions (which split,
// shrink and reinsert nodes) work on the packed tree.
TEST(PackedSpatialIndex, StaysWholeUnderLaterEdits) {
  std::vector<Point> points = SurveyPoints(6000);
  Database db;
  CreateIndexes(db, points);
  Pack(db, points);

  std::vector<Point> edited;
  for (const Point& p : points)
    if (p.fid % 3 != 0) edited.push_back(p);
  for (int i = 0; i < 200; ++i) edited.push_back(Point{100000 + i, -249.9 + 0.01 * i, -2.9});
  edited[10].x += 40.0;  // moved
  db.Exec("BEGIN");
  for (const char* index : {kIndex, kReference}) {
    db.Exec(std::string("DELETE FROM ") + index + " WHERE id % 3 = 0");
    for (int i = 0; i < 200; ++i) {
      const std::string x = std::to_string(-249.9 + 0.01 * i);
      db.Exec(std::string("INSERT INTO ") + index + " VALUES (" + std::to_string(100000 + i) +
              ", " + x + ", " + x + ", -2.9, -2.9)");
    }
    db.Exec(std::string("UPDATE ") + index +
            " SET minx = minx + 40, maxx = maxx + 40 WHERE id = " + std::to_string(edited[10].fid));
  }
  db.Exec("COMMIT");
  EXPECT_EQ(db.Value(std::string("SELECT rtreecheck('") + kIndex + "')"), "ok");
  ExpectSameBoxes(db, edited.size());
  ExpectQueriesAnswered(db, edited);
}

TEST(PackedSpatialIndex, RefusesAMissingOrFilledIndex) {
  const struct {
    const char* label;
    const char* setup;
  } cases[] = {
      {"no index", "CREATE TABLE survey(fid INTEGER PRIMARY KEY)"},
      {"an index already filled",
       "CREATE VIRTUAL TABLE rtree_survey_geom USING rtree(id, minx, maxx, miny, maxy);"
       "INSERT INTO rtree_survey_geom VALUES (1, 2, 2, 3, 3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Database db;
    db.Exec(c.setup);
    EXPECT_THROW(PackedSpatialIndex(db.get(), "survey", "geom"), ExportError);
  }
}

TEST(PackedSpatialIndex, TakesPointsInFidOrderOnlyAndNoneAfterFinish) {
  Database db;
  db.Exec("CREATE VIRTUAL TABLE rtree_survey_geom USING rtree(id, minx, maxx, miny, maxy)");
  PackedSpatialIndex index(db.get(), "survey", "geom");
  index.AddPoint(5, 1.0, 2.0);
  EXPECT_THROW(index.AddPoint(5, 1.0, 2.0), std::logic_error);
  EXPECT_THROW(index.AddPoint(4, 1.0, 2.0), std::logic_error);
  index.AddPoint(6, 1.0, 2.0);
  EXPECT_EQ(index.Finish().entries, 2u);
  EXPECT_THROW(index.AddPoint(7, 1.0, 2.0), std::logic_error);
}

}  // namespace
}  // namespace zelvane
