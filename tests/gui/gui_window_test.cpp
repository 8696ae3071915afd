// The main window of both programs: controls, command states, messages, resize rule, scroll
// groups and SAVE FILES.

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "GuiTestSupport.h"
#include "output/FileWriter.h"
#include "output/PointFileFormat.h"
#include "output/PointFiles.h"
#include "shell/window/CellText.h"
#include "shell/window/Zelvane_3C_Unit.h"
#include "shell/window/Zelvane_Gradiometer_Unit.h"

using namespace zelvane;
using namespace zelvane::test;

// QTest's addColumn and QFETCH carry values inside a QVariant, so both enums must be registered as
// metatypes. The macro has to stand outside any namespace and before the first use of the type in
// a test table.
Q_DECLARE_METATYPE(zelvane::ConverterVariant)
Q_DECLARE_METATYPE(zelvane::ArrangeMode)

namespace {

// The expected texts, "Empty file!" and "Wrong file format!" in Russian, are compared character
// for character with what the fake dialogs recorded, so a change of wording in the program must be
// made here too.
const QString kEmptyMessage = QStringLiteral("Пустой файл!");
const QString kFormatMessage = QStringLiteral("Неправильный формат файла!");

// Fills a table whose only column is the variant. The caller adds that column first, because a
// row's values are matched to the columns by position and type.
void AddVariantRows() {
  QTest::newRow("3-component") << ConverterVariant::ThreeComponent;
  QTest::newRow("gradiometer") << ConverterVariant::Gradiometer;
}

// The tag goes in front of row names, so the same case run for both variants still gets two
// different names in the test log.
QString VariantTag(ConverterVariant v) {
  return v == ConverterVariant::ThreeComponent ? QStringLiteral("3c") : QStringLiteral("grad");
}

// Hidden flags of all views as a string: 'h' hidden, 's' shown; log view first.
QString GridVisibility(const TForm1& form) {
  // isHidden() reports the widget's own hidden flag, so the string is meaningful even for a form
  // that was never shown; isVisible() would be false for all its views. With only the log view
  // hidden the result starts with 'h' and goes on with 's'.
  QString state;
  for (const StringGridView* grid : form.AllGrids()) state += grid->isHidden() ? 'h' : 's';
  return state;
}

// The expected string is as long as the form's list of views, which lets one comparison serve both
// variants although they have different numbers of views.
QString AllGridsAre(const TForm1& form, QChar c) {
  return QString(static_cast<int>(form.AllGrids().size()), c);
}

// Reads a cell by its row in the whole grid, where the fixed rows come first and the body follows.
// With 3 fixed rows, grid row 2 is row 2 of the fixed model and grid row 5 is row 2 of the body
// model. An invalid variant also turns into an empty string, so an empty result does not prove
// that the row exists; tests check the row count separately.
QString CellOf(const StringGridView& grid, int gridRow, int column) {
  const int fixed = grid.FixedRowCount();
  const QAbstractItemModel* model = gridRow < fixed ? grid.FixedModel() : grid.BodyModel();
  const int row = gridRow < fixed ? gridRow : gridRow - fixed;
  return model->data(model->index(row, column)).toString();
}

// A grid of `rows` rows whose cells tell their place, recording every row a view asks for.
class CountingGridModel : public GridRowsModel {
 public:
  // The row count is that of the whole table, fixed row included, so the fixed and the body model
  // of one grid are built with the same number and differ only in the part they serve.
  CountingGridModel(GridPart part, long long rows) : GridRowsModel(part, 1, nullptr), rows_(rows) {}

  // Notes the request before handing it to the base class, whatever the role. The answer itself is
  // unchanged, so the grid behaves as it would without the counting.
  QVariant data(const QModelIndex& index, int role) const override {
    // Adding FirstTableRow() turns a row of this part into a row of the whole grid, the numbering
    // that TopRow() uses, so the test can compare the two directly.
    asked << static_cast<long long>(FirstTableRow()) + index.row();
    if (role == Qt::DisplayRole) ++displayCalls;
    return GridRowsModel::data(index, role);
  }

  // Mutable because data() is const. The test clears both records before each scroll, so they hold
  // the requests of that scroll alone.
  mutable QList<long long> asked;  // grid rows, one per call
  mutable int displayCalls = 0;

 protected:
  long long TableRowCount() const override { return rows_; }
  int TableColumnCount() const override { return 3; }
  // The text is row, colon, column, for example "1000000:2", so no two cells share a text and none
  // needs storage in a table of millions of rows.
  QString CellDisplay(int column, long long tableRow) const override {
    return QStringLiteral("%1:%2").arg(tableRow).arg(column);
  }

 private:
  long long rows_;
};

}  // namespace

// QTest calls the private slots in the order they are declared, and a slot with a partner ending
// in _data runs once for each row that partner adds. The tests build their own form or grid, with
// FakeDialogs in place of real dialogs, so no modal box can stop the run and what the window told
// the user can be read back afterwards.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test row. The override cursor belongs to the whole application, so one left
  // behind by an earlier row would spoil the busy checks of the next; overrideCursor() is null
  // only when none is set.
  void init() { QVERIFY(QApplication::overrideCursor() == nullptr); }

  void startState_data();
  void startState();
  void controlsAndLook_data();
  void controlsAndLook();
  void commandStates_data();
  void commandStates();
  void commandStartEffects_data();
  void commandStartEffects();
  void captionFollowsOpenedLog_data();
  void captionFollowsOpenedLog();
  void logViewShowsHeaderRowsFixed();
  void resizeRule3Component_data();
  void resizeRule3Component();
  void resizeRuleGradiometer_data();
  void resizeRuleGradiometer();
  void scrollGroups_data();
  void scrollGroups();
  void viewsAskOnlyForShownCells();
  void saveFilesWritesWhatTheCoreWrites_data();
  void saveFilesWritesWhatTheCoreWrites();
  void saveFilesFailureShowsError();
  void barsLieOutsideTheClientArea_data();
  void barsLieOutsideTheClientArea();
  void firstPointViewAtDesignSize_data();
  void firstPointViewAtDesignSize();
};

void WindowTest::startState_data() {
  QTest::addColumn<ConverterVariant>("variant");
  AddVariantRows();
}

// Pins the state before any file is opened, the point from which the scripts in commandStates
// start.
void WindowTest::startState() {
  QFETCH(ConverterVariant, variant);
  // MakeForm fills this pointer with the dialogs the form talks to. It is used only while the form
  // is alive.
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);

  QCOMPARE(form->windowTitle(), variant == ConverterVariant::ThreeComponent
                                    ? QStringLiteral("Zelvane 3-COMPONENT")
                                    : QStringLiteral("Zelvane GRADIOMETER"));
  // The string lists the numbers of the enabled buttons, so "1" means that OPEN FILE alone can be
  // pressed. The same notation is used in the tables further down.
  QCOMPARE(EnabledButtons(*form), QStringLiteral("1"));
  QCOMPARE(GridVisibility(*form), AllGridsAre(*form, 's'));
  QVERIFY(!form->AvgHeadingCheckBox->isChecked());
  QVERIFY(!form->ArrSignalsCheckBox->isChecked());
  QVERIFY(form->AvgHeadingCheckBox->isEnabled());
  QVERIFY(form->ArrSignalsCheckBox->isEnabled());
  QCOMPARE(fake->StartFolder(), DefaultStartFolder());
  QVERIFY(!fake->StartFolder().isEmpty());

  // The log view: three empty fixed rows and one empty row.
  StringGridView* log = form->DataStringGrid;
  QCOMPARE(log->FixedRowCount(), 3);
  // Three fixed rows and one body row make 4. The literal is a long long because QCOMPARE wants
  // both sides to have the same type; that is also the reason for the casts around size() in this
  // test.
  QCOMPARE(log->RowCount(), 4LL);
  QCOMPARE(log->BodyModel()->columnCount(), CellsPerLine(variant));
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < CellsPerLine(variant); ++c) QCOMPARE(CellOf(*log, r, c), QString());
  }
  // Every point view: an empty caption row and one empty row.
  for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    QCOMPARE(static_cast<int>(form->PointGrids(mode).size()), ComponentCount(variant));
    for (const StringGridView* grid : form->PointGrids(mode)) {
      QCOMPARE(grid->FixedRowCount(), 1);
      QCOMPARE(grid->RowCount(), 2LL);
      QCOMPARE(grid->BodyModel()->columnCount(), 3);
      for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) QCOMPARE(CellOf(*grid, r, c), QString());
      }
    }
  }
}

void WindowTest::controlsAndLook_data() {
  QTest::addColumn<ConverterVariant>("variant");
  AddVariantRows();
}

// Checks the window as a tree of named widgets first, then captions, positions, tab order and
// look. Sizes that depend on the window are left to the resize tests.
void WindowTest::controlsAndLook() {
  QFETCH(ConverterVariant, variant);
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);
  const bool three = variant == ConverterVariant::ThreeComponent;

  struct Named {
    const char* name;
    const char* parent;
  };
  // These entries hold for both variants except for two parents. In the 3-component window Panel2
  // and Panel3 lie side by side in Panel7; in the gradiometer window Panel2 lies on the form
  // itself and carries Panel3.
  std::vector<Named> expected = {
      {"Panel1", "Panel6"},
      {"Panel2", three ? "Panel7" : "Form1"},
      {"Panel3", three ? "Panel7" : "Panel2"},
      {"Panel4", "Panel3"},
      {"Panel5", "Panel2"},
      {"Panel6", "Form1"},
      {"Button1", "Panel1"},
      {"Button2", "Panel1"},
      {"Button3", "Panel1"},
      {"Button4", "Panel5"},
      {"Button5", "Panel4"},
      {"Button6", "Panel1"},
      {"AvgHeadingCheckBox", "Panel1"},
      {"ArrSignalsCheckBox", "Panel1"},
      {"DataStringGrid", "Panel6"},
  };
  if (three) {
    expected.push_back({"Panel7", "Panel6"});
    for (const char* name : {"HxGpsStringGrid", "HyGpsStringGrid", "HzGpsStringGrid"})
      expected.push_back({name, "Panel2"});
    for (const char* name : {"HxEncStringGrid", "HyEncStringGrid", "HzEncStringGrid"})
      expected.push_back({name, "Panel3"});
  } else {
    // findChild() searches the whole tree below the form, so a null result means that no Panel7
    // exists at any depth.
    QVERIFY(form->findChild<QWidget*>(QStringLiteral("Panel7")) == nullptr);
    for (const char* name : {"AbsGpsStringGrid", "DiffGpsStringGrid"})
      expected.push_back({name, "Panel2"});
    for (const char* name : {"AbsEncStringGrid", "DiffEncStringGrid"})
      expected.push_back({name, "Panel3"});
  }
  for (const Named& n : expected) {
    // The lookup goes by object name instead of the form's member pointer, so it also proves that
    // the name was set.
    auto* widget = form->findChild<QWidget*>(QString::fromLatin1(n.name));
    // QVERIFY2 leaves the test function when it fails, which keeps the next line from using a null
    // pointer. The message names the control that was not found.
    QVERIFY2(widget != nullptr, n.name);
    QCOMPARE(widget->parentWidget()->objectName(), QString::fromLatin1(n.parent));
  }

  // Captions of the tool strip and the save strips.
  QCOMPARE(form->Button1->text(), QStringLiteral("OPEN FILE"));
  QCOMPARE(form->Button2->text(), QStringLiteral("ARRANGE TO GPS"));
  QCOMPARE(form->Button3->text(), QStringLiteral("ARRANGE TO ENC"));
  QCOMPARE(form->Button4->text(), QStringLiteral("SAVE FILES"));
  QCOMPARE(form->Button5->text(), QStringLiteral("SAVE FILES"));
  QCOMPARE(form->Button6->text(), QStringLiteral("ARRANGE ALL IN FOLDER"));
  QCOMPARE(form->AvgHeadingCheckBox->text(), QStringLiteral("AVERAGE THE HEADING"));
  QCOMPARE(form->ArrSignalsCheckBox->text(), QStringLiteral("ARRANGE SIGNAL LEVELS"));
  QCOMPARE(form->Panel5->Caption(), QStringLiteral("GPS ARRANGED DATA"));
  QCOMPARE(form->Panel4->Caption(), QStringLiteral("ENCODER ARRANGED DATA"));
  // geometry() counts from the parent, so Button1 stands at (8, 8) of Panel1 whatever lies above
  // the panel. barsLieOutsideTheClientArea checks the same rectangle counted from the window.
  QCOMPARE(form->Button1->geometry(), QRect(8, 8, 73, 25));
  QCOMPARE(form->Button6->geometry(), QRect(327, 8, 154, 25));
  QCOMPARE(form->Button4->geometry(), QRect(8, 8, 81, 25));
  QCOMPARE(form->Button5->geometry(), QRect(8, 8, 73, 25));
  QCOMPARE(form->ArrSignalsCheckBox->geometry(), QRect(504, 22, 161, 17));

  // Tab order of the tool strip.
  const QWidget* order[] = {form->Button1,
                            form->Button2,
                            form->Button3,
                            form->Button6,
                            form->AvgHeadingCheckBox,
                            form->ArrSignalsCheckBox};
  // Qt's focus chain links all widgets, not just those that accept Tab, so equality here means
  // that nothing at all stands between two neighbours. Six controls give five pairs, hence the
  // bound i + 1 < 6.
  for (int i = 0; i + 1 < 6; ++i) QCOMPARE(order[i]->nextInFocusChain(), order[i + 1]);

  // Colours, rows, columns, scroll bars, selection and editing.
  StringGridView* log = form->DataStringGrid;
  QCOMPARE(log->CellColour(), QColor(255, 255, 202));
  QCOMPARE(log->BodyView()->palette().color(QPalette::Base), QColor(255, 255, 202));
  QCOMPARE(log->ColumnWidth(0), 80);
  // The last column's index follows from the variant's number of cells per line, so checking the
  // first and the last column works for both variants.
  QCOMPARE(log->ColumnWidth(CellsPerLine(variant) - 1), 80);
  QCOMPARE(log->BodyView()->verticalHeader()->defaultSectionSize(), 20);
  QCOMPARE(log->BodyView()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  QCOMPARE(log->VerticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    const auto grids = form->PointGrids(mode);
    for (std::size_t i = 0; i < grids.size(); ++i) {
      const StringGridView* grid = grids[i];
      // The first view of a group has its own colour and the only vertical scroll bar; the others
      // show none and are moved along with it, as scrollGroups checks.
      QCOMPARE(grid->CellColour(), i == 0 ? QColor(192, 220, 192) : QColor(166, 202, 240));
      QCOMPARE(grid->VerticalScrollBarPolicy(),
               i == 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      QCOMPARE(grid->BodyView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
      QCOMPARE(grid->RowHeight(), 20);
      // Only the gradiometer has a constant width to check here. The 3-component columns follow
      // the window's width and are tested in resizeRule3Component.
      if (!three) QCOMPARE(grid->ColumnWidth(2), 70);
    }
  }
  for (const StringGridView* grid : form->AllGrids()) {
    QCOMPARE(grid->BodyView()->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->BodyView()->selectionMode(), QAbstractItemView::ContiguousSelection);
    QCOMPARE(grid->BodyView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(grid->BodyView()->showGrid());
    // Index (0, 0) is valid on an unloaded form because a body keeps one empty row, so the flags
    // tested are those of a real cell.
    QVERIFY(!(grid->BodyModel()->flags(grid->BodyModel()->index(0, 0)) & Qt::ItemIsEditable));
  }
}

// A script is a list of steps; after it, the enabled buttons, the views and the messages.
//   open:NAME   OPEN FILE answered with a fixture (run, second, empty, malformed, missing)
//   cancel      OPEN FILE cancelled
//   gps, enc    the arrangements; savegps, saveenc the SAVE FILES buttons
//   check:avg, check:level  tick a check box
void WindowTest::commandStates_data() {
  QTest::addColumn<ConverterVariant>("variant");
  QTest::addColumn<QString>("script");
  QTest::addColumn<QString>("enabled");
  QTest::addColumn<QString>("views");  // "all shown", "all hidden"
  QTest::addColumn<QStringList>("messages");

  // Names, scripts and states are plain ASCII and can be C strings that are widened later. The
  // messages are Cyrillic and so are held as QString from the start.
  struct Case {
    const char* name;
    const char* script;
    const char* enabled;
    const char* views;
    QStringList messages;
  };
  // Loading enables 2, 3 and 6; arranging by GPS adds 4 and by encoder adds 5. A new load takes 4
  // and 5 away again, so "open:run gps enc open:second" ends at "1236". A failed load leaves only
  // 1 and hides the views; cancelling the next dialog shows them again but enables nothing.
  const Case cases[] = {
      {"started", "", "1", "all shown", {}},
      {"disabled commands do nothing", "gps enc savegps saveenc", "1", "all shown", {}},
      {"cancelled at start", "cancel", "1", "all shown", {}},
      {"loaded", "open:run", "1236", "all shown", {}},
      {"arranged by GPS", "open:run gps", "12346", "all shown", {}},
      {"arranged by encoder", "open:run enc", "12356", "all shown", {}},
      {"arranged both ways", "open:run gps enc", "123456", "all shown", {}},
      {"saving changes nothing", "open:run gps enc savegps saveenc", "123456", "all shown", {}},
      {"options change nothing", "open:run check:avg check:level gps", "12346", "all shown", {}},
      {"new load after arranging", "open:run gps enc open:second", "1236", "all shown", {}},
      {"cancel keeps the loaded state", "open:run gps cancel", "12346", "all shown", {}},
      {"empty log", "open:empty", "1", "all hidden", {kEmptyMessage}},
      {"malformed log", "open:malformed", "1", "all hidden", {kFormatMessage}},
      {"file that cannot be opened", "open:missing", "1", "all hidden", {kFormatMessage}},
      {"empty after arranging", "open:run gps enc open:empty", "1", "all hidden", {kEmptyMessage}},
      {"cancel after a failed load", "open:malformed cancel", "1", "all shown", {kFormatMessage}},
      {"success after a failed load", "open:empty open:run", "1236", "all shown", {kEmptyMessage}},
      {"commands after a failed load",
       "open:run open:empty gps enc",
       "1",
       "all hidden",
       {kEmptyMessage}},
  };
  // Each of the 18 cases runs for both variants, which gives 36 rows.
  for (const ConverterVariant variant :
       {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer}) {
    for (const Case& c : cases) {
      QTest::addRow("%s %s", qPrintable(VariantTag(variant)), c.name)
          << variant << QString::fromLatin1(c.script) << QString::fromLatin1(c.enabled)
          << QString::fromLatin1(c.views) << c.messages;
    }
  }
}

// Plays the script step by step on a fresh form and looks at the result only at the end, apart
// from the cursor, which is checked after each step.
void WindowTest::commandStates() {
  QFETCH(ConverterVariant, variant);
  QFETCH(QString, script);
  QFETCH(QString, enabled);
  QFETCH(QString, views);
  QFETCH(QStringList, messages);

  // The logs are copied here because SAVE FILES writes into the folder of the opened log. Declared
  // before the form, the folder is deleted only after the form is gone.
  QTemporaryDir folder;
  const QDir dir(folder.path());
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);

  // Steps are split at spaces, so a step cannot contain one. Empty parts are skipped, which lets
  // the empty script of "started" run no step at all.
  for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
    if (step.startsWith(QLatin1String("open:"))) {
      // "open:" is five characters long, so "open:run" leaves "run".
      const QString which = step.mid(5);
      QString path;
      if (which == QLatin1String("run")) path = CopyFixture(RunFixture(variant), dir, "run.csv");
      if (which == QLatin1String("second"))
        path = CopyFixture(SecondFixture(variant), dir, "second.csv");
      if (which == QLatin1String("empty")) path = CopyFixture(Fixture("empty.csv"), dir, "e.csv");
      if (which == QLatin1String("malformed"))
        path = CopyFixture(Fixture("malformed.csv"), dir, "m.csv");
      // A path is built but no file is created, so the dialog returns a name that cannot be
      // opened.
      if (which == QLatin1String("missing")) path = dir.filePath("no such log.csv");
      // A fixture name that matches none of the lines above leaves the path empty and fails here,
      // so a typing error in a script cannot pass as a cancelled dialog.
      QVERIFY2(!path.isEmpty(), qPrintable(step));
      OpenThroughDialog(*form, *fake, path);
    } else if (step == QLatin1String("cancel")) {
      // OPEN FILE is started without giving the fake an answer first, which stands for a cancelled
      // dialog.
      form->Button1Click();
    } else if (step == QLatin1String("gps")) {
      // The handler is called directly because click() does nothing on a disabled button. Only in
      // this way does "disabled commands do nothing" test that the command itself refuses to run.
      form->Button2Click();
    } else if (step == QLatin1String("enc")) {
      form->Button3Click();
    } else if (step == QLatin1String("savegps")) {
      form->Button4Click();
    } else if (step == QLatin1String("saveenc")) {
      form->Button5Click();
    } else if (step == QLatin1String("check:avg")) {
      form->AvgHeadingCheckBox->setChecked(true);
    } else if (step == QLatin1String("check:level")) {
      form->ArrSignalsCheckBox->setChecked(true);
    } else {
      QFAIL(qPrintable("unknown step " + step));
    }
    // Checked after every step and not just at the end, so that the failure names the step which
    // left the wait cursor on.
    QVERIFY2(QApplication::overrideCursor() == nullptr, qPrintable("busy after " + step));
  }

  QCOMPARE(EnabledButtons(*form), enabled);
  QCOMPARE(GridVisibility(*form),
           AllGridsAre(*form, views == QLatin1String("all shown") ? 's' : 'h'));
  // The whole list is compared, so the order counts and an extra message fails the row as surely
  // as a lacking one.
  QCOMPARE(fake->messages, messages);
  // The wait cursor must be taken off before a message is shown, or the user would meet a dialog
  // to answer under a busy pointer.
  QVERIFY(!fake->busyAtMessage);
  QCOMPARE(fake->errors, QStringList());

  // Tables as the state says: loaded tables hold the log, point tables their last arrangement.
  const bool loaded = enabled.contains('2');
  // Session() is read after the last step. The views are compared with this data instead of fixed
  // numbers, so the check does not depend on the length of a fixture.
  const SurveySession& session = form->Session();
  // More than 3 rows means that there are readings below the three header rows.
  if (loaded) QVERIFY(session.table.RowCount() > 3);
  for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    // Button 4 is enabled only when GPS tables exist and button 5 only when encoder tables do, so
    // the expected digits also tell which tables must be filled.
    const bool arranged = enabled.contains(mode == ArrangeMode::Gps ? '4' : '5');
    for (const StringGridView* grid : form->PointGrids(mode)) {
      QCOMPARE(grid->RowCount(), static_cast<long long>(session.Tables(mode).RowCount()));
      // Loading resets the point tables to a caption row and one empty row. Data left from the log
      // before would show up here as a larger count.
      if (loaded && !arranged) QCOMPARE(grid->RowCount(), 2LL);
      if (arranged) QVERIFY(grid->RowCount() > 2);
    }
  }
  QCOMPARE(form->DataStringGrid->RowCount(), static_cast<long long>(session.table.RowCount()));
}

// What the window looks like while a command fills its tables, seen at the moment the tables
// start to change.
void WindowTest::commandStartEffects_data() {
  // Opening must hide all views and leave only button 1 before the tables change. An arrangement
  // hides just its own group and keeps all six buttons, since both arrangements were made
  // beforehand.
  QTest::addColumn<ConverterVariant>("variant");
  QTest::addColumn<QString>("command");
  QTest::addColumn<bool>("busy");
  QTest::addColumn<QString>("hidden");  // "all", "gps", "enc"
  QTest::addColumn<QString>("enabled");
  for (const ConverterVariant v :
       {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer}) {
    const QString tag = VariantTag(v);
    QTest::addRow("%s open", qPrintable(tag)) << v << "open" << true << "all"
                                              << "1";
    QTest::addRow("%s gps", qPrintable(tag)) << v << "gps" << true << "gps"
                                             << "123456";
    QTest::addRow("%s enc", qPrintable(tag)) << v << "enc" << true << "enc"
                                             << "123456";
  }
}

// Runs one command a second time on a fully filled window and takes a snapshot from inside it, by
// way of a signal that the model sends before its rows are replaced.
void WindowTest::commandStartEffects() {
  QFETCH(ConverterVariant, variant);
  QFETCH(QString, command);
  QFETCH(bool, busy);
  QFETCH(QString, hidden);
  QFETCH(QString, enabled);
  QTemporaryDir folder;
  const QDir dir(folder.path());
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);
  const QString log = CopyFixture(RunFixture(variant), dir, "run.csv");
  OpenThroughDialog(*form, *fake, log);
  // Both arrangements are made first, so the window starts from "123456" with all tables filled.
  // Opening then has to take five buttons away, and each group has a model to reset.
  form->Button2Click();
  form->Button3Click();

  // Opening resets both groups, so watching the first GPS view serves for it as well.
  const ArrangeMode watched = command == QLatin1String("enc") ? ArrangeMode::Enc : ArrangeMode::Gps;
  bool seen = false, seenBusy = false;
  QString seenVisibility, seenEnabled;
  // Sender and receiver live in the same thread, so the lambda runs directly inside the command
  // and sees the window in the middle of the work. By the time the command returns, that state is
  // gone.
  connect(form->PointGrid(watched, 0)->BodyModel(), &QAbstractItemModel::modelAboutToBeReset,
          form.get(), [&] {
            // Only the first reset counts. A later one within the same command would overwrite the
            // snapshot with a state further on.
            if (seen) return;
            seen = true;
            // The pointer is tested before its shape is read because overrideCursor() is null when
            // no cursor is set.
            seenBusy = QApplication::overrideCursor() != nullptr &&
                       QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            seenVisibility = GridVisibility(*form);
            seenEnabled = EnabledButtons(*form);
          });
  if (command == QLatin1String("open")) OpenThroughDialog(*form, *fake, log);
  if (command == QLatin1String("gps")) form->Button2Click();
  if (command == QLatin1String("enc")) form->Button3Click();

  // Without a reset the snapshot would keep its initial values and the comparisons below would
  // fail with misleading texts; this line names the real cause.
  QVERIFY(seen);
  QCOMPARE(seenBusy, busy);
  QString expected;
  // The expected string is built view by view in the order of AllGrids(), so it needs no
  // assumption about where a group stands in that list. The log view belongs to neither group and
  // is hidden only for "all".
  for (const StringGridView* grid : form->AllGrids()) {
    bool hide = hidden == QLatin1String("all");
    for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
      const auto grids = form->PointGrids(mode);
      const bool inMode = std::find(grids.begin(), grids.end(), grid) != grids.end();
      if (inMode &&
          hidden == (mode == ArrangeMode::Gps ? QLatin1String("gps") : QLatin1String("enc")))
        hide = true;
    }
    expected += hide ? 'h' : 's';
  }
  QCOMPARE(seenVisibility, expected);
  // After an arrangement the buttons are the same as before it; after the start of an opening only
  // OPEN FILE is left.
  QCOMPARE(seenEnabled, enabled);
  // And after the command: everything shown, normal cursor.
  QCOMPARE(GridVisibility(*form), AllGridsAre(*form, 's'));
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

// The caption changes as soon as a file could be opened, even when its content is then refused as
// empty or malformed. Only a file that cannot be opened leaves the program's name in place.
void WindowTest::captionFollowsOpenedLog_data() {
  QTest::addColumn<ConverterVariant>("variant");
  QTest::addColumn<QString>("fixture");
  QTest::addColumn<QString>("as");
  QTest::addColumn<QString>("caption");
  for (const ConverterVariant v :
       {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer}) {
    const QString start = v == ConverterVariant::ThreeComponent
                              ? QStringLiteral("Zelvane 3-COMPONENT")
                              : QStringLiteral("Zelvane GRADIOMETER");
    const QString tag = VariantTag(v);
    QTest::addRow("%s loaded", qPrintable(tag)) << v << RunFixture(v) << "run07.csv"
                                                << "run07.csv";
    QTest::addRow("%s empty", qPrintable(tag)) << v << Fixture("empty.csv") << "e.csv"
                                               << "e.csv";
    QTest::addRow("%s malformed", qPrintable(tag)) << v << Fixture("malformed.csv") << "bad log.csv"
                                                   << "bad log.csv";
    // The empty fixture name tells the test to create no file under "gone.csv".
    QTest::addRow("%s not opened", qPrintable(tag)) << v << QString() << "gone.csv" << start;
    QTest::addRow("%s cyrillic name", qPrintable(tag))
        << v << RunFixture(v) << QStringLiteral("профиль 3.csv") << QStringLiteral("профиль 3.csv");
  }
}

void WindowTest::captionFollowsOpenedLog() {
  QFETCH(ConverterVariant, variant);
  QFETCH(QString, fixture);
  QFETCH(QString, as);
  QFETCH(QString, caption);
  QTemporaryDir folder;
  const QDir dir(folder.path());
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);
  const QString path = fixture.isEmpty() ? dir.filePath(as) : CopyFixture(fixture, dir, as);
  OpenThroughDialog(*form, *fake, path);
  QCOMPARE(form->windowTitle(), caption);
  // Holds for the "not opened" row too: the path chosen in the dialog is remembered even when
  // opening fails, although the caption stays.
  QCOMPARE(form->LastOpenedPath(), path);
  // Comparing QDir objects compares directories and not spellings, so a trailing separator makes
  // no difference.
  QCOMPARE(QDir(form->OutputFolder()), dir);
}

void WindowTest::logViewShowsHeaderRowsFixed() {
  QTemporaryDir folder;
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::ThreeComponent, &fake);
  OpenThroughDialog(
      *form, *fake,
      CopyFixture(RunFixture(ConverterVariant::ThreeComponent), QDir(folder.path()), "run.csv"));
  // Arranging comes before the comparison, so the log view has to show what the command did to the
  // log table and not just what was loaded.
  form->Button2Click();
  const SurveyTable& table = form->Session().table;
  StringGridView* log = form->DataStringGrid;
  QCOMPARE(log->FixedRowCount(), 3);
  QCOMPARE(log->FixedModel()->rowCount(), 3);
  // The body starts below the three header rows: table row 3 is body row 0.
  QCOMPARE(log->BodyModel()->rowCount(), table.RowCount() - 3);
  // Every cell of the view is the table's cell, densified coordinates included.
  for (int r = 0; r < table.RowCount(); ++r) {
    for (int c = 0; c < table.ColumnCount(); ++c) {
      // Both sides pass through DisplayText(), so this proves that each cell is in its place, not
      // how a number is written. Note the argument order: Cell() takes the column first, CellOf()
      // the row.
      QCOMPARE(CellOf(*log, r, c), DisplayText(table.Cell(c, r)));
    }
  }
  // Fixed texts from the log back up the loop above, which compares the view only with the
  // program's own table.
  QCOMPARE(CellOf(*log, 2, 0), QStringLiteral("Latitude,N"));
  QCOMPARE(CellOf(*log, 1, 2), QStringLiteral("One dir"));

  // The point views: caption row fixed, placed readings below.
  const PointTableSet& gps = form->Session().gps;
  for (int t = 0; t < 3; ++t) {
    const StringGridView* grid = form->PointGrid(ArrangeMode::Gps, t);
    QCOMPARE(grid->FixedModel()->rowCount(), 1);
    QCOMPARE(grid->BodyModel()->rowCount(), static_cast<int>(gps.RowCount()) - 1);
    // Every seventh row is enough to notice a shifted or swapped table and keeps the test short.
    // Row 0, the caption, is among them, as grid rows and table rows count alike here.
    for (std::size_t r = 0; r < gps.RowCount(); r += 7) {
      for (int c = 0; c < 3; ++c) {
        QCOMPARE(CellOf(*grid, static_cast<int>(r), c), DisplayText(gps.CellText(t, c, r)));
      }
    }
    QCOMPARE(CellOf(*grid, 0, 2),
             DisplayText(QuantityCaption(ConverterVariant::ThreeComponent, t)));
  }
}

// The numbers follow whole-number division. For 1200 x 800 the lower block is (800 - 41) / 2 =
// 379, the GPS panel 1200 / 2 = 600, a view 600 / 3 - 4 = 196 and a column 196 / 3 = 65. The odd
// size 1001 x 700 shows the rounding down: 500, then 166 - 4 = 162, then 54.
void WindowTest::resizeRule3Component_data() {
  QTest::addColumn<QSize>("client");
  QTest::addColumn<int>("lowerBlock");
  QTest::addColumn<int>("gpsPanel");
  QTest::addColumn<int>("viewWidth");
  QTest::addColumn<int>("column");
  QTest::newRow("1200 x 800") << QSize(1200, 800) << 379 << 600 << 196 << 65;
  QTest::newRow("design 1114 x 560") << QSize(1114, 560) << 259 << 557 << 181 << 60;
  QTest::newRow("odd 1001 x 700") << QSize(1001, 700) << 329 << 500 << 162 << 54;
  QTest::newRow("1920 x 1017") << QSize(1920, 1017) << 488 << 960 << 316 << 105;
}

void WindowTest::resizeRule3Component() {
  QFETCH(QSize, client);
  QFETCH(int, lowerBlock);
  QFETCH(int, gpsPanel);
  QFETCH(int, viewWidth);
  QFETCH(int, column);
  // Built directly and not through MakeForm because the test needs the concrete type with its
  // named Hx, Hy and Hz views.
  auto form = std::make_unique<ThreeComponentForm>(std::make_unique<FakeDialogs>());
  form->show();
  // The window must be on screen first, since a hidden window does not get its resize events and
  // its panels would not be laid out yet.
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  form->ResizeClientArea(client);
  // A window system may carry out a resize later than it was asked for, so the check is repeated
  // until the size arrives or the time runs out.
  QTRY_COMPARE(form->ClientRect().size(), client);
  QCOMPARE(form->Panel6->geometry(), form->ClientRect());

  // This height also fixes the log view tested below: at 1200 x 800 it gets 800 - 41 - 379 = 380.
  QCOMPARE(form->Panel7->height(), lowerBlock);
  // QRect::bottom() is the last pixel inside the rectangle, so a panel that touches the lower edge
  // ends at height - 1.
  QCOMPARE(form->Panel7->geometry().bottom(), client.height() - 1);
  QCOMPARE(form->Panel1->height(), 41);
  // The log view fills the space between the tool strip and the lower block.
  QCOMPARE(form->DataStringGrid->geometry(),
           QRect(0, 41, client.width(), client.height() - 41 - lowerBlock));
  QCOMPARE(form->Panel2->width(), gpsPanel);
  QCOMPARE(form->Panel3->geometry().left(), form->Panel2->geometry().right() + 1);
  // The views stand edge to edge from the left: 0, 196 and 392 at 1200 pixels. They end at 588, so
  // 12 of the panel's 600 pixels stay free on the right.
  int x = 0;
  for (StringGridView* grid :
       {form->HxGpsStringGrid, form->HyGpsStringGrid, form->HzGpsStringGrid}) {
    QCOMPARE(grid->width(), viewWidth);
    QCOMPARE(grid->x(), x);
    QCOMPARE(grid->y(), 41);
    QCOMPARE(grid->height(), form->Panel2->height() - 41);
    x += viewWidth;
    for (int c = 0; c < 3; ++c) QCOMPARE(grid->ColumnWidth(c), column);
  }
  x = 0;
  for (StringGridView* grid :
       {form->HxEncStringGrid, form->HyEncStringGrid, form->HzEncStringGrid}) {
    // The encoder views have the same width as the GPS views even when the window's width is odd:
    // 162 each at 1001, although the two panels cannot share that width equally.
    QCOMPARE(grid->width(), viewWidth);
    QCOMPARE(grid->x(), x);
    x += viewWidth;
    for (int c = 0; c < 3; ++c) QCOMPARE(grid->ColumnWidth(c), column);
  }
}

// The encoder block takes half of the client height, rounded down, so 801 gives 400. The client
// width plays no part in it.
void WindowTest::resizeRuleGradiometer_data() {
  QTest::addColumn<QSize>("client");
  QTest::addColumn<int>("encoderBlock");
  QTest::newRow("result column 700 high") << QSize(1160, 700) << 350;
  QTest::newRow("design 1160 x 508") << QSize(1160, 508) << 254;
  QTest::newRow("odd height 801") << QSize(900, 801) << 400;
}

void WindowTest::resizeRuleGradiometer() {
  QFETCH(QSize, client);
  QFETCH(int, encoderBlock);
  auto form = std::make_unique<GradiometerForm>(std::make_unique<FakeDialogs>());
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  form->ResizeClientArea(client);
  QTRY_COMPARE(form->ClientRect().size(), client);
  // The panels lie on the window, in its client area.
  const QPoint origin = form->ClientRect().topLeft();

  // The result column keeps its 438 pixels at any size, and the log side takes the rest: 1160 -
  // 438 = 722.
  QCOMPARE(form->Panel2->geometry(),
           QRect(client.width() - 438, 0, 438, client.height()).translated(origin));
  QCOMPARE(form->Panel3->height(), encoderBlock);
  QCOMPARE(form->Panel3->geometry().bottom(), client.height() - 1);
  QCOMPARE(form->Panel6->geometry(),
           QRect(0, 0, client.width() - 438, client.height()).translated(origin));
  QCOMPARE(form->DataStringGrid->geometry(),
           QRect(0, 41, client.width() - 438, client.height() - 41));
  // Views keep their widths; grad(H) at the right edge, H left of it.
  for (auto [abs, diff, panel] : {std::tuple{form->AbsGpsStringGrid, form->DiffGpsStringGrid,
                                             static_cast<QWidget*>(form->Panel2)},
                                  std::tuple{form->AbsEncStringGrid, form->DiffEncStringGrid,
                                             static_cast<QWidget*>(form->Panel3)}}) {
    // Two views of 217 pixels fill 434 of the 438. As they are lined up from the right edge, the
    // four spare pixels lie at the left: the right view starts at 221 and the left one at 4.
    QCOMPARE(diff->width(), 217);
    QCOMPARE(abs->width(), 217);
    QCOMPARE(diff->geometry().right(), panel->width() - 1);
    QCOMPARE(abs->geometry().right(), diff->x() - 1);
    QCOMPARE(abs->y(), 41);
    QCOMPARE(diff->ColumnWidth(0), 70);
  }
  // The GPS views lie between the GPS strip and the encoder block.
  QCOMPARE(form->AbsGpsStringGrid->height(), client.height() - 41 - encoderBlock);
  // Each group loses 41 pixels to its strip. At 700 high both get 309; at 801 the GPS views get
  // 801 - 41 - 400 = 360 and the encoder views 359, so the odd pixel goes to the GPS group.
  QCOMPARE(form->AbsEncStringGrid->height(), encoderBlock - 41);
}

void WindowTest::scrollGroups_data() {
  QTest::addColumn<ConverterVariant>("variant");
  AddVariantRows();
}

// Moves one group by scroll bar, selection, keys and wheel in turn. Each time all views of that
// group must agree, and after the first three the other group is checked to have stayed where it
// was. The steps build on each other's positions, so their order matters.
void WindowTest::scrollGroups() {
  QFETCH(ConverterVariant, variant);
  QTemporaryDir folder;
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);
  form->resize(1200, 800);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  OpenThroughDialog(*form, *fake, CopyFixture(RunFixture(variant), QDir(folder.path()), "run.csv"));
  form->Button2Click();
  form->Button3Click();
  const auto gps = form->PointGrids(ArrangeMode::Gps);
  const auto enc = form->PointGrids(ArrangeMode::Enc);
  // The fixture must be long enough for the jump of 100 rows below; in a shorter table the scroll
  // bar would stop early and the expected 101 would be wrong.
  QVERIFY(gps[0]->RowCount() > 250);
  // Let the views lay out their new rows.
  QTRY_VERIFY(gps[0]->VerticalScrollBar()->maximum() > 150);
  // The last view shows no scroll bar but still has one that holds its position. Until its range
  // is laid out it could not follow the first view.
  QTRY_VERIFY(gps.back()->VerticalScrollBar()->maximum() > 150);

  const auto topRows = [](const std::vector<StringGridView*>& grids) {
    QList<int> rows;
    for (const StringGridView* g : grids) rows << g->TopRow();
    return rows;
  };
  const auto selectedRows = [](const std::vector<StringGridView*>& grids) {
    QList<int> rows;
    for (const StringGridView* g : grids) rows << g->SelectedRow();
    return rows;
  };
  const QList<int> encStart = topRows(enc);
  // Row 0 is the fixed caption, so a group that was not scrolled has row 1 at the top.
  QCOMPARE(encStart, QList<int>(static_cast<int>(enc.size()), 1));

  // The scroll bar of the first view moves the group by 100 rows; the other group stays.
  gps[0]->VerticalScrollBar()->setValue(gps[0]->VerticalScrollBar()->value() + 100);
  // The top row was 1, and 100 steps of one row each make it 101.
  QCOMPARE(topRows(gps), QList<int>(static_cast<int>(gps.size()), 101));
  QCOMPARE(topRows(enc), encStart);

  // A row chosen in the second view is chosen in every view of its group.
  gps[1]->SelectRow(57);
  QCOMPARE(selectedRows(gps), QList<int>(static_cast<int>(gps.size()), 57));
  // Row 57 lies above the current top row 101, so the group has to scroll back to show it. The
  // exact new top is left open; the views only have to share it.
  QCOMPARE(topRows(gps), QList<int>(static_cast<int>(gps.size()), gps[1]->TopRow()));
  // -1 stands for no selected row: the encoder group has not been touched yet.
  QCOMPARE(selectedRows(enc), QList<int>(static_cast<int>(enc.size()), -1));
  for (const StringGridView* g : gps) {
    QCOMPARE(g->SelectedRowCount(), 1LL);
    QVERIFY(g->IsRowSelected(57));
  }

  // Keys in the last view of the encoder group move the encoder group only.
  QWidget* last = enc.back()->BodyView();
  last->setFocus();
  // Sets a known start for the keys: 30 times Down from row 1 ends at row 31.
  enc.back()->SelectRow(1);
  for (int i = 0; i < 30; ++i) QTest::keyClick(last, Qt::Key_Down);
  QCOMPARE(selectedRows(enc), QList<int>(static_cast<int>(enc.size()), 31));
  QCOMPARE(topRows(enc), QList<int>(static_cast<int>(enc.size()), enc.back()->TopRow()));
  // Row 31 does not fit below row 1 in views of this height, so the first view must have scrolled,
  // though the keys went to the last one.
  QVERIFY(enc[0]->TopRow() > 1);
  QCOMPARE(selectedRows(gps), QList<int>(static_cast<int>(gps.size()), 57));

  // A range of rows in a later view is the range of the whole group.
  QTest::keyClick(last, Qt::Key_Down, Qt::ShiftModifier);
  // Two Shift+Down from row 31 extend the selection to row 33, which makes three rows.
  QTest::keyClick(last, Qt::Key_Down, Qt::ShiftModifier);
  for (const StringGridView* g : enc) {
    QCOMPARE(g->SelectedRowCount(), 3LL);
    QVERIFY(g->IsRowSelected(31) && g->IsRowSelected(33));
  }

  // The wheel over a view without scroll bars scrolls its group.
  const int before = gps[0]->TopRow();
  // An angle of -120 is one notch of a usual wheel, turned towards the user. The event goes
  // straight to the viewport, the widget that receives wheel events in a scroll area, so the real
  // mouse position has no influence.
  QWheelEvent wheel(QPointF(10, 10), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(gps.back()->BodyView()->viewport(), &wheel);
  QVERIFY(gps.back()->TopRow() > before);
  QCOMPARE(topRows(gps), QList<int>(static_cast<int>(gps.size()), gps.back()->TopRow()));
}

// Checks that painting costs as much as the visible part and not the table: with two million rows,
// one walk over all of them would show at once in the counters.
void WindowTest::viewsAskOnlyForShownCells() {
  constexpr long long kRows = 2000000;
  // The models are declared before the grid that is given their addresses, so they are destroyed
  // after it.
  CountingGridModel fixed(GridPart::Fixed, kRows);
  CountingGridModel body(GridPart::Body, kRows);
  StringGridView grid(QStringLiteral("Counted"), &fixed, &body);
  grid.resize(300, 400);
  grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&grid));
  QTRY_VERIFY(grid.VerticalScrollBar()->maximum() > 0);

  // An upper limit: the rows that fit whole and one more for a cut row. A viewport 370 high with
  // rows of 20 gives 18 + 1 = 19 rows and 57 cells.
  const int shownRows = grid.BodyView()->viewport()->height() / grid.RowHeight() + 1;
  const int shownCells = shownRows * 3;
  // Guards the test itself, as a collapsed view with hardly any rows would meet the limits below
  // without proving much.
  QVERIFY(shownRows > 5);
  // Asking for the very last row as the top row tests the end of the table, where a view cannot
  // fill itself from there on. The checks below use the top row the grid really took.
  const int lastTop = static_cast<int>(kRows) - 1;
  for (const int top : {static_cast<int>(kRows / 2), lastTop}) {
    // Paints still waiting from the step before are carried out now, so their requests do not
    // count towards the next one.
    QCoreApplication::processEvents();
    fixed.asked.clear();
    body.asked.clear();
    body.displayCalls = 0;
    grid.SetTopRow(top);
    QCoreApplication::processEvents();
    // Scrolling may move the old picture and paint only the new strip. The forced repaint makes
    // both views ask for all they show, so the records cannot stay empty.
    grid.BodyView()->viewport()->repaint();
    grid.FixedRowsView()->viewport()->repaint();

    // Rows in the viewport, a partly shown one at either edge included.
    QTableView* view = grid.BodyView();
    QVERIFY(grid.TopRow() > 1);
    // rowAt() is added to the top row because the rows of this view count from there and not from
    // the start of the table.
    const long long first = grid.TopRow() + view->rowAt(0);
    // rowAt() gives -1 where no row lies under the point. That happens when the table ends above
    // the lower edge, and then the last row of the grid is taken as the last one shown.
    const int bottom = view->rowAt(view->viewport()->height() - 1);
    const long long last =
        bottom < 0 ? grid.RowCount() - 1 : static_cast<long long>(grid.TopRow()) + bottom;
    QVERIFY(first >= grid.TopRow() - 1 && last - first < shownRows);
    QVERIFY(!body.asked.isEmpty());
    for (const long long row : std::as_const(body.asked)) {
      QVERIFY2(
          row >= first && row <= last,
          qPrintable(
              QStringLiteral("row %1 asked, rows %2 to %3 shown").arg(row).arg(first).arg(last)));
    }
    // At most the scroll's own paint and the forced one.
    QVERIFY2(body.displayCalls <= 2 * shownCells,
             qPrintable(QStringLiteral("%1 cell texts asked, %2 cells shown")
                            .arg(body.displayCalls)
                            .arg(shownCells)));
    // The fixed part asks for its caption row alone, however long the table is and wherever it is
    // scrolled to.
    QVERIFY(!fixed.asked.isEmpty());
    for (const long long row : std::as_const(fixed.asked)) QCOMPARE(row, 0LL);
  }
}

// Two variants, two modes and two options that are on or off give 16 rows, so each combination of
// the check boxes is compared.
void WindowTest::saveFilesWritesWhatTheCoreWrites_data() {
  QTest::addColumn<ConverterVariant>("variant");
  QTest::addColumn<ArrangeMode>("mode");
  QTest::addColumn<bool>("averageHeading");
  QTest::addColumn<bool>("levelSignals");
  for (const ConverterVariant v :
       {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer}) {
    for (const ArrangeMode m : {ArrangeMode::Gps, ArrangeMode::Enc}) {
      for (const bool avg : {false, true}) {
        for (const bool level : {false, true}) {
          QTest::addRow("%s %s avg=%d level=%d", qPrintable(VariantTag(v)),
                        m == ArrangeMode::Gps ? "gps" : "enc", avg, level)
              << v << m << avg << level;
        }
      }
    }
  }
}

// Drives the window like a user and compares the files on disk byte for byte with those
// ExpectedPointFiles produces for the same log, mode and options.
void WindowTest::saveFilesWritesWhatTheCoreWrites() {
  QFETCH(ConverterVariant, variant);
  QFETCH(ArrangeMode, mode);
  QFETCH(bool, averageHeading);
  QFETCH(bool, levelSignals);
  QTemporaryDir folder;
  const QDir dir(folder.path());
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);
  const QString log = CopyFixture(RunFixture(variant), dir, "run07.csv");
  OpenThroughDialog(*form, *fake, log);
  // The boxes are set before both arrangements, so the tables are made under the same options that
  // the expected files use.
  form->AvgHeadingCheckBox->setChecked(averageHeading);
  form->ArrSignalsCheckBox->setChecked(levelSignals);
  form->Button2Click();
  // Both arrangements are made although one is saved. Otherwise the later check that the other
  // mode has no file would hold simply because there was nothing to save.
  form->Button3Click();
  (mode == ArrangeMode::Gps ? form->Button4 : form->Button5)->click();

  ArrangeOptions options;
  options.averageHeading = averageHeading;
  options.levelSignals = levelSignals;
  const std::vector<QByteArray> expected = ExpectedPointFiles(variant, log, mode, options);
  // Must come before the loop, which uses the component number as an index into this list.
  QCOMPARE(static_cast<int>(expected.size()), ComponentCount(variant));
  for (int t = 0; t < ComponentCount(variant); ++t) {
    const QString name = PathFromNative(PointFileName(variant, mode, t, "run07.csv"));
    // The output name ends with the log's name without its extension: run07.csv gives a file
    // ending in _run07.txt.
    QVERIFY(name.endsWith(QLatin1String("_run07.txt")));
    const QByteArray written = ReadBytes(dir.filePath(name));
    // Two empty files would be equal as well, so a minimum of lines is required before the
    // contents are compared.
    QVERIFY2(written.count('\n') > 100, qPrintable(name));
    QCOMPARE(written, expected[t]);
  }
  // Only the files of the pressed button's mode are written.
  const ArrangeMode other = mode == ArrangeMode::Gps ? ArrangeMode::Enc : ArrangeMode::Gps;
  QVERIFY(!QFileInfo::exists(
      dir.filePath(PathFromNative(PointFileName(variant, other, 0, "run07.csv")))));
  QCOMPARE(EnabledButtons(*form), QStringLiteral("123456"));
  QCOMPARE(fake->messages, QStringList());
  QCOMPARE(fake->errors, QStringList());
}

void WindowTest::saveFilesFailureShowsError() {
  // Held by pointer so that the folder can be deleted in the middle of the test and not at the end
  // of the scope.
  auto folder = std::make_unique<QTemporaryDir>();
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(ConverterVariant::Gradiometer, &fake);
  OpenThroughDialog(
      *form, *fake,
      CopyFixture(RunFixture(ConverterVariant::Gradiometer), QDir(folder->path()), "run.csv"));
  // Only the encoder arrangement is made, so button 4 stays disabled and the expected state is
  // "12356" both before and after the failed save.
  form->Button3Click();
  const QString gone = folder->path();
  folder.reset();  // the log's folder disappears
  // Makes sure the folder has really gone, since a save into a folder still there could succeed
  // and the test would blame the wrong thing.
  QVERIFY(!QFileInfo::exists(gone));
  form->Button5Click();
  // One error for the whole command, although the mode has two files to write for this variant. It
  // goes to the error list and not to the messages.
  QCOMPARE(fake->errors.size(), 1);
  QVERIFY(!fake->errors.first().isEmpty());
  QCOMPARE(fake->messages, QStringList());
  QCOMPARE(EnabledButtons(*form), QStringLiteral("12356"));
  QCOMPARE(GridVisibility(*form), AllGridsAre(*form, 's'));
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

void WindowTest::barsLieOutsideTheClientArea_data() {
  QTest::addColumn<ConverterVariant>("variant");
  AddVariantRows();
}

// Checks that the bars add to the window's height instead of taking from the client area, then the
// menus, the write-through switch, the About text and the status line. Quit comes last because it
// closes the window.
void WindowTest::barsLieOutsideTheClientArea() {
  QFETCH(ConverterVariant, variant);
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  const QSize size(1200, 800);
  form->ResizeClientArea(size);
  QTRY_COMPARE(form->ClientRect().size(), size);
  const QRect client = form->ClientRect();
  QMenuBar* menu = form->Bars().MenuBar();
  QStatusBar* status = form->Bars().StatusBar();

  // The menu bar above the client area, the status bar below it, each the window's width.
  QVERIFY(menu->isVisible());
  QVERIFY(status->isVisible());
  QVERIFY(client.top() > 0);
  QCOMPARE(menu->geometry(), QRect(0, 0, 1200, client.top()));
  // bottom() is the client area's last row, so the bar starts one below it. With a menu bar 20
  // high the client area would cover rows 20 to 819 and the status bar would begin at 820.
  QCOMPARE(status->geometry(), QRect(0, client.bottom() + 1, 1200, status->height()));
  QVERIFY(status->height() > 0);
  QCOMPARE(form->height(), 800 + menu->height() + status->height());

  // The tool strip keeps its controls where they were, counted from the client area.
  const auto at = [&form](const QWidget* w) {
    // mapTo() gives the position in the window however deep the widget is nested, so buttons
    // inside Panel1 and panels on the form can be compared with the same origin.
    return QRect(w->mapTo(form.get(), QPoint()), w->size());
  };
  const QPoint origin = client.topLeft();
  QCOMPARE(at(form->Panel1), QRect(origin, QSize(form->Panel6->width(), 41)));
  QCOMPARE(at(form->Button1), QRect(8, 8, 73, 25).translated(origin));
  QCOMPARE(at(form->Button2), QRect(87, 8, 114, 25).translated(origin));
  QCOMPARE(at(form->Button3), QRect(207, 8, 114, 25).translated(origin));
  QCOMPARE(at(form->Button6), QRect(327, 8, 154, 25).translated(origin));
  QCOMPARE(at(form->AvgHeadingCheckBox), QRect(504, 3, 161, 17).translated(origin));
  QCOMPARE(at(form->ArrSignalsCheckBox), QRect(504, 22, 161, 17).translated(origin));
  // The six standard controls and the MAP and EXPORT commands right of the check boxes,
  // nothing else.
  QStringList stripControls;
  // children() returns the direct children of any kind, not only widgets, so a helper object added
  // to the strip would also show up in the list.
  for (const QObject* child : form->Panel1->children()) stripControls << child->objectName();
  // Sorted because children come in the order of their creation, which is not what is tested here.
  stripControls.sort();
#if ZELVANE_HAVE_EXPORT
  // The EXPORT button exists only in builds with the export feature, so the expected list is
  // chosen by the same macro.
  QCOMPARE(stripControls,
           QStringList({"ArrSignalsCheckBox", "AvgHeadingCheckBox", "Button1", "Button2", "Button3",
                        "Button6", "ExportButton", "MapButton"}));
#else
  QCOMPARE(stripControls, QStringList({"ArrSignalsCheckBox", "AvgHeadingCheckBox", "Button1",
                                       "Button2", "Button3", "Button6", "MapButton"}));
#endif
  // Nothing of the client area lies under a bar.
  for (QWidget* panel :
       {static_cast<QWidget*>(form->Panel6), static_cast<QWidget*>(form->Panel2)}) {
    // Panel2 lies on the form in one variant and deep inside Panel6 in the other; the mapped
    // rectangle makes one check fit both.
    QVERIFY(client.contains(at(panel)));
    QVERIFY(!at(panel).intersects(menu->geometry()));
    QVERIFY(!at(panel).intersects(status->geometry()));
  }

  // File (Open point files..., Write through to disk, Quit), View (Map, Report), Processing
  // (Settings..., Estimate the lag...) and Help (About Zelvane), in this order.
  QStringList menus;
  for (const QAction* action : menu->actions()) menus << action->text();
  QCOMPARE(menus, QStringList({"&File", "&View", "&Processing", "&Help"}));
  QStringList commands;
  // Positions 1 and 2 are the View and Processing menus, which the comparison of the titles has
  // just confirmed.
  for (const QAction* action : menu->actions().at(1)->menu()->actions()) commands << action->text();
  for (const QAction* action : menu->actions().at(2)->menu()->actions()) commands << action->text();
  QCOMPARE(commands, QStringList({"&Map", "&Report", "&Settings...",
                                  "&Estimate the lag from a survey folder..."}));
  QCOMPARE(form->Bars().FileMenu()->actions().first(), form->OpenPointFilesAction);
  QCOMPARE(form->Bars().FileMenu()->title(), QStringLiteral("&File"));
  QCOMPARE(form->Bars().HelpMenu()->title(), QStringLiteral("&Help"));
  QCOMPARE(form->Bars().FileMenu()->actions().last(), form->Bars().QuitAction());
  QCOMPARE(form->Bars().QuitAction()->text(), QStringLiteral("&Quit"));
  // Write-through is a setting of the whole program, off until checked.
  QAction* writeThrough = form->Bars().WriteThroughAction();
  QCOMPARE(form->Bars().FileMenu()->actions().at(1), writeThrough);
  QCOMPARE(writeThrough->text(), QStringLiteral("&Write through to disk"));
  QVERIFY(writeThrough->isCheckable());
  QVERIFY(!writeThrough->isChecked());
  // The menu item and the program's setting are checked separately, because a tick in the menu
  // does not show that the setting follows it.
  QVERIFY(!WriteThrough());
  writeThrough->trigger();
  QVERIFY(WriteThrough());
  // The second trigger tests switching off and also restores the setting, which outlives this form
  // and would otherwise carry over into later rows.
  writeThrough->trigger();
  QVERIFY(!WriteThrough());
  QCOMPARE(form->Bars().AboutAction()->text(), QStringLiteral("&About Zelvane"));
  // The text goes to the fake dialogs, so it can be read back and no modal box waits for a click.
  form->Bars().AboutAction()->trigger();
  const QString caption = variant == ConverterVariant::ThreeComponent
                              ? QStringLiteral("Zelvane 3-COMPONENT")
                              : QStringLiteral("Zelvane GRADIOMETER");
  QCOMPARE(fake->abouts,
           QStringList{caption + QStringLiteral("\nVersion ") + QStringLiteral(ZELVANE_VERSION)});
  QCOMPARE(fake->messages, QStringList());

  // A message in the status bar can be selected and copied; an empty one clears it.
  QLabel* label = form->Bars().StatusLabel();
  QCOMPARE(label->parentWidget(), status);
  const QString message = QStringLiteral("log 3 of 9: профиль 07.csv");
  form->ShowStatus(message);
  QCOMPARE(form->StatusText(), message);
  QVERIFY(label->isVisible());
  QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
  QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  // Takes the whole message by start and length. It works only because the label allows text
  // selection, as the flags above confirm.
  label->setSelection(0, static_cast<int>(message.size()));
  QCOMPARE(label->selectedText(), message);
  form->ShowStatus(QString());
  QCOMPARE(form->StatusText(), QString());

  form->Bars().QuitAction()->trigger();
  QVERIFY(!form->isVisible());
}

void WindowTest::firstPointViewAtDesignSize_data() {
  QTest::addColumn<ConverterVariant>("variant");
  QTest::addColumn<QSize>("client");
  QTest::newRow("3-component") << ConverterVariant::ThreeComponent << QSize(1114, 560);
  QTest::newRow("gradiometer") << ConverterVariant::Gradiometer << QSize(1160, 508);
}

// Looks at the first GPS view at the design size, where its scroll bar takes room from the
// columns, and checks that cut texts stay readable and that the columns never slide sideways.
void WindowTest::firstPointViewAtDesignSize() {
  QFETCH(ConverterVariant, variant);
  QFETCH(QSize, client);
  QTemporaryDir folder;
  FakeDialogs* fake = nullptr;
  auto form = MakeForm(variant, &fake);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  form->ResizeClientArea(client);
  QTRY_COMPARE(form->ClientRect().size(), client);
  OpenThroughDialog(*form, *fake, CopyFixture(RunFixture(variant), QDir(folder.path()), "run.csv"));
  form->Button2Click();
  StringGridView& grid = *form->PointGrid(ArrangeMode::Gps, 0);
  GridTableView* view = grid.BodyView();
  // Without the bar the 3-component columns just fit, 3 x 60 = 180 in a view of 181. The bar
  // narrows the viewport, so the test has to wait for it before it measures.
  QTRY_VERIFY(grid.VerticalScrollBar()->isVisible());
  // The vertical bar covers part of the reading column.
  QVERIFY(view->columnViewportPosition(2) + grid.ColumnWidth(2) > view->viewport()->width());

  // A longitude too long for its column ends in a mark; the tooltip holds all of it.
  const QModelIndex longitude = view->model()->index(0, 0);
  const CellLook look = view->LookOf(longitude);
  // Grid row 1 is the first reading below the caption. Knowing the full text lets the next lines
  // tell a cut display from a wrong value.
  QCOMPARE(CellOf(grid, 1, 0), QStringLiteral("37.17007573"));
  QCOMPARE(look.whole, QStringLiteral("37.17007573"));
  // Only the 60 pixel column has to cut this text. In the wider column of the gradiometer the
  // outcome depends on the font, so there the mark and the tooltip are checked only if a cut
  // occurs.
  if (variant == ConverterVariant::ThreeComponent) QVERIFY(look.Cut());
  if (look.Cut()) {
    // U+2026 is the ellipsis character, a single sign and not three dots.
    QVERIFY(look.shown.endsWith(QChar(0x2026)));
    const QPoint at = view->visualRect(longitude).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    // The tooltip may appear a little later, so the check is repeated. Its text counts only while
    // it is visible, which keeps an old text from passing.
    QTRY_COMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), look.whole);
  }
  QVERIFY(look.alignment & Qt::AlignRight);

  // Neither Ctrl+End nor a click on the covered column moves the columns sideways.
  view->setFocus();
  // In a Qt table this key goes to the last cell and would scroll sideways to show its column.
  // Here only the row may change.
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  QCOMPARE(grid.SelectedRow(), static_cast<int>(grid.RowCount()) - 1);
  QCOMPARE(view->columnViewportPosition(0), 0);
  // Four pixels from the right edge lies in the partly covered third column. With rows of 20
  // pixels a height of 30 falls into the second visible row, hence TopRow() + 1 below.
  const QPoint covered(view->viewport()->width() - 4, 30);
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, covered);
  QTest::mouseMove(view->viewport(), covered + QPoint(1, 0));
  // The button is held down near the edge for a while because Qt's item views start scrolling on a
  // timer during such a drag; an immediate release would not give it the chance.
  QTest::qWait(150);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, covered + QPoint(1, 0));
  QCOMPARE(grid.SelectedRow(), grid.TopRow() + 1);
  QCOMPARE(view->columnViewportPosition(0), 0);
  // The caption row is a separate view, so it must be checked on its own; if it moved alone,
  // captions and columns would no longer match.
  QCOMPARE(grid.FixedRowsView()->columnViewportPosition(0), 0);
  // The group's other views stay in line.
  for (const StringGridView* other : form->PointGrids(ArrangeMode::Gps)) {
    QCOMPARE(other->BodyView()->columnViewportPosition(0), 0);
    QCOMPARE(other->TopRow(), grid.TopRow());
  }
}

// QTEST_MAIN creates the application object that widgets need and then runs the slots. The moc
// output is included after it because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(WindowTest)
#include "gui_window_test.moc"
