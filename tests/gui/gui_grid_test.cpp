// The grid on its own: a view that holds only the rows in sight, a scroll bar over all rows,
// whole-row selection and the keys, the mouse and the wheel acting on the whole table.

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

#include "shell/window/ScrollGroup.h"
#include "shell/window/StringGridView.h"

using namespace zelvane;

Q_DECLARE_METATYPE(Qt::ScrollBarPolicy)

namespace {

// Rows whose first cell tells the grid row: "row:column".
class NumberedGridModel : public GridRowsModel {
 public:
  NumberedGridModel(GridPart part, long long rows) : GridRowsModel(part, 1, nullptr), rows_(rows) {}

  void SetRows(long long rows) {
    BeginChange();
    rows_ = rows;
    EndChange();
  }

 protected:
  long long TableRowCount() const override { return rows_; }
  int TableColumnCount() const override { return 3; }
  QString CellDisplay(int column, long long tableRow) const override {
    return QStringLiteral("%1:%2").arg(tableRow).arg(column);
  }

 private:
  long long rows_;
};

// One caption row and one row below it, every cell holding the same text.
class SameTextGridModel : public GridRowsModel {
 public:
  SameTextGridModel(GridPart part, QString text)
      : GridRowsModel(part, 1, nullptr), text_(std::move(text)) {}

 protected:
  long long TableRowCount() const override { return 2; }
  int TableColumnCount() const override { return 3; }
  QString CellDisplay(int, long long) const override { return text_; }

 private:
  QString text_;
};

struct TestGrid {
  explicit TestGrid(long long rows, QSize size = QSize(300, 400))
      : fixed(GridPart::Fixed, rows),
        body(GridPart::Body, rows),
        grid(std::make_unique<StringGridView>(QStringLiteral("Numbered"), &fixed, &body)) {
    grid->SetColumnWidth(60);
    grid->resize(size);
  }
  // The grid goes before its models.
  ~TestGrid() { grid.reset(); }

  NumberedGridModel fixed;
  NumberedGridModel body;
  std::unique_ptr<StringGridView> grid;
};

bool Shown(StringGridView& grid) {
  grid.show();
  if (!QTest::qWaitForWindowExposed(&grid)) return false;
  QCoreApplication::processEvents();
  return true;
}

// Grid row shown at row `windowRow` of the view.
int GridRowOf(const StringGridView& grid, int windowRow) {
  return grid.FixedRowCount() + grid.WindowModel()->FirstRow() + windowRow;
}

// The rows the view itself shows selected, as grid rows.
QList<int> ViewSelectedRows(const StringGridView& grid) {
  QList<int> rows;
  for (const QModelIndex& index : grid.BodyView()->selectionModel()->selectedRows()) {
    rows << GridRowOf(grid, index.row());
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The current row the view itself shows, as a grid row; -1 when none is in it.
int ViewCurrentRow(const StringGridView& grid) {
  const QModelIndex current = grid.BodyView()->selectionModel()->currentIndex();
  return current.isValid() ? GridRowOf(grid, current.row()) : -1;
}

// Grid rows [first, last] that lie in the view's window.
QList<int> WindowPart(const StringGridView& grid, int first, int last) {
  QList<int> rows;
  const int windowFirst = GridRowOf(grid, 0);
  const int windowLast = GridRowOf(grid, grid.WindowModel()->rowCount() - 1);
  for (int r = std::max(first, windowFirst); r <= std::min(last, windowLast); ++r) rows << r;
  return rows;
}

// Viewport point in the middle of row `windowRow` of the view, first column.
QPoint RowPoint(const StringGridView& grid, int windowRow) {
  return QPoint(10, windowRow * grid.RowHeight() + grid.RowHeight() / 2);
}

void SendMouse(const StringGridView& grid, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* viewport = grid.BodyView()->viewport();
  QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), button, buttons,
                    modifiers);
  QApplication::sendEvent(viewport, &event);
}

void Key(const StringGridView& grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         int times = 1) {
  for (int i = 0; i < times; ++i) QTest::keyClick(grid.BodyView(), key, modifiers);
}

// The selected rows as "first-last" ranges, "3-20 40-41".
QString Ranges(const StringGridView& grid) {
  QStringList ranges;
  for (const StringGridView::RowRange& range : grid.SelectedRanges()) {
    ranges << QStringLiteral("%1-%2").arg(range.first).arg(range.last);
  }
  return ranges.join(' ');
}

// The current row is in view, wholly.
bool CurrentInView(const StringGridView& grid) {
  const int row = grid.SelectedRow();
  return row >= grid.TopRow() && row < grid.TopRow() + grid.VisibleRowCount();
}

}  // namespace

class GridTest : public QObject {
  Q_OBJECT

 private slots:
  void scrollBarSpansAllRows();
  void keysMoveTheWindowPastItsEdges();
  void rangeSelectionAcrossWindowMoves();
  void dragSelectsAndScrollsAtTheEdge();
  void wheelMovesTheWindow();
  void twelveMillionRowsCostAFewHeaderRows();
  void tableResetKeepsTheWindowInTheTable();
  void groupFollowsRangesAcrossWindowMoves();
  void cellsTooNarrowShowAMarkAndATooltip_data();
  void cellsTooNarrowShowAMarkAndATooltip();
  void partlyCoveredColumnCutsToWhatIsSeen();
  void sidewaysOnlyWithAHorizontalBar_data();
  void sidewaysOnlyWithAHorizontalBar();
};

void GridTest::scrollBarSpansAllRows() {
  TestGrid t(1000);
  StringGridView& grid = *t.grid;
  QVERIFY(Shown(grid));
  const int visible = grid.VisibleRowCount();
  QVERIFY(visible > 5);
  QScrollBar* bar = grid.VerticalScrollBar();
  QCOMPARE(bar->minimum(), 0);
  QCOMPARE(bar->maximum(), 999 - visible);
  QCOMPARE(bar->pageStep(), visible);
  QVERIFY(bar->isVisible());
  // The view itself never scrolls up or down.
  QCOMPARE(grid.BodyView()->verticalScrollBar()->maximum(), 0);
  QVERIFY(grid.WindowModel()->rowCount() <= visible + 2);
  // The fixed rows end where the scrolling rows end, the bar to the right of both.
  QCOMPARE(grid.FixedRowsView()->viewport()->width(), grid.BodyView()->viewport()->width());
  QCOMPARE(grid.FixedRowsView()->viewport()->mapTo(&grid, QPoint()).x(),
           grid.BodyView()->viewport()->mapTo(&grid, QPoint()).x());
  QCOMPARE(bar->geometry().left(), grid.BodyView()->geometry().right() + 1);

  // A taller grid shows more rows and scrolls fewer.
  grid.resize(300, 600);
  QTRY_VERIFY(grid.VisibleRowCount() > visible);
  QCOMPARE(bar->maximum(), 999 - grid.VisibleRowCount());
  bar->setValue(bar->maximum());
  QCOMPARE(grid.TopRow(), 1000 - grid.VisibleRowCount());
  QCOMPARE(
      grid.WindowModel()->data(grid.WindowModel()->index(grid.VisibleRowCount() - 1, 0)).toString(),
      QStringLiteral("999:0"));

  // No bar: the range is kept all the same, for the wheel and the group.
  grid.SetScrollBars(Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff);
  QCOMPARE(grid.VerticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QVERIFY(bar->isHidden());
  QCOMPARE(bar->maximum(), 999 - grid.VisibleRowCount());
  QTRY_COMPARE(grid.FixedRowsView()->viewport()->width(), grid.BodyView()->viewport()->width());
  QCOMPARE(grid.BodyView()->width(), grid.contentsRect().width());

  // As needed: none for a table that fits.
  TestGrid small(5);
  QVERIFY(Shown(*small.grid));
  QCOMPARE(small.grid->VerticalScrollBar()->maximum(), 0);
  QVERIFY(small.grid->VerticalScrollBar()->isHidden());
  QCOMPARE(small.grid->WindowModel()->rowCount(), 4);
}

void GridTest::keysMoveTheWindowPastItsEdges() {
  TestGrid t(200);
  StringGridView& grid = *t.grid;
  QVERIFY(Shown(grid));
  grid.BodyView()->setFocus();
  const int visible = grid.VisibleRowCount();
  grid.SelectRow(1);
  QCOMPARE(grid.TopRow(), 1);

  // Down past the last row in view: the window moves, the current row last in view.
  Key(grid, Qt::Key_Down, Qt::NoModifier, visible + 4);
  QCOMPARE(grid.SelectedRow(), visible + 5);
  QCOMPARE(grid.TopRow(), grid.SelectedRow() - visible + 1);
  QCOMPARE(ViewCurrentRow(grid), grid.SelectedRow());
  QCOMPARE(ViewSelectedRows(grid), QList<int>{grid.SelectedRow()});
  const QModelIndex current = grid.BodyView()->selectionModel()->currentIndex();
  QCOMPARE(grid.WindowModel()->data(current).toString(),
           QStringLiteral("%1:0").arg(grid.SelectedRow()));
  QVERIFY(grid.BodyView()->verticalHeader()->count() <= visible + 2);

  // A page down moves a page of rows.
  int before = grid.SelectedRow();
  Key(grid, Qt::Key_PageDown);
  QCOMPARE(grid.SelectedRow(), before + visible);
  QVERIFY(CurrentInView(grid));

  // To the end and back.
  Key(grid, Qt::Key_End, Qt::ControlModifier);
  QCOMPARE(grid.SelectedRow(), 199);
  QCOMPARE(grid.TopRow(), 200 - visible);
  QCOMPARE(grid.VerticalScrollBar()->value(), grid.VerticalScrollBar()->maximum());
  QCOMPARE(ViewCurrentRow(grid), 199);
  Key(grid, Qt::Key_Down);
  QCOMPARE(grid.SelectedRow(), 199);
  before = grid.TopRow();
  Key(grid, Qt::Key_PageUp);
  QCOMPARE(grid.SelectedRow(), 199 - visible);
  QVERIFY(CurrentInView(grid));
  QVERIFY(grid.TopRow() < before);
  Key(grid, Qt::Key_Home, Qt::ControlModifier);
  QCOMPARE(grid.SelectedRow(), 1);
  QCOMPARE(grid.TopRow(), 1);
  Key(grid, Qt::Key_Up);
  QCOMPARE(grid.SelectedRow(), 1);
  QCOMPARE(ViewSelectedRows(grid), QList<int>{1});

  // Up past the first row in view.
  grid.SetTopRow(120);
  grid.SelectRow(125);
  QCOMPARE(grid.TopRow(), 120);
  Key(grid, Qt::Key_Up, Qt::NoModifier, 7);
  QCOMPARE(grid.SelectedRow(), 118);
  QCOMPARE(grid.TopRow(), 118);
  QCOMPARE(ViewCurrentRow(grid), 118);

  // Scrolled away, the view shows no current row; the next key brings it back.
  grid.SetTopRow(20);
  QCOMPARE(ViewCurrentRow(grid), -1);
  QVERIFY(ViewSelectedRows(grid).isEmpty());
  QCOMPARE(grid.SelectedRow(), 118);
  Key(grid, Qt::Key_Down);
  QCOMPARE(grid.SelectedRow(), 119);
  QVERIFY(CurrentInView(grid));
}

void GridTest::rangeSelectionAcrossWindowMoves() {
  TestGrid t(500);
  StringGridView& grid = *t.grid;
  QVERIFY(Shown(grid));
  grid.BodyView()->setFocus();
  const int visible = grid.VisibleRowCount();

  QTest::mouseClick(grid.BodyView()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(grid, 2));
  QCOMPARE(grid.SelectedRow(), 3);
  QCOMPARE(grid.SelectedRowCount(), 1LL);

  // Shift+Down past the edge: the range grows beyond the rows in view.
  Key(grid, Qt::Key_Down, Qt::ShiftModifier, visible + 10);
  const int end = 3 + visible + 10;
  QCOMPARE(grid.SelectedRow(), end);
  QCOMPARE(Ranges(grid), QStringLiteral("3-%1").arg(end));
  QCOMPARE(grid.SelectedRowCount(), static_cast<long long>(visible + 11));
  QVERIFY(grid.TopRow() > 3);
  QVERIFY(grid.IsRowSelected(3) && grid.IsRowSelected(end) && !grid.IsRowSelected(end + 1));
  QCOMPARE(ViewSelectedRows(grid), WindowPart(grid, 3, end));

  // Scrolled far below it, the range stays and the view shows none of it.
  grid.VerticalScrollBar()->setValue(300);
  QCOMPARE(grid.TopRow(), 301);
  QCOMPARE(grid.SelectedRowCount(), static_cast<long long>(visible + 11));
  QVERIFY(ViewSelectedRows(grid).isEmpty());
  QCOMPARE(ViewCurrentRow(grid), -1);

  // Shift+click there: from the anchor, out of sight, to the row clicked.
  QTest::mouseClick(grid.BodyView()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    RowPoint(grid, 4));
  QCOMPARE(grid.SelectedRow(), 305);
  QCOMPARE(Ranges(grid), QStringLiteral("3-305"));
  QCOMPARE(ViewSelectedRows(grid), WindowPart(grid, 3, 305));
  QCOMPARE(grid.TopRow(), 301);  // a click does not scroll
  Key(grid, Qt::Key_Up, Qt::ShiftModifier);
  QCOMPARE(Ranges(grid), QStringLiteral("3-304"));

  // Back to the anchor's side: the range turns around it.
  Key(grid, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(Ranges(grid), QStringLiteral("1-3"));
  QCOMPARE(grid.TopRow(), 1);
  QCOMPARE(ViewSelectedRows(grid), (QList<int>{1, 2, 3}));

  // A plain click or key starts over; Ctrl+A takes every row.
  Key(grid, Qt::Key_Down);
  QCOMPARE(Ranges(grid), QStringLiteral("2-2"));
  QTest::keyClick(grid.BodyView(), Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(grid.SelectedRowCount(), 499LL);
  QCOMPARE(grid.SelectedRow(), 2);
  QTest::mouseClick(grid.BodyView()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(grid, 0));
  QCOMPARE(Ranges(grid), QStringLiteral("1-1"));
}

void GridTest::dragSelectsAndScrollsAtTheEdge() {
  TestGrid t(500);
  StringGridView& grid = *t.grid;
  QVERIFY(Shown(grid));
  const int visible = grid.VisibleRowCount();
  SendMouse(grid, QEvent::MouseButtonPress, RowPoint(grid, 1), Qt::LeftButton, Qt::LeftButton);
  SendMouse(grid, QEvent::MouseMove, RowPoint(grid, 4), Qt::NoButton, Qt::LeftButton);
  QCOMPARE(Ranges(grid), QStringLiteral("2-5"));
  QCOMPARE(grid.SelectedRow(), 5);

  // Held below the rows, the drag scrolls on and the range follows.
  const QPoint below(10, grid.BodyView()->viewport()->height() + 5);
  SendMouse(grid, QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
  QTRY_VERIFY(grid.TopRow() > visible);
  SendMouse(grid, QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
  const int top = grid.TopRow();
  const std::vector<StringGridView::RowRange> ranges = grid.SelectedRanges();
  QCOMPARE(ranges.size(), std::size_t{1});
  QCOMPARE(ranges[0].first, 2);
  QVERIFY(ranges[0].last >= top + visible - 1);
  QCOMPARE(ViewSelectedRows(grid), WindowPart(grid, 2, ranges[0].last));
  // Released, it stops.
  QTest::qWait(200);
  QCOMPARE(grid.TopRow(), top);
}

void GridTest::wheelMovesTheWindow() {
  TestGrid t(500);
  StringGridView& grid = *t.grid;
  QVERIFY(Shown(grid));
  const auto wheel = [&](QWidget* target, int delta) {
    QWheelEvent event(QPointF(10, 10), QPointF(), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
  };
  const int lines = QApplication::wheelScrollLines();
  wheel(grid.BodyView()->viewport(), -120);
  QCOMPARE(grid.TopRow(), 1 + lines);
  QCOMPARE(grid.WindowModel()->FirstRow(), lines);
  // Over the fixed rows too, and without a scroll bar.
  grid.SetScrollBars(Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff);
  wheel(grid.FixedRowsView()->viewport(), -120);
  QCOMPARE(grid.TopRow(), 1 + 2 * lines);
  wheel(grid.BodyView()->viewport(), 120);
  QCOMPARE(grid.TopRow(), 1 + lines);
}

void GridTest::twelveMillionRowsCostAFewHeaderRows() {
  constexpr long long kRows = 12000000;
  TestGrid t(kRows);
  StringGridView& grid = *t.grid;
  QVERIFY(Shown(grid));
  const int visible = grid.VisibleRowCount();
  QCOMPARE(grid.BodyModel()->rowCount(), static_cast<int>(kRows - 1));
  QCOMPARE(grid.VerticalScrollBar()->maximum(), static_cast<int>(kRows - 1) - visible);
  // The view keeps a header section per row it holds, and holds a screenful.
  QVERIFY(grid.BodyView()->verticalHeader()->count() <= visible + 2);
  QCOMPARE(grid.BodyView()->verticalHeader()->count(), grid.WindowModel()->rowCount());

  grid.SetTopRow(static_cast<int>(kRows));
  QCOMPARE(grid.TopRow(), static_cast<int>(kRows) - visible);
  QCoreApplication::processEvents();
  QVERIFY(grid.BodyView()->verticalHeader()->count() <= visible + 2);
  QCOMPARE(grid.WindowModel()->data(grid.WindowModel()->index(visible - 1, 2)).toString(),
           QStringLiteral("%1:2").arg(kRows - 1));

  grid.BodyView()->setFocus();
  Key(grid, Qt::Key_End, Qt::ControlModifier);
  QCOMPARE(grid.SelectedRow(), static_cast<int>(kRows - 1));
  Key(grid, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(grid.SelectedRowCount(), kRows - 1);
  QCOMPARE(grid.TopRow(), 1);
  QVERIFY(grid.BodyView()->verticalHeader()->count() <= visible + 2);
}

void GridTest::tableResetKeepsTheWindowInTheTable() {
  TestGrid t(500);
  StringGridView& grid = *t.grid;
  QVERIFY(Shown(grid));
  grid.SetTopRow(480);
  grid.SelectRow(490);
  const int visible = grid.VisibleRowCount();
  t.body.SetRows(30);
  t.fixed.SetRows(30);
  QCOMPARE(grid.TopRow(), 30 - visible);
  QCOMPARE(grid.SelectedRow(), -1);
  QCOMPARE(grid.SelectedRowCount(), 0LL);
  QCOMPARE(ViewCurrentRow(grid), -1);
  QCOMPARE(grid.VerticalScrollBar()->maximum(), 29 - visible);
  QCOMPARE(GridRowOf(grid, grid.WindowModel()->rowCount() - 1), 29);
  t.body.SetRows(3);
  t.fixed.SetRows(3);
  QCOMPARE(grid.TopRow(), 1);
  QCOMPARE(grid.WindowModel()->rowCount(), 2);
  QVERIFY(grid.VerticalScrollBar()->isHidden());
}

void GridTest::groupFollowsRangesAcrossWindowMoves() {
  TestGrid first(400);
  TestGrid second(400);
  ScrollGroup group;
  group.Add(first.grid.get());
  group.Add(second.grid.get());
  QVERIFY(Shown(*first.grid));
  QVERIFY(Shown(*second.grid));
  StringGridView& lead = *second.grid;
  lead.BodyView()->setFocus();
  lead.SelectRow(10);
  Key(lead, Qt::Key_Down, Qt::ShiftModifier, lead.VisibleRowCount() + 3);
  QVERIFY(lead.TopRow() > 10);
  for (const TestGrid* t : {&first, &second}) {
    QCOMPARE(t->grid->TopRow(), lead.TopRow());
    QCOMPARE(t->grid->SelectedRow(), lead.SelectedRow());
    QCOMPARE(Ranges(*t->grid), QStringLiteral("10-%1").arg(lead.SelectedRow()));
    QCOMPARE(ViewSelectedRows(*t->grid), WindowPart(*t->grid, 10, lead.SelectedRow()));
  }
  // Its scroll bar moves the group.
  first.grid->VerticalScrollBar()->setValue(200);
  QCOMPARE(lead.TopRow(), 201);
  QCOMPARE(ViewSelectedRows(lead), QList<int>());
}

void GridTest::cellsTooNarrowShowAMarkAndATooltip_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("columnWidth");
  QTest::addColumn<bool>("cut");
  QTest::addColumn<bool>("right");

  QTest::newRow("coordinate, point view column") << "37.20339031" << 60 << true << true;
  QTest::newRow("coordinate, wide column") << "37.20339031" << 200 << false << true;
  QTest::newRow("negative general text") << "-0.3075" << 200 << false << true;
  QTest::newRow("reading") << "48488" << 200 << false << true;
  QTest::newRow("reading, narrow column") << "48488" << 12 << true << true;
  QTest::newRow("exponent") << "1.5E20" << 200 << false << true;
  QTest::newRow("blanks around a number") << " 42 " << 200 << false << true;
  QTest::newRow("caption, narrow column") << "Longitude,E" << 40 << true << false;
  QTest::newRow("caption") << "Hx,nT" << 200 << false << false;
  QTest::newRow("header text, log column")
      << "Magnetometer survey, profile 7" << 80 << true << false;
  QTest::newRow("number with a unit is text") << "12 m" << 200 << false << false;
  QTest::newRow("decimal comma is text") << "3,5" << 200 << false << false;
  QTest::newRow("infinity is text") << "inf" << 200 << false << false;
  QTest::newRow("empty cell") << "" << 60 << false << false;
}

void GridTest::cellsTooNarrowShowAMarkAndATooltip() {
  QFETCH(QString, text);
  QFETCH(int, columnWidth);
  QFETCH(bool, cut);
  QFETCH(bool, right);
  SameTextGridModel fixed(GridPart::Fixed, text);
  SameTextGridModel body(GridPart::Body, text);
  StringGridView grid(QStringLiteral("Cells"), &fixed, &body);
  grid.SetColumnWidth(columnWidth);
  grid.resize(3 * columnWidth + 40, 200);
  QVERIFY(Shown(grid));

  // The caption row and the row below it look alike.
  for (GridTableView* view : {grid.FixedRowsView(), grid.BodyView()}) {
    const QModelIndex index = view->model()->index(0, 1);
    const CellLook look = view->LookOf(index);
    QCOMPARE(look.whole, text);
    QCOMPARE(look.Cut(), cut);
    QCOMPARE(look.shown.endsWith(QChar(0x2026)), cut);
    if (cut) QVERIFY(text.startsWith(look.shown.chopped(1)));
    QCOMPARE(bool(look.alignment & Qt::AlignRight), right);
    QCOMPARE(bool(look.alignment & Qt::AlignLeft), !right);
    QCOMPARE(grid.ColumnWidth(1), columnWidth);

    // Resting over the cell: the whole text of a cut cell, nothing over one shown whole.
    const QPoint at = view->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    QTRY_COMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), cut ? text : QString());
  }
}

void GridTest::partlyCoveredColumnCutsToWhatIsSeen() {
  // The first view of a group of point views: the vertical bar covers part of the last column.
  SameTextGridModel probeFixed(GridPart::Fixed, QString());
  SameTextGridModel probeBody(GridPart::Body, QString());
  StringGridView probe(QStringLiteral("Probe"), &probeFixed, &probeBody);
  probe.SetColumnWidth(60);
  probe.resize(181, 300);
  probe.SetScrollBars(Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn);
  QVERIFY(Shown(probe));
  const int seen = probe.BodyView()->viewport()->width() - 2 * 60;
  QVERIFY(seen > 20 && seen < 50);

  // The longest run of digits a whole column shows, too long for the part in sight.
  const QFontMetrics metrics(probe.BodyView()->font());
  QString digits;
  for (QString next = QStringLiteral("1"); metrics.horizontalAdvance(next) < 60 - 10;
       next += QChar(char16_t(u'1' + next.size() % 9))) {
    digits = next;
  }
  if (metrics.horizontalAdvance(digits) < seen) QSKIP("the font is too narrow for this check");

  SameTextGridModel fixed(GridPart::Fixed, digits);
  SameTextGridModel body(GridPart::Body, digits);
  StringGridView grid(QStringLiteral("Covered"), &fixed, &body);
  grid.SetColumnWidth(60);
  grid.resize(181, 300);
  grid.SetScrollBars(Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn);
  QVERIFY(Shown(grid));
  QCOMPARE(grid.BodyView()->viewport()->width() - 2 * 60, seen);
  for (GridTableView* view : {grid.FixedRowsView(), grid.BodyView()}) {
    const CellLook whole = view->LookOf(view->model()->index(0, 1));
    QCOMPARE(whole.shown, digits);
    const CellLook covered = view->LookOf(view->model()->index(0, 2));
    QVERIFY2(covered.Cut(), qPrintable(covered.shown));
    QVERIFY(covered.shown.endsWith(QChar(0x2026)));
    QVERIFY(covered.alignment & Qt::AlignRight);
  }
}

void GridTest::sidewaysOnlyWithAHorizontalBar_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<Qt::ScrollBarPolicy>("horizontal");
  QTest::addColumn<bool>("scrolls");
  // The first view of a group of point views at the design size: 181 pixels wide, three
  // columns of 60, the vertical bar over part of the last column and no horizontal bar.
  for (const char* action : {"ctrl+end", "end", "right", "click", "drag", "wheel"}) {
    QTest::addRow("no bar, %s", action)
        << QString::fromLatin1(action) << Qt::ScrollBarAlwaysOff << false;
  }
  // With a horizontal bar (the log view) the same moves bring the last column into view.
  for (const char* action : {"ctrl+end", "end"}) {
    QTest::addRow("bar as needed, %s", action)
        << QString::fromLatin1(action) << Qt::ScrollBarAsNeeded << true;
  }
}

void GridTest::sidewaysOnlyWithAHorizontalBar() {
  QFETCH(QString, action);
  QFETCH(Qt::ScrollBarPolicy, horizontal);
  QFETCH(bool, scrolls);
  TestGrid t(500, QSize(181, 300));
  StringGridView& grid = *t.grid;
  grid.SetScrollBars(horizontal, Qt::ScrollBarAsNeeded);
  QVERIFY(Shown(grid));
  QTableView* view = grid.BodyView();
  QVERIFY(grid.VerticalScrollBar()->isVisible());
  // The last column is only partly in view.
  const int viewportWidth = view->viewport()->width();
  QVERIFY(viewportWidth > 2 * 60 + 20 && viewportWidth < 3 * 60);
  view->setFocus();
  grid.SelectRow(3);

  if (action == "ctrl+end") {
    Key(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid.SelectedRow(), 499);
  } else if (action == "end") {
    Key(grid, Qt::Key_End);
  } else if (action == "right") {
    Key(grid, Qt::Key_Right, Qt::NoModifier, 2);
  } else if (action == "click") {
    // A hand's click on the part of the last column left of the bar: the mouse moves a
    // pixel while the button is down.
    const QPoint at(viewportWidth - 6, RowPoint(grid, 4).y());
    SendMouse(grid, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(grid, QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    QTest::qWait(150);
    SendMouse(grid, QEvent::MouseButtonRelease, at + QPoint(1, 0), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(grid.SelectedRow(), grid.TopRow() + 4);
  } else if (action == "drag") {
    // Held at the right edge, a drag scrolls on while the button is down.
    SendMouse(grid, QEvent::MouseButtonPress, RowPoint(grid, 4), Qt::LeftButton, Qt::LeftButton);
    const QPoint edge(viewportWidth - 2, RowPoint(grid, 4).y());
    SendMouse(grid, QEvent::MouseMove, edge, Qt::NoButton, Qt::LeftButton);
    QTest::qWait(300);
    SendMouse(grid, QEvent::MouseButtonRelease, edge, Qt::LeftButton, Qt::NoButton);
  } else if (action == "wheel") {
    QWheelEvent wheel(QPointF(10, 10), QPointF(), QPoint(), QPoint(-120, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
  } else {
    QFAIL("unknown action");
  }
  QCoreApplication::processEvents();

  // The first column starts at the left edge unless the view may scroll sideways.
  QCOMPARE(view->columnViewportPosition(0) < 0, scrolls);
  QCOMPARE(view->horizontalScrollBar()->value() > 0, scrolls);
  // The fixed rows stay over the same columns.
  QCOMPARE(grid.FixedRowsView()->columnViewportPosition(0), view->columnViewportPosition(0));
}

QTEST_MAIN(GridTest)
#include "gui_grid_test.moc"
