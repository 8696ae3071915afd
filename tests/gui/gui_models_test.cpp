// The item models over the core tables: fixed and scrolling rows, cell texts as the tables
// hold them, display decoding, and the model contract through loads and arrangements.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "GuiTestSupport.h"
#include "shell/SurveySession.h"
#include "shell/window/CellText.h"
#include "shell/window/GridModels.h"

using namespace zelvane;
using namespace zelvane::test;

// Checks the grid models against tables filled by hand or by loading a log, comparing the texts,
// flags and row counts they give with what the tables hold. A table is shown by two models, one
// for the fixed rows and one for the rest, so a body row is the table row less FirstTableRow().
// Item model testers stay attached while tables change, so the signals sent around a change are
// checked along with the cells. A window model is then moved over a body model as a slice of its
// rows. The metatype declaration lets GridPart travel through a QTest data column.
Q_DECLARE_METATYPE(zelvane::GridPart)

class ModelsTest : public QObject {
  Q_OBJECT

 private slots:
  void displayText_data();
  void displayText();
  void fixedRows_data();
  void fixedRows();
  void surveyModelSplitsRows_data();
  void surveyModelSplitsRows();
  void modelsReadTheTableLive();
  void pointModelShowsTableCells();
  void modelContractThroughCommands_data();
  void modelContractThroughCommands();
  void rowWindowShowsRowsOfTheWholeTable();
};

void ModelsTest::displayText_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("shown");
  QTest::newRow("empty") << QByteArray() << QString();
  QTest::newRow("ascii") << QByteArray("Latitude,N") << QStringLiteral("Latitude,N");
  QTest::newRow("blanks kept") << QByteArray(" 5530.1 ") << QStringLiteral(" 5530.1 ");
  // Two bytes per letter: the 12 bytes must come out as six characters, not as twelve.
  QTest::newRow("utf-8 cyrillic") << QByteArray("\xD0\xA8\xD0\xB8\xD1\x80\xD0\xBE\xD1\x82\xD0\xB0")
                                  << QStringLiteral("Широта");
  QTest::newRow("utf-8 degree sign") << QByteArray("55\xC2\xB0N") << QStringLiteral("55°N");
  // From here on the bytes are not valid UTF-8, and the whole text is expected byte for byte as
  // Latin-1, with no replacement characters and nothing dropped.
  QTest::newRow("cp1251 bytes are not utf-8")
      << QByteArray("\xD8\xE8\xF0\xEE\xF2\xE0") << QString::fromLatin1("\xD8\xE8\xF0\xEE\xF2\xE0");
  // One bad byte at the end decides for the whole cell: 0xD0 opens a two-byte sequence that never
  // finishes, so it must show as the Latin-1 character after "ab".
  QTest::newRow("truncated utf-8") << QByteArray("ab\xD0") << QString::fromLatin1("ab\xD0");
  // A hex escape takes in every hex digit that follows it. The x is not one, so this literal is
  // two bytes, 0x80 and 'x'.
  QTest::newRow("lone continuation") << QByteArray("\x80x") << QString::fromLatin1("\x80x");
  // 0xC0 0xAF would give '/' in a decoder that accepts overlong forms. UTF-8 forbids them, so two
  // Latin-1 characters are expected.
  QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QString::fromLatin1("\xC0\xAF");
}

void ModelsTest::displayText() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, shown);
  QCOMPARE(DisplayText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
           shown);
}

void ModelsTest::fixedRows_data() {
  QTest::addColumn<long long>("rows");
  QTest::addColumn<int>("wanted");
  QTest::addColumn<int>("fixed");
  // The expected counts are the smaller of `wanted` and rows - 1, so one row is always left to
  // scroll: 4 rows with 3 wanted fix 3, 3 rows fix 2, and a single row fixes none.
  QTest::newRow("log view at start") << 4LL << 3 << 3;
  QTest::newRow("long log") << 1000000LL << 3 << 3;
  QTest::newRow("log of 3 rows") << 3LL << 3 << 2;
  QTest::newRow("log of 2 rows") << 2LL << 3 << 1;
  QTest::newRow("log of 1 row") << 1LL << 3 << 0;
  QTest::newRow("emptied point table") << 2LL << 1 << 1;
  QTest::newRow("caption only") << 1LL << 1 << 0;
  QTest::newRow("placed readings") << 361LL << 1 << 1;
}

void ModelsTest::fixedRows() {
  QFETCH(long long, rows);
  QFETCH(int, wanted);
  QFETCH(int, fixed);
  QCOMPARE(FixedRowsOf(rows, wanted), fixed);
}

void ModelsTest::surveyModelSplitsRows_data() {
  QTest::addColumn<int>("rowCount");
  QTest::addColumn<int>("fixedRows");
  QTest::newRow("six rows") << 6 << 3;
  QTest::newRow("four rows") << 4 << 3;
  QTest::newRow("two rows") << 2 << 1;
  QTest::newRow("one row") << 1 << 0;
}

void ModelsTest::surveyModelSplitsRows() {
  QFETCH(int, rowCount);
  QFETCH(int, fixedRows);
  SurveyTable table(CellsPerLine(ConverterVariant::Gradiometer));
  // Cells past the count stay stored and must not show.
  for (int r = 0; r <= rowCount; ++r) {
    // Only each fifth column is filled, so the cells between them check that an unset cell shows
    // as an empty string.
    for (int c = 0; c < table.ColumnCount(); c += 5) {
      table.SetCell(c, r, QStringLiteral("c%1r%2").arg(c).arg(r).toStdString());
    }
  }
  // The count is set after the cells are written. With six rows, rows 0 to 6 were filled and row 6
  // now lies past the end.
  table.SetRowCount(rowCount);
  SurveyTableModel fixed(table, GridPart::Fixed);
  SurveyTableModel body(table, GridPart::Body);
  // A tester checks its model when attached and again on the model's signals; in QtTest mode a
  // breach is reported as a failure of the running test.
  QAbstractItemModelTester fixedTester(&fixed,
                                       QAbstractItemModelTester::FailureReportingMode::QtTest);
  QAbstractItemModelTester bodyTester(&body,
                                      QAbstractItemModelTester::FailureReportingMode::QtTest);

  QCOMPARE(fixed.rowCount(), fixedRows);
  QCOMPARE(body.rowCount(), rowCount - fixedRows);
  QCOMPARE(fixed.columnCount(), 27);
  QCOMPARE(body.columnCount(), 27);
  QCOMPARE(body.FirstTableRow(), fixedRows);
  for (int r = 0; r < rowCount; ++r) {
    const QAbstractItemModel& m = r < fixedRows ? static_cast<QAbstractItemModel&>(fixed) : body;
    // With six rows and three fixed, table row 4 is row 1 of the body.
    const int row = r < fixedRows ? r : r - fixedRows;
    for (int c = 0; c < 27; ++c) {
      const QString expected = c % 5 == 0 ? QStringLiteral("c%1r%2").arg(c).arg(r) : QString();
      QCOMPARE(m.data(m.index(row, c)).toString(), expected);
    }
  }
  // Fixed rows cannot be chosen, the others can; no cell can be edited.
  if (fixedRows > 0) QVERIFY(!(fixed.flags(fixed.index(0, 0)) & Qt::ItemIsSelectable));
  // The body has a row in every case, even for a one-row table, so index(0, 0) is valid here. The
  // fixed model has none in that case, hence the condition above.
  QVERIFY(body.flags(body.index(0, 0)) & Qt::ItemIsSelectable);
  QVERIFY(!(body.flags(body.index(0, 0)) & Qt::ItemIsEditable));
  QVERIFY(!body.data(body.index(0, 0), Qt::EditRole).isValid());
}

void ModelsTest::modelsReadTheTableLive() {
  SurveyTable table(CellsPerLine(ConverterVariant::ThreeComponent));
  table.SetRowCount(5);
  SurveyTableModel body(table, GridPart::Body);
  // Five rows leave three fixed, so body row 1 is table row 4, the row written below. No signal is
  // sent between the writes and the reads: data() must take the text from the table at each call
  // and keep no copy.
  QCOMPARE(body.data(body.index(1, 38)).toString(), QString());
  table.SetCell(38, 4, "48600");
  QCOMPARE(body.data(body.index(1, 38)).toString(), QStringLiteral("48600"));
  table.SetCell(38, 4, "\xD0\x96");
  QCOMPARE(body.data(body.index(1, 38)).toString(), QStringLiteral("Ж"));
}

void ModelsTest::pointModelShowsTableCells() {
  QTemporaryDir folder;
  SurveySession session(ConverterVariant::ThreeComponent);
  const QString log = CopyFixture(RunFixture(session.variant), QDir(folder.path()), "r.csv");
  QCOMPARE(OpenLog(session, NativePath(log)).outcome, LoadOutcome::Loaded);
  // Arranging uses the table and header filled by the load, so the log has to be opened first.
  ArrangeToEnc(session.table, session.header, session.variant, ArrangeOptions{}, session.enc);
  for (int t = 0; t < 3; ++t) {
    PointTableModel fixed(session.enc, t, GridPart::Fixed);
    PointTableModel body(session.enc, t, GridPart::Body);
    QCOMPARE(fixed.rowCount(), 1);
    QCOMPARE(body.rowCount(), static_cast<int>(session.enc.RowCount()) - 1);
    QCOMPARE(fixed.data(fixed.index(0, 0)).toString(), QStringLiteral("X,m"));
    QCOMPARE(fixed.data(fixed.index(0, 1)).toString(), QStringLiteral("Y,m"));
    QCOMPARE(fixed.data(fixed.index(0, 2)).toString(),
             DisplayText(QuantityCaption(session.variant, t)));
    // Row 0 of a point table is the caption and belongs to the fixed model, so body row r is
    // compared with table row r + 1.
    for (int r = 0; r < body.rowCount(); ++r) {
      for (int c = 0; c < 3; ++c) {
        QCOMPARE(body.data(body.index(r, c)).toString(),
                 DisplayText(session.enc.CellText(t, c, static_cast<std::size_t>(r) + 1)));
      }
    }
    // A row one past the end gives an invalid index, and data() must answer it with an invalid
    // value rather than read the table.
    QVERIFY(!body.data(body.index(body.rowCount(), 0)).isValid());
  }
}

void ModelsTest::modelContractThroughCommands_data() {
  QTest::addColumn<GridPart>("part");
  QTest::newRow("fixed rows") << GridPart::Fixed;
  QTest::newRow("scrolling rows") << GridPart::Body;
}

// Every model keeps the item-model contract while the tables under it are loaded, emptied and
// arranged, with the changes bracketed as the window brackets them.
void ModelsTest::modelContractThroughCommands() {
  QFETCH(GridPart, part);
  QTemporaryDir folder;
  const QDir dir(folder.path());
  SurveySession session(ConverterVariant::Gradiometer);
  SurveyTableModel log(session.table, part);
  PointTableModel gps(session.gps, 1, part);
  PointTableModel enc(session.enc, 0, part);
  std::vector<GridRowsModel*> models{&log, &gps, &enc};
  // Declared after the models, the testers are destroyed before them and never watch a model that
  // is gone.
  std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
  for (GridRowsModel* m : models) {
    testers.push_back(std::make_unique<QAbstractItemModelTester>(
        m, QAbstractItemModelTester::FailureReportingMode::QtTest));
  }
  // The second BeginChange() is not counted: one EndChange() already ends the change, as
  // Changing() shows, and the next one must do nothing. A failing QVERIFY leaves only this lambda,
  // so the test body asks currentTestFailed() once more at its end.
  const auto bracketed = [&](const std::function<void()>& change) {
    for (GridRowsModel* m : models) m->BeginChange();
    for (GridRowsModel* m : models) m->BeginChange();  // nesting is harmless
    change();
    for (GridRowsModel* m : models) m->EndChange();
    for (GridRowsModel* m : models) QVERIFY(!m->Changing());
    for (GridRowsModel* m : models) m->EndChange();
    QVERIFY(!QTest::currentTestFailed());
  };

  const QString run = CopyFixture(RunFixture(session.variant), dir, "run.csv");
  const QString empty = CopyFixture(Fixture("empty.csv"), dir, "empty.csv");
  bracketed([&] { OpenLog(session, NativePath(run)); });
  QCOMPARE(log.rowCount(), part == GridPart::Fixed ? 3 : session.table.RowCount() - 3);
  bracketed([&] {
    ArrangeToGps(session.table, session.header, session.variant, ArrangeOptions{}, session.gps);
  });
  // Sent outside a bracket: it reports changed cells only, so the row count must be the same
  // before and after.
  log.CellsChanged();
  bracketed([&] {
    ArrangeToEnc(session.table, session.header, session.variant, ArrangeOptions{}, session.enc);
  });
  // The table's count includes the caption row, which is the fixed model's single row; the body
  // shows the rest.
  const int placedRows = static_cast<int>(session.gps.RowCount());
  QCOMPARE(gps.rowCount(), part == GridPart::Fixed ? 1 : placedRows - 1);
  // Loading the empty log also empties the point tables. Both parts then have one row, so an
  // emptied table keeps its caption and one row to scroll.
  bracketed([&] { OpenLog(session, NativePath(empty)); });
  QCOMPARE(gps.rowCount(), 1);
  QCOMPARE(enc.rowCount(), 1);
  bracketed([&] { OpenLog(session, NativePath(run)); });
  QVERIFY(!QTest::currentTestFailed());
}

// The window over the scrolling rows: its rows are the whole model's rows from its first one,
// it ends at the table's end, and it keeps the model contract while it moves, grows, shrinks
// and while the table under it changes.
void ModelsTest::rowWindowShowsRowsOfTheWholeTable() {
  SurveyTable table(CellsPerLine(ConverterVariant::ThreeComponent));
  table.SetRowCount(103);  // 3 fixed rows, 100 scrolling ones
  for (int r = 0; r < table.RowCount(); ++r) table.SetCell(1, r, "r" + std::to_string(r));
  SurveyTableModel body(table, GridPart::Body);
  RowWindowModel window(&body);
  QAbstractItemModelTester tester(&window, QAbstractItemModelTester::FailureReportingMode::QtTest);
  // Compares the window with both the table and the body. With first = 40, window row 0 is body
  // row 40 and table row 43, after the three fixed rows.
  const auto shows = [&](int first, int rows) {
    QCOMPARE(window.FirstRow(), first);
    QCOMPARE(window.rowCount(), rows);
    QCOMPARE(window.columnCount(), body.columnCount());
    for (int r = 0; r < rows; ++r) {
      const int tableRow = body.FirstTableRow() + first + r;
      QCOMPARE(window.data(window.index(r, 1)).toString(), DisplayText(table.Cell(1, tableRow)));
      QCOMPARE(window.flags(window.index(r, 1)), body.flags(body.index(first + r, 1)));
    }
    QVERIFY(!window.data(window.index(rows, 1)).isValid());
  };

  window.SetWindow(0, 10);
  shows(0, 10);
  QCOMPARE(window.data(window.index(0, 1)).toString(), QStringLiteral("r3"));
  // The spies start after the first SetWindow(), so the rows it brought in are not counted.
  QSignalSpy changed(&window, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&window, &QAbstractItemModel::modelReset);
  window.SetWindow(40, 10);
  shows(40, 10);
  QCOMPARE(changed.size(), 1);  // same rows, other cells
  // Of the 100 scrolling rows only 95 to 99 are left from here, so the window gets five rows
  // instead of ten.
  window.SetWindow(95, 10);     // the table ends before the window
  shows(95, 5);
  window.SetWindow(30, 12);
  shows(30, 12);
  window.SetWindow(500, 12);  // past the end: the last row
  shows(99, 1);
  // A negative start is moved to 0 and keeps the full four rows; only the far end cuts the count.
  window.SetWindow(-3, 4);
  shows(0, 4);
  // Moving and resizing must never reset the model; only a change of the table beneath may.
  QCOMPARE(reset.size(), 0);

  // Cells changed in place reach the window as far as it shows them.
  changed.clear();
  window.SetWindow(20, 5);
  // SetWindow() can report changed cells itself, so the spy is emptied again to leave only what
  // CellsChanged() sends.
  changed.clear();
  body.CellsChanged();
  QCOMPARE(changed.size(), 1);
  QCOMPARE(changed[0][0].value<QModelIndex>(), window.index(0, 0));
  QCOMPARE(changed[0][1].value<QModelIndex>(), window.index(4, body.columnCount() - 1));

  // A table that shrinks under the window moves it up to its last row.
  body.BeginChange();
  // Thirteen rows leave ten to scroll. The window stood at row 20, so it moves to the last one,
  // row 9, and shows just that.
  table.SetRowCount(13);
  body.EndChange();
  QCOMPARE(reset.size(), 1);
  shows(9, 1);
  body.BeginChange();
  // With three rows only two stay fixed, so the body now starts at table row 2 instead of 3;
  // shows() follows this through FirstTableRow().
  table.SetRowCount(3);  // nothing scrolls but the last row
  body.EndChange();
  QCOMPARE(body.rowCount(), 1);
  shows(0, 1);
  body.BeginChange();
  table.SetRowCount(60);
  body.EndChange();
  window.SetWindow(10, 8);
  shows(10, 8);
}

QTEST_MAIN(ModelsTest)
#include "gui_models_test.moc"
