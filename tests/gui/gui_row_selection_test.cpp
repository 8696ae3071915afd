// Selected rows of a grid as plain data: clicks, Shift, drags, the right button, the row
// count changing under a selection, and one grid taking another's selection.

#include <QStringList>
#include <QTest>

#include "shell/window/RowSelection.h"

using namespace zelvane;

namespace {

// Runs `steps` ("click 4; shift 8; rows 6") on `selection`:
//   click R, shift R    a click on row R, plain or with Shift
//   right R, rightshift R   the right button on row R, plain or with Shift
//   drag R              the mouse dragged to row R
//   current R           row R becomes current
//   all, clear          every row selected; no row selected
//   rows N, reset N     the row count becomes N; a new table of N rows
bool Run(RowSelection& selection, const QString& steps) {
  // Skipping empty parts lets an empty string run no steps, so such a data row checks the
  // selection as constructed. A part holding only spaces isn't skipped: it trims to an empty verb
  // and makes Run fail, so "click 4; " with a trailing space is an error.
  for (const QString& step : steps.split(';', Qt::SkipEmptyParts)) {
    const QStringList words = step.trimmed().split(' ');
    const QString& verb = words[0];
    // A missing or unreadable number becomes 0, so "click" alone would act on row 0 rather than
    // fail.
    const int n = words.size() > 1 ? words[1].toInt() : 0;
    if (verb == "click") {
      selection.Click(n, false);
    } else if (verb == "shift") {
      selection.Click(n, true);
    } else if (verb == "right") {
      selection.RightClick(n, false);
    } else if (verb == "rightshift") {
      selection.RightClick(n, true);
    } else if (verb == "drag") {
      selection.ExtendTo(n);
    } else if (verb == "current") {
      selection.SetCurrent(n);
    } else if (verb == "all") {
      selection.SelectAll();
    } else if (verb == "clear") {
      selection.ClearRows();
    } else if (verb == "rows") {
      selection.SetRowCount(n);
    } else if (verb == "reset") {
      selection.Reset(n);
    } else {
      // A mistyped verb fails the calling test through QVERIFY. Steps before it have already been
      // applied.
      return false;
    }
  }
  return true;
}

// "2-5 8-9"; "" when nothing is selected.
QString Ranges(const RowSelection& selection) {
  QStringList ranges;
  for (const RowRange& range : selection.Ranges()) {
    // Both ends are inclusive, so a single row 4 prints as "4-4".
    ranges << QStringLiteral("%1-%2").arg(range.first).arg(range.last);
  }
  return ranges.join(' ');
}

}  // namespace

// Qt Test finds the private slots through the meta-object and pairs each test with the slot of the
// same name plus _data. The test then runs once per data row, so renaming one of a pair means
// renaming the other.
class RowSelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void steps_data();
  void steps();
  void follow_data();
  void follow();
};

void RowSelectionTest::steps_data() {
  QTest::addColumn<int>("rowCount");
  QTest::addColumn<QString>("steps");
  QTest::addColumn<QString>("ranges");
  // Column types must match both the values streamed in and the QFETCH type, which is why the
  // counts below are written as 0LL and not 0.
  QTest::addColumn<long long>("count");
  // For the current row and the anchor, -1 stands for none.
  QTest::addColumn<int>("current");
  QTest::addColumn<int>("anchor");

  QTest::newRow("nothing at first") << 10 << ""
                                    << "" << 0LL << -1 << -1;
  QTest::newRow("click selects one row and anchors") << 10 << "click 4"
                                                     << "4-4" << 1LL << 4 << 4;
  QTest::newRow("a second click starts over") << 10 << "click 4; click 7"
                                              << "7-7" << 1LL << 7 << 7;
  QTest::newRow("shift-click below the anchor") << 10 << "click 4; shift 8"
                                                << "4-8" << 5LL << 8 << 4;
  QTest::newRow("shift-click above the anchor") << 10 << "click 4; shift 1"
                                                << "1-4" << 4LL << 1 << 4;
  // The second Shift-click replaces the range instead of adding to it: 4-8 becomes 2-4, not 2-8,
  // because the anchor stays at 4.
  QTest::newRow("shift-clicks turn around the anchor") << 10 << "click 4; shift 8; shift 2"
                                                       << "2-4" << 3LL << 2 << 4;
  // With no anchor set, the current row 3 serves as one and is kept as the anchor afterwards.
  QTest::newRow("shift without anchor grows from the current row") << 10 << "current 3; shift 6"
                                                                   << "3-6" << 4LL << 6 << 3;
  QTest::newRow("shift with nothing chosen takes the row alone") << 10 << "shift 6"
                                                                 << "6-6" << 1LL << 6 << 6;
  QTest::newRow("drag across rows") << 10 << "click 5; drag 6; drag 9"
                                    << "5-9" << 5LL << 9 << 5;
  QTest::newRow("drag back past the anchor") << 10 << "click 5; drag 9; drag 2"
                                             << "2-5" << 4LL << 2 << 5;
  QTest::newRow("drag below the last row stops there") << 10 << "click 5; drag 40"
                                                       << "5-9" << 5LL << 9 << 5;
  // Row -3 is clamped to 0, so the range holds rows 0 to 5, six in all.
  QTest::newRow("drag above the first row stops there") << 10 << "click 5; drag -3"
                                                        << "0-5" << 6LL << 0 << 5;
  QTest::newRow("click past the end takes the last row") << 10 << "click 25"
                                                         << "9-9" << 1LL << 9 << 9;
  // Outside 2-4, the right button acts like a plain click, moving the anchor from 2 to 7 as well.
  QTest::newRow("right button outside the selection takes its row")
      << 10 << "click 2; shift 4; right 7"
      << "7-7" << 1LL << 7 << 7;
  // Only the current row moves, from 5 to 3; range and anchor stay, so a later Shift-click would
  // still grow from row 2.
  QTest::newRow("right button inside the selection keeps it") << 10 << "click 2; shift 5; right 3"
                                                              << "2-5" << 4LL << 3 << 2;
  // Row 8 lies outside the selection, yet with Shift only the current row moves there. The current
  // row therefore need not be a selected one.
  QTest::newRow("right button with shift keeps the selection") << 10 << "click 2; rightshift 8"
                                                               << "2-2" << 1LL << 8 << 2;
  QTest::newRow("all rows, current row and anchor kept") << 10 << "click 3; all"
                                                         << "0-9" << 10LL << 3 << 3;
  QTest::newRow("clear keeps current row and anchor") << 10 << "click 3; shift 5; clear"
                                                      << "" << 0LL << 5 << 3;
  QTest::newRow("fewer rows cut the range") << 10 << "click 2; shift 8; rows 6"
                                            << "2-5" << 4LL << 5 << 2;
  // The range 7-8 lies wholly past the new last row 4, so it is dropped rather than squeezed to
  // 4-4. Current row and anchor are clamped to 4 instead.
  QTest::newRow("fewer rows than the range starts at drop it") << 10 << "click 7; shift 8; rows 5"
                                                               << "" << 0LL << 4 << 4;
  // The range is 3-8 with its anchor at the lower end, row 8. Cutting to five rows leaves 3-4, and
  // the anchor follows the cut end to 4 while current row 3 still fits.
  QTest::newRow("fewer rows move the anchor to the last row") << 10 << "click 8; shift 3; rows 5"
                                                              << "3-4" << 2LL << 3 << 4;
  QTest::newRow("after shrinking, shift grows from the moved anchor")
      << 10 << "click 8; rows 5; shift 1"
      << "1-4" << 4LL << 1 << 4;
  QTest::newRow("no rows left clears everything") << 10 << "click 3; rows 0"
                                                  << "" << 0LL << -1 << -1;
  QTest::newRow("more rows keep the selection") << 10 << "click 3; shift 5; rows 20"
                                                << "3-5" << 3LL << 5 << 3;
  QTest::newRow("more rows, then a click in them") << 10 << "rows 20; click 15; shift 19"
                                                   << "15-19" << 5LL << 19 << 15;
  // The row count stays 10, so this separates reset from rows: a reset clears even when the count
  // doesn't change.
  QTest::newRow("a new table clears everything") << 10 << "click 3; shift 5; reset 10"
                                                 << "" << 0LL << -1 << -1;
  // With no rows there is nothing to clamp to, so every step must leave current row and anchor at
  // -1 instead of producing row 0.
  QTest::newRow("an empty table takes nothing")
      << 0 << "click 0; shift 3; drag 2; right 1; all; current 0"
      << "" << 0LL << -1 << -1;
  QTest::newRow("one row") << 1 << "click 0; shift 5; drag -2"
                           << "0-0" << 1LL << 0 << 0;
}

void RowSelectionTest::steps() {
  QFETCH(int, rowCount);
  QFETCH(QString, steps);
  QFETCH(QString, ranges);
  QFETCH(long long, count);
  QFETCH(int, current);
  QFETCH(int, anchor);
  RowSelection selection(rowCount);
  QVERIFY(Run(selection, steps));
  QCOMPARE(Ranges(selection), ranges);
  QCOMPARE(selection.SelectedCount(), count);
  QCOMPARE(selection.Current(), current);
  QCOMPARE(selection.Anchor(), anchor);
  // Contains agrees with the ranges on every row and one beyond either end.
  for (int row = -1; row <= selection.RowCount(); ++row) {
    // Membership is worked out from the ranges alone, giving an answer independent of Contains.
    // For an empty table the loop still tries rows -1 and 0.
    bool inside = false;
    for (const RowRange& range : selection.Ranges()) {
      inside = inside || (row >= range.first && row <= range.last);
    }
    QVERIFY2(selection.Contains(row) == inside, qPrintable(QStringLiteral("row %1").arg(row)));
  }
}

void RowSelectionTest::follow_data() {
  QTest::addColumn<int>("leaderRows");
  QTest::addColumn<QString>("leaderSteps");
  QTest::addColumn<int>("followerRows");
  QTest::addColumn<QString>("followerSteps");
  QTest::addColumn<QString>("ranges");
  QTest::addColumn<int>("current");
  QTest::addColumn<int>("anchor");
  QTest::addColumn<bool>("same");

  QTest::newRow("same shape takes everything") << 10 << "click 2; shift 6" << 10 << "click 9"
                                               << "2-6" << 6 << 2 << true;
  // The leader's 2-8 is cut to 2-4 and its anchor 2 fits. Its current row 8 doesn't, so the
  // follower keeps its own, which is still -1.
  QTest::newRow("a shorter table takes the rows it has") << 10 << "click 2; shift 8" << 5 << ""
                                                         << "2-4" << -1 << 2 << false;
  // Range, current row and anchor are all at 7, beyond five rows. The follower loses its selected
  // row 1 but keeps 1 as current row and anchor.
  QTest::newRow("a current row beyond the table leaves its own")
      << 10 << "click 7" << 5 << "click 1"
      << "" << 1 << 1 << false;
  // A leader without an anchor passes on -1, replacing the follower's 3. This differs from an
  // anchor out of reach, which leaves the follower's own in place.
  QTest::newRow("no selection in the leader clears the rows")
      << 10 << "current 4" << 10 << "click 3"
      << "" << 4 << -1 << true;
  QTest::newRow("all rows of a longer leader") << 20 << "click 5; all" << 8 << ""
                                               << "0-7" << 5 << 5 << false;
}

void RowSelectionTest::follow() {
  QFETCH(int, leaderRows);
  QFETCH(QString, leaderSteps);
  QFETCH(int, followerRows);
  QFETCH(QString, followerSteps);
  QFETCH(QString, ranges);
  QFETCH(int, current);
  QFETCH(int, anchor);
  QFETCH(bool, same);
  RowSelection leader(leaderRows);
  RowSelection follower(followerRows);
  QVERIFY(Run(leader, leaderSteps));
  // The follower gets its own state before Follow, so the checks can tell values taken over from
  // values kept.
  QVERIFY(Run(follower, followerSteps));
  follower.Follow(leader);
  QCOMPARE(Ranges(follower), ranges);
  QCOMPARE(follower.Current(), current);
  QCOMPARE(follower.Anchor(), anchor);
  QCOMPARE(follower.SameAs(leader), same);
  // Following takes over the selection but never the leader's row count.
  QCOMPARE(follower.RowCount(), followerRows);
}

// The appless main creates no application object, which is enough here because the tests use plain
// data and no widgets or event loop.
QTEST_APPLESS_MAIN(RowSelectionTest)
#include "gui_row_selection_test.moc"
