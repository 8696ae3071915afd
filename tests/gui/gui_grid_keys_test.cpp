// Where the keys move the current cell of a grid, as plain numbers.

#include <QTest>

#include <climits>

#include "shell/window/GridKeys.h"

using namespace zelvane;

// Checks CellAfterKey against a table of cases, each giving a key, the state of Ctrl, the current
// cell, the page size and the row count, then the cell expected. Qt Test pairs the two slots by
// name: cellAfterKey_data fills the table, then cellAfterKey runs once per row of it. GridKey is
// declared a metatype because the table stores its values by type.
Q_DECLARE_METATYPE(zelvane::GridKey)

class GridKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void cellAfterKey_data();
  void cellAfterKey();
};

void GridKeysTest::cellAfterKey_data() {
  // The values streamed into each row below must follow the order and types of these columns, and
  // the fetches use the same names.
  QTest::addColumn<GridKey>("key");
  QTest::addColumn<bool>("control");
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("column");
  QTest::addColumn<int>("pageRows");
  QTest::addColumn<int>("rowCount");
  QTest::addColumn<int>("expectedRow");
  QTest::addColumn<int>("expectedColumn");

  // A point table of 100 scrolling rows and 3 columns, 20 rows to a page.
  QTest::newRow("up") << GridKey::Up << false << 10 << 1 << 20 << 100 << 9 << 1;
  QTest::newRow("up at the first row") << GridKey::Up << false << 0 << 1 << 20 << 100 << 0 << 1;
  QTest::newRow("down") << GridKey::Down << false << 10 << 1 << 20 << 100 << 11 << 1;
  QTest::newRow("down at the last row")
      << GridKey::Down << false << 99 << 1 << 20 << 100 << 99 << 1;
  QTest::newRow("ctrl+down is down") << GridKey::Down << true << 10 << 1 << 20 << 100 << 11 << 1;
  QTest::newRow("left") << GridKey::Left << false << 10 << 1 << 20 << 100 << 10 << 0;
  QTest::newRow("left at the first column")
      << GridKey::Left << false << 10 << 0 << 20 << 100 << 10 << 0;
  QTest::newRow("right") << GridKey::Right << false << 10 << 1 << 20 << 100 << 10 << 2;
  QTest::newRow("right at the last column")
      << GridKey::Right << false << 10 << 2 << 20 << 100 << 10 << 2;
  QTest::newRow("page down") << GridKey::PageDown << false << 10 << 1 << 20 << 100 << 30 << 1;
  // 90 + 20 would be row 110, so the move stops at the last row, 99.
  QTest::newRow("page down near the end")
      << GridKey::PageDown << false << 90 << 1 << 20 << 100 << 99 << 1;
  QTest::newRow("page up") << GridKey::PageUp << false << 30 << 2 << 20 << 100 << 10 << 2;
  QTest::newRow("page up near the top")
      << GridKey::PageUp << false << 5 << 2 << 20 << 100 << 0 << 2;
  QTest::newRow("page of no rows moves one")
      << GridKey::PageDown << false << 10 << 0 << 0 << 100 << 11 << 0;
  // The page size is negative here: taken as it is, 10 - (-4) would move down to 14 instead of up
  // to 9.
  QTest::newRow("page up of no rows moves one")
      << GridKey::PageUp << false << 10 << 0 << -4 << 100 << 9 << 0;
  QTest::newRow("home") << GridKey::Home << false << 50 << 2 << 20 << 100 << 50 << 0;
  QTest::newRow("end") << GridKey::End << false << 50 << 0 << 20 << 100 << 50 << 2;
  QTest::newRow("ctrl+home") << GridKey::Home << true << 50 << 2 << 20 << 100 << 0 << 0;
  QTest::newRow("ctrl+end") << GridKey::End << true << 50 << 0 << 20 << 100 << 99 << 2;
  QTest::newRow("ctrl+end on the last row")
      << GridKey::End << true << 99 << 2 << 20 << 100 << 99 << 2;
  // Row -1 stands for no current cell; the column given with it, 2, is dropped and the result is
  // cell 0, 0.
  QTest::newRow("no current cell: down goes to the first cell")
      << GridKey::Down << false << -1 << 2 << 20 << 100 << 0 << 0;
  QTest::newRow("no current cell: ctrl+end goes to the first cell")
      << GridKey::End << true << -1 << 0 << 20 << 100 << 0 << 0;
  QTest::newRow("one row: page down stays")
      << GridKey::PageDown << false << 0 << 1 << 20 << 1 << 0 << 1;
  QTest::newRow("one row: ctrl+end") << GridKey::End << true << 0 << 0 << 20 << 1 << 0 << 2;
  // INT_MAX - 10 + 1000 does not fit in an int, so a plain sum before the limit check would
  // overflow.
  QTest::newRow("page down at the int range's end")
      << GridKey::PageDown << false << INT_MAX - 10 << 0 << 1000 << INT_MAX << INT_MAX - 1 << 0;
  QTest::newRow("ctrl+end of twelve million rows")
      << GridKey::End << true << 7 << 0 << 20 << 12000000 << 11999999 << 2;
}

void GridKeysTest::cellAfterKey() {
  QFETCH(GridKey, key);
  QFETCH(bool, control);
  QFETCH(int, row);
  QFETCH(int, column);
  QFETCH(int, pageRows);
  QFETCH(int, rowCount);
  QFETCH(int, expectedRow);
  QFETCH(int, expectedColumn);
  // The column count is 3 for every case, which makes 2 the last column.
  const GridCell after = CellAfterKey(key, control, {row, column}, pageRows, rowCount, 3);
  // A mismatch here returns from the slot, so the column is compared only when the row is right.
  QCOMPARE(after.row, expectedRow);
  QCOMPARE(after.column, expectedColumn);
}

QTEST_APPLESS_MAIN(GridKeysTest)
#include "gui_grid_keys_test.moc"
