/*
 * Drives the converter's main window: building its strips and grids, opening a log, arranging its
 * readings, saving point files and converting a whole folder. Data lives in session_ and reaches
 * the grids through models, so a load or arrangement hides its grids, brackets the table change
 * with BeginChange and EndChange, then shows them again. Opening reads into a separate session and
 * swaps the table in afterwards; arranging feeds tables and details through one tee. The folder
 * run repeats these steps per log through an observer, which lets events in after each appended
 * log, where closeRequested_ or stopRequested_ ends the run by an exception.
 */
#include "shell/window/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>

#include <clocale>
#include <exception>
#include <iostream>
#include <optional>

#include "geo/CoverageRun.h"
#include "output/PointFiles.h"
#include "positioning/PlacementProgress.h"
#include "positioning/PlacementTee.h"
#include "positioning/ReadingBlocks.h"
#include "processing/FieldProcessing.h"
#include "shell/CoverageReport.h"
#include "shell/FolderRun.h"
#include "shell/PreparingObserver.h"
#include "shell/RunReport.h"
#include "shell/SurveyPass.h"
#include "shell/window/BackgroundLoad.h"
#include "shell/window/CellText.h"
#include "shell/window/TForm1CommandScope.h"
#include "shell/window/map/MapWindow.h"
#include "survey/PathNames.h"

namespace zelvane {

namespace {

// Holds a button 25 high with 8 above and 8 below: 8 + 25 + 8 = 41.
constexpr int kStripHeight = 41;
constexpr int kRowHeight = 20;
constexpr int kLogColumnWidth = 80;
const QColor kLogColour(255, 255, 202);
const QColor kLeadingPointColour(192, 220, 192);
const QColor kPointColour(166, 202, 240);

// The index shared by details_, groups_, pointGrids_ and pointModels_. ModelsOf writes the same 0
// and 1 out by hand, so the two must change together.
int ModeIndex(ArrangeMode mode) { return mode == ArrangeMode::Gps ? 0 : 1; }

// Thrown out of a folder run when the window was closed or Cancel pressed during its yield.
struct FolderRunAbandoned {};

QString CommandName(ArrangeMode mode) {
  return mode == ArrangeMode::Gps ? QStringLiteral("ARRANGE TO GPS")
                                  : QStringLiteral("ARRANGE TO ENC");
}

// Counted in data rows, as OPEN FILE counted them ("99999 data rows loaded"): table row 3 is
// data row 1.
QString RowProgress(ArrangeMode mode, int row, int lastRow) {
  return QStringLiteral("%1: data row %2 of %3")
      .arg(CommandName(mode))
      .arg(row - 2)
      .arg(lastRow - 2);
}

}  // namespace

// The component is not range-checked: it must be 0 to 2 for the three-component variant and 0 or 1
// otherwise. Three components, GPS and component 1 give "HyGpsStringGrid".
QString PointGridName(ConverterVariant variant, ArrangeMode mode, int component) {
  static const char* const kThree[] = {"Hx", "Hy", "Hz"};
  static const char* const kGradiometer[] = {"Abs", "Diff"};
  const char* quantity =
      variant == ConverterVariant::ThreeComponent ? kThree[component] : kGradiometer[component];
  return QString::fromLatin1(quantity) +
         (mode == ArrangeMode::Gps ? QStringLiteral("Gps") : QStringLiteral("Enc")) +
         QStringLiteral("StringGrid");
}

// The window's side of a folder run: per log the effects of OPEN FILE and of both
// arrangements, the progress line, and one pass of the event loop after each log.
class TForm1::FolderRunEffects : public FolderRunObserver {
 public:
  explicit FolderRunEffects(TForm1& form) : form_(form) {}

  bool MessageShown() const { return messageShown_; }

  // Keeps the log's line in logLine_ because the row progress of both arrangements is appended to
  // it later. LoadStarting puts all models into a change, which LogLoaded ends through
  // LoadFinished.
  void LogStarting(std::size_t index, std::size_t total, const std::string& path) override {
    logLine_ = QStringLiteral("log %1 of %2: %3")
                   .arg(index + 1)
                   .arg(total)
                   .arg(DisplayText(BareFileName(path)));
    form_.ShowProgress(logLine_);
    form_.LoadStarting();
  }

  void LogLoaded(const LoadResult& result) override {
    form_.LoadFinished(result, true);
    // LoadFinished has just shown the message for this failure; the flag stops Button6Click from
    // showing a second one when the run ends early.
    if (result.outcome != LoadOutcome::Loaded) messageShown_ = true;
    // The session's table holds this log only until the next one is read, so its coverage data is
    // taken here, and only from a log that loaded.
    if (result.outcome == LoadOutcome::Loaded)
      coverage_.LogLoaded(form_.session_.table, form_.session_.header);
  }

  void ArrangeStarting(ArrangeMode mode) override { form_.ArrangeStarting(mode); }
  void ArrangeFinished(ArrangeMode mode) override { form_.ArrangeFinished(mode); }

  std::size_t Appended() const { return appended_; }
  // Works out the coverage check of the run's readings, both modes.
  void FinishCoverage() {
    // Has to run before CoverageText and AddCoverageTo, which read only the stored results. A mode
    // with no readings is dropped, so it appears in neither the status line nor the report.
    gps_ = coverage_.Compute(ArrangeMode::Gps);
    enc_ = coverage_.Compute(ArrangeMode::Enc);
    if (gps_ && gps_->readings == 0) gps_.reset();
    if (enc_ && enc_->readings == 0) enc_.reset();
  }
  // "coverage: GPS 97.4 % (...), encoder ..."; empty when no log was arranged.
  std::string CoverageText() const {
    return CoverageSummaryText(gps_ ? &*gps_ : nullptr, enc_ ? &*enc_ : nullptr);
  }
  // Into the run's report, as the converter's --report of a folder run lists it.
  void AddCoverageTo(RunReport& report) const {
    // Without a known EPSG code the text becomes "EPSG:0".
    if (gps_)
      report.coverage.push_back(CoverageReportOf(
          ArrangeMode::Gps, *gps_, "EPSG:" + std::to_string(coverage_.Epsg().value_or(0))));
    if (enc_) report.coverage.push_back(CoverageReportOf(ArrangeMode::Enc, *enc_, "encoder frame"));
  }

  // Counts the log before letting events in, so a run cut here still reports it as complete. The
  // handlers of a close or a Cancel only set flags; the throw then unwinds the run up to
  // Button6Click. yielding_ is true just while events are handled.
  void LogAppended() override {
    ++appended_;
    form_.yielding_ = true;
    QCoreApplication::processEvents();
    form_.yielding_ = false;
    if (form_.closeRequested_ || form_.stopRequested_) throw FolderRunAbandoned{};
  }

  // The check boxes as they stand; the run's pipeline stays the one it started with.
  ArrangeOptions Options(const ArrangeOptions& start) override {
    // Options() leaves processing unset, so the pointer has to be carried over from the start
    // options or the later logs would run without the pipeline.
    ArrangeOptions options = form_.Options();
    options.processing = start.processing;
    return options;
  }

  // Chains progress in front of a tee that feeds the tables, the details and the coverage. Both
  // stages are members because the returned reference is used after this call; the next call
  // replaces them, so one arrangement must be over before the next asks for its consumer.
  PlacementConsumer& Consumer(ArrangeMode mode, PlacementConsumer& tables) override {
    PlacementDetails& details = form_.details_[ModeIndex(mode)];
    details.SetOptions(form_.Options());
    // Built before progress_, which is constructed on it. While coverage has not started, the
    // third target is null.
    tee_.emplace(
        PlacementTee{&tables, &details, coverage_.Started() ? &coverage_.Consumer(mode) : nullptr});
    progress_.emplace(
        *tee_,
        [this, mode](int row, int lastRow) {
          form_.ShowProgress(logLine_ + QStringLiteral(", ") + RowProgress(mode, row, lastRow));
        },
        form_.progressInterval_);
    return *progress_;
  }

 private:
  TForm1& form_;
  bool messageShown_ = false;
  std::size_t appended_ = 0;
  QString logLine_;
  std::optional<PlacementTee> tee_;
  std::optional<PlacementProgress> progress_;
  // With the default tolerance, GPS positions in the UTM zone of the first log, as the map.
  CoverageRun coverage_{form_.Variant(), CoverageRunOptions{std::nullopt, CrsChoice{}}};
  std::optional<CoverageResult> gps_, enc_;
};

// Without dialogs passed in, the window makes its own Qt ones; FormCreate and the commands use
// dialogs_ without testing it. No layout exists yet when this returns.
TForm1::TForm1(ConverterVariant variant, std::unique_ptr<WindowDialogs> dialogs, QWidget* parent)
    : QWidget(parent), session_(variant), dialogs_(std::move(dialogs)), bars_(this) {
  setObjectName(QStringLiteral("Form1"));
  if (!dialogs_) dialogs_ = std::make_unique<QtWindowDialogs>(this);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  // Sized in pixels because the strip's buttons and check boxes have fixed pixel geometry.
  font.setPixelSize(11);
  setFont(font);
  connect(bars_.QuitAction(), &QAction::triggered, this, &QWidget::close);
  connect(bars_.AboutAction(), &QAction::triggered, this, &TForm1::ShowAbout);
  connect(bars_.CancelButton(), &QPushButton::clicked, this, &TForm1::StopCommand);
  setWindowTitle(DisplayText(StartCaption(variant)));
  // The log view starts with its three fixed rows and one empty row.
  session_.table.SetRowCount(4);
}

// The wait cursor belongs to the whole application, so a window destroyed while busy has to take
// its own override back or the cursor would outlive it.
TForm1::~TForm1() {
  StopEstimate();
  if (busy_) QApplication::restoreOverrideCursor();
}

// To be called once the layout has been built: AlignToClient places only the panels that
// DockOnForm has already recorded.
void TForm1::FormCreate() {
  dialogs_->SetStartFolder(DefaultStartFolder());
  // Number texts never follow the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  AlignToClient();
  AddMapCommands();
#if ZELVANE_HAVE_EXPORT
  AddExportCommands();
#endif
  AddProcessingCommands();
}

// Reads the check boxes at the moment of the call, so FillToolStrip must have made them.
// processing is left for the caller to fill, as RunArrangement and Button6Click do.
ArrangeOptions TForm1::Options() const {
  ArrangeOptions options;
  options.averageHeading = AvgHeadingCheckBox->isChecked();
  options.levelSignals = ArrSignalsCheckBox->isChecked();
  options.geolocation.choice = positions_;
  return options;
}

StringGridView* TForm1::PointGrid(ArrangeMode mode, int component) const {
  return pointGrids_[ModeIndex(mode)][component];
}

// In component order, so the first entry is the leading grid. Only as many as the variant has
// components; the array may have unused slots beyond that.
std::vector<StringGridView*> TForm1::PointGrids(ArrangeMode mode) const {
  std::vector<StringGridView*> grids;
  for (int c = 0; c < ComponentCount(Variant()); ++c) grids.push_back(PointGrid(mode, c));
  return grids;
}

std::vector<StringGridView*> TForm1::AllGrids() const {
  std::vector<StringGridView*> grids{DataStringGrid};
  for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    for (StringGridView* grid : PointGrids(mode)) grids.push_back(grid);
  }
  return grids;
}

ScrollGroup* TForm1::Group(ArrangeMode mode) const { return groups_[ModeIndex(mode)]; }

QPushButton* TForm1::SaveButton(ArrangeMode mode) const {
  return mode == ArrangeMode::Gps ? Button4 : Button5;
}

// ---------------------------------------------------------------------------------------------
// Building the layouts.

DockPanel* TForm1::MakePanel(const QString& name, QWidget* parent, bool raised) {
  return new DockPanel(name, parent, raised);
}

// Creates the command buttons and the two check boxes at fixed positions. Buttons are 6 apart: the
// first ends at 8 + 73 = 81 and the next starts at 87. Creation, signals and tab order all rely on
// the member pointers set here.
void TForm1::FillToolStrip(DockPanel* strip) {
  strip->resize(strip->width(), kStripHeight);
  const auto button = [strip](const char* name, const char* text, QRect geometry) {
    auto* b = new QPushButton(QString::fromLatin1(text), strip);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    return b;
  };
  Button1 = button("Button1", "OPEN FILE", QRect(8, 8, 73, 25));
  Button2 = button("Button2", "ARRANGE TO GPS", QRect(87, 8, 114, 25));
  Button3 = button("Button3", "ARRANGE TO ENC", QRect(207, 8, 114, 25));
  Button6 = button("Button6", "ARRANGE ALL IN FOLDER", QRect(327, 8, 154, 25));
  // There is nothing to arrange before a log is loaded. SetLoadedCommandsEnabled later switches
  // these three together.
  Button2->setEnabled(false);
  Button3->setEnabled(false);
  Button6->setEnabled(false);

  AvgHeadingCheckBox = new QCheckBox(QStringLiteral("AVERAGE THE HEADING"), strip);
  AvgHeadingCheckBox->setObjectName(QStringLiteral("AvgHeadingCheckBox"));
  // The two boxes are stacked within the strip's 41 pixels: the upper spans 3 to 20, the lower 22
  // to 39.
  AvgHeadingCheckBox->setGeometry(504, 3, 161, 17);
  ArrSignalsCheckBox = new QCheckBox(QStringLiteral("ARRANGE SIGNAL LEVELS"), strip);
  ArrSignalsCheckBox->setObjectName(QStringLiteral("ArrSignalsCheckBox"));
  ArrSignalsCheckBox->setGeometry(504, 22, 161, 17);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);

  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, Button6);
  setTabOrder(Button6, AvgHeadingCheckBox);
  setTabOrder(AvgHeadingCheckBox, ArrSignalsCheckBox);
}

// Makes the strip of one mode and stores its button in Button4 or Button5, the same pairing that
// SaveButton reads back. Both strips must exist before a load, since LoadStarting uses both
// buttons.
DockPanel* TForm1::MakeSaveStrip(const QString& name, QWidget* parent, ArrangeMode mode,
                                 const QString& caption, int buttonWidth) {
  DockPanel* strip = MakePanel(name, parent);
  strip->resize(strip->width(), kStripHeight);
  strip->SetCaption(caption);
  const bool gps = mode == ArrangeMode::Gps;
  auto* save = new QPushButton(QStringLiteral("SAVE FILES"), strip);
  save->setObjectName(gps ? QStringLiteral("Button4") : QStringLiteral("Button5"));
  save->setGeometry(8, 8, buttonWidth, 25);
  // Stays off until ArrangeFinished has points of this mode to save.
  save->setEnabled(false);
  if (gps) {
    Button4 = save;
    connect(save, &QPushButton::clicked, this, &TForm1::Button4Click);
  } else {
    Button5 = save;
    connect(save, &QPushButton::clicked, this, &TForm1::Button5Click);
  }
  return strip;
}

StringGridView* TForm1::MakeDataGrid(QWidget* parent) {
  auto* fixed = new SurveyTableModel(session_.table, GridPart::Fixed, this);
  auto* body = new SurveyTableModel(session_.table, GridPart::Body, this);
  // Kept so that BeginChange, EndChange and CellsChanged can reach both halves together.
  surveyModels_ = {fixed, body};
  DataStringGrid = new StringGridView(QStringLiteral("DataStringGrid"), fixed, body, parent);
  DataStringGrid->SetRowHeight(kRowHeight);
  DataStringGrid->SetColumnWidth(kLogColumnWidth);
  DataStringGrid->SetCellColour(kLogColour);
  DataStringGrid->SetScrollBars(Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded);
  return DataStringGrid;
}

// Builds the grid of one component over the mode's shared table set, then adds it to the mode's
// scroll group. Since the grids of a mode show the same set, a row number means the same reading
// row in each.
StringGridView* TForm1::MakePointGrid(ArrangeMode mode, int component, QWidget* parent) {
  const int m = ModeIndex(mode);
  const PointTableSet& set = session_.Tables(mode);
  auto* fixed = new PointTableModel(set, component, GridPart::Fixed, this);
  auto* body = new PointTableModel(set, component, GridPart::Body, this);
  pointModels_[m].push_back(fixed);
  pointModels_[m].push_back(body);

  auto* grid = new StringGridView(PointGridName(Variant(), mode, component), fixed, body, parent);
  grid->SetRowHeight(kRowHeight);
  // Component 0 leads: it has its own colour and the one vertical bar of its mode. The others have
  // theirs switched off and are joined to it through the group.
  const bool leading = component == 0;
  grid->SetCellColour(leading ? kLeadingPointColour : kPointColour);
  grid->SetScrollBars(Qt::ScrollBarAlwaysOff,
                      leading ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  pointGrids_[m][component] = grid;

  // The first grid of a mode creates the group, so the layout may build the modes in either order.
  if (groups_[m] == nullptr) groups_[m] = new ScrollGroup(this);
  groups_[m]->Add(grid);
  return grid;
}

// Only records the child; it gets its place at the next AlignToClient. ArrangeDocked receives the
// children in the order of these calls.
void TForm1::DockOnForm(QWidget* child, Dock dock) { formDocked_.emplace_back(child, dock); }

// Adds the bars to the wanted client height: 600 with bars of 20 and 22 makes the window 642 high.
void TForm1::ResizeClientArea(QSize client) {
  resize(client.width(), client.height() + bars_.TopHeight() + bars_.BottomHeight());
}

void TForm1::ShowStatus(const QString& text) { bars_.ShowStatus(text); }

void TForm1::ShowProgress(const QString& text) {
  bars_.ShowStatus(text);
  // Painted now: the command holds the event loop, and no event may be handled meanwhile.
  bars_.StatusLabel()->repaint();
}

QString TForm1::StatusText() const { return bars_.StatusLabel()->text(); }

QString TForm1::AboutText() const {
  return DisplayText(StartCaption(Variant())) + QStringLiteral("\nVersion ") +
         QString::fromLatin1(ZELVANE_VERSION);
}

void TForm1::ShowAbout() { dialogs_->showAbout(AboutText()); }

// Works from the outside in: first the bars, then the docked children in the client area, then the
// contents of each child that is a DockPanel, whose size is known only by then.
void TForm1::AlignToClient() {
  bars_.Place(size());
  ArrangeDocked(formDocked_, ClientRect());
  for (const auto& entry : formDocked_) {
    if (auto* panel = qobject_cast<DockPanel*>(entry.first)) panel->Realign();
  }
  FormResize();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignToClient();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A running command ends first; the window closes after it. A folder run asks: stopped now
  // (at its next pass through the event loop, the logs before complete), or finished.
  if (commandDepth_ > 0) {
    // The question is asked once per run. A further close, even after the answer No, takes the
    // other branch and sets closeRequested_, so the run stops at its next yield.
    if (folderRunActive_ && !closeRequested_ && !closeAfterRun_) {
      const bool stopNow = dialogs_->askQuestion(
          QStringLiteral("ARRANGE ALL IN FOLDER is still running. Stop it now and close? The "
                         "combined files then hold only the logs converted so far. No: the run "
                         "finishes, then the window closes."));
      (stopNow ? closeRequested_ : closeAfterRun_) = true;
    } else {
      closeRequested_ = true;
    }
    // The window has to stay while a command is on the stack, because that command goes on using
    // its members.
    event->ignore();
    return;
  }
  event->accept();
}

// ---------------------------------------------------------------------------------------------
// Window effects.

void TForm1::SetBusy(bool busy) {
  // Qt stacks override cursors, one restore for each set. Ignoring a repeated state keeps them
  // paired, but it also means there is no nesting: a single SetBusy(false) ends busy however many
  // times true was asked for.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TForm1::SetGridsVisible(const std::vector<StringGridView*>& grids, bool visible) {
  for (StringGridView* grid : grids) grid->setVisible(visible);
}

void TForm1::SetLoadedCommandsEnabled(bool enabled) {
  Button2->setEnabled(enabled);
  Button3->setEnabled(enabled);
  Button6->setEnabled(enabled);
}

// The argument is a set of bits, so several tables can be named at once: kSurveyModels |
// kGpsModels gives the log's two models followed by the GPS ones.
std::vector<GridRowsModel*> TForm1::ModelsOf(int models) const {
  std::vector<GridRowsModel*> result;
  if (models & kSurveyModels)
    result.insert(result.end(), surveyModels_.begin(), surveyModels_.end());
  if (models & kGpsModels)
    result.insert(result.end(), pointModels_[0].begin(), pointModels_[0].end());
  if (models & kEncModels)
    result.insert(result.end(), pointModels_[1].begin(), pointModels_[1].end());
  return result;
}

// Has to come before the first change to the tables behind these models, with EndChange after the
// last one.
void TForm1::BeginChange(int models) {
  for (GridRowsModel* model : ModelsOf(models)) model->BeginChange();
}

// Also reaches models that are in no change: RunArrangement on failure and Button6Click at its end
// finish all models, whatever had been begun.
void TForm1::EndChange(int models) {
  for (GridRowsModel* model : ModelsOf(models)) model->EndChange();
}

// First half of a load, for OPEN FILE and for each log of a folder run; LoadFinished is the other
// half. It drops what was derived from the old log, hides the grids and disables the commands, so
// a load that fails needs no further step to leave them so.
void TForm1::LoadStarting() {
  for (PlacementDetails& details : details_) details.Clear();
  otherVariantText_.clear();
  bars_.ShowVariantWarning(QString());
  // A map of the tables belongs to the log they came from: it closes with it and its readings
  // are released (a map of point files read from disk stays).
  if (mapWindow_ != nullptr && !mapWindow_->ShowsPointFiles()) {
    delete mapWindow_;
    mapWindow_ = nullptr;
  }
  SetGridsVisible(AllGrids(), false);
  SetLoadedCommandsEnabled(false);
  Button4->setEnabled(false);
  Button5->setEnabled(false);
  BeginChange(kAllModels);
}

// Ends the change before anything is shown, so the views meet the new rows. The caption follows
// any log that could be opened, even one that then failed to load.
void TForm1::LoadFinished(const LoadResult& result, bool showMessage) {
  EndChange(kAllModels);
  LogReplaced(result.counters);
  if (result.opened) setWindowTitle(DisplayText(session_.currentLogName));
  if (result.outcome == LoadOutcome::Loaded) {
    SetLoadedCommandsEnabled(true);
    SetGridsVisible(AllGrids(), true);
    // A new log is shown from its first row, whatever the last one was scrolled to.
    for (StringGridView* grid : AllGrids()) grid->SetTopRow(0);
    // Leaves busy as it is on success: in a folder run the arrangements follow. Button1Click has
    // already cleared it by itself.
    return;
  }
  SetBusy(false);
  if (showMessage) dialogs_->showMessage(QString::fromUtf8(LoadMessage(result.outcome)));
}

void TForm1::ArrangeStarting(ArrangeMode mode) {
  SetBusy(true);
  SetGridsVisible(PointGrids(mode), false);
  BeginChange(mode == ArrangeMode::Gps ? kGpsModels : kEncModels);
}

// Undoes ArrangeStarting in reverse and is reached only when the arrangement did not throw. Only
// the save button of this mode is switched on.
void TForm1::ArrangeFinished(ArrangeMode mode) {
  EndChange(mode == ArrangeMode::Gps ? kGpsModels : kEncModels);
  // The GPS arrangement densifies the track in the log's coordinate cells.
  if (mode == ArrangeMode::Gps) {
    // The log's own models were not part of the change begun in ArrangeStarting, so they have to
    // be told separately that cell texts differ.
    for (GridRowsModel* model : surveyModels_) model->CellsChanged();
  }
  SetGridsVisible(PointGrids(mode), true);
  SetBusy(false);
  SaveButton(mode)->setEnabled(true);
}

void TForm1::ShowError(const char* what) { dialogs_->showError(DisplayText(what)); }

// ---------------------------------------------------------------------------------------------
// Commands.

void TForm1::Button1Click() {
  // folderRunActive_ is tested because a folder run handles events between logs, and a click
  // arriving there would replace the session under it.
  if (!Button1->isEnabled() || folderRunActive_ || !MayStart(false)) return;
  CommandScope command(*this);
  const QString path = dialogs_->openLogFile();
  if (path.isEmpty()) {
    // Views hidden by a failed load come back with what it left in them.
    SetGridsVisible(AllGrids(), true);
    return;
  }

  SetBusy(true);
  const std::string nativePath = NativePath(path);
  const QString name = DisplayText(BareFileName(nativePath));
  ShowProgress(LoadProgressText(name, 0, 0));
  // Read beside the log in hand, which stays as it is until the new one is whole.
  BackgroundLoad load(session_);
  // Lets StopCommand reach this local object while Run is at work; set back to null below, before
  // the object goes out of scope.
  load_ = &load;
  stopRequested_ = false;
  bars_.ShowCancel(true);
  // True means the read was not stopped, not that the log is good: the outcome is in
  // load.Result(). A requested close stops it through the second callback, Cancel through load_.
  const bool loaded = load.Run(
      nativePath,
      [this, &name](std::size_t rowsRead, std::size_t dataRows) {
        ShowProgress(LoadProgressText(name, rowsRead, dataRows));
      },
      [this] { return closeRequested_; }, progressInterval_);
  bars_.ShowCancel(false);
  load_ = nullptr;
  stopRequested_ = false;
  // Nothing of session_ has been touched yet, so the grids, the paths and the old log need no
  // restoring.
  if (!loaded) {
    SetBusy(false);
    ShowStatus(
        QStringLiteral("OPEN FILE stopped: %1 was not read; the window is as it was").arg(name));
    return;
  }

  // Set only after a completed read. ARRANGE ALL IN FOLDER later takes its source folder from this
  // path, and SAVE FILES writes beside it.
  lastOpenedPath_ = path;
  outputFolder_ = FolderOf(path);
  lastFolderRun_.reset();
  // Puts the models into a change, so it must precede the clearing and the swap. It also empties
  // otherVariantText_, which ReportLoad fills again afterwards.
  LoadStarting();
  SurveySession& read = load.Loaded();
  // The placed points came from the old log and must not stay beside the new one.
  session_.gps.Clear();
  session_.enc.Clear();
  std::swap(session_.table, read.table);
  session_.header = read.header;
  session_.currentLogName = read.currentLogName;
  SetBusy(false);
  const LoadResult& result = load.Result();
  // Before LoadFinished, so that the status line already gives the cause when the message box of a
  // failed load appears.
  ReportLoad(nativePath, result);
  LoadFinished(result, true);
}

// A load is stopped directly. A folder run only gets a flag, which LogAppended tests after the log
// in hand is complete. With neither running, nothing happens.
void TForm1::StopCommand() {
  if (load_ != nullptr) {
    load_->Stop();
  } else if (folderRunActive_) {
    stopRequested_ = true;
  }
}

void TForm1::ReportLoad(const std::string& path, const LoadResult& result) {
  std::string text = BareFileName(path) + ": ";
  if (result.outcome == LoadOutcome::Loaded) {
    // The table counts its three fixed rows, so 4 rows read as "1 data row loaded".
    const int dataRows = session_.table.RowCount() - 3;
    text += std::to_string(dataRows) + (dataRows == 1 ? " data row" : " data rows") + " loaded";
  } else {
    text += result.cause.empty() ? std::string(LoadMessage(result.outcome)) : result.cause;
  }
  // Kept beyond this message because ReportArrangement repeats it after each arrangement of the
  // log.
  otherVariantText_ = OtherVariantText(Variant(), result.shape);
  if (!otherVariantText_.empty()) text += "; " + otherVariantText_;
  ShowStatus(DisplayText(text));
  bars_.ShowVariantWarning(DisplayText(otherVariantText_));
}

// Sends the session's table through the arrangement of the given mode into `tables`. It touches no
// window state, and exceptions pass on to the caller.
ArrangeOutcome TForm1::Arrange(ArrangeMode mode, const ArrangeOptions& options,
                               PlacementConsumer& tables) {
  // The readings parsed a block at a time, as the converter reads them.
  std::optional<ReadingBlocks> blocks;
  // blocks is filled here and declared in this function so that it lives until the arrangement
  // using these options has returned.
  const ArrangeOptions parsed =
      WithReadingBlocks(options, blocks, session_.table, session_.variant);
  if (mode == ArrangeMode::Gps)
    return ArrangeToGps(session_.table, session_.header, session_.variant, parsed, tables);
  return ArrangeToEnc(session_.table, session_.header, session_.variant, parsed, tables);
}

// An arrangement that stopped early is reported by its reason instead of its count.
void TForm1::ReportArrangement(ArrangeMode mode, const ArrangeOutcome& outcome) {
  const auto stopped =
      StoppedPlacementOf(session_.currentLogName, mode, outcome, session_.table, session_.variant);
  // A log that looks like the other program's may have had the wrong columns placed: said again.
  const std::string other = otherVariantText_.empty() ? "" : "; " + otherVariantText_;
  if (stopped) {
    ShowStatus(DisplayText(PlacementStopText(*stopped) + other));
    return;
  }
  ShowStatus(DisplayText(session_.currentLogName + ": " + std::string(ArrangementName(mode)) +
                         " arrangement placed " + std::to_string(outcome.placed) +
                         (outcome.placed == 1 ? " reading" : " readings") + other));
}

// One arrangement from option reading to report. The preparation that can fail comes first, so an
// error there returns with grids and models untouched; after ArrangeStarting an error has to end
// the model change as well.
void TForm1::RunArrangement(ArrangeMode mode) {
  if (!TakeLagField(false)) return;
  CommandScope command(*this);
  ArrangeOptions options = Options();
  try {
    options.processing = LogProcessing(options);
  } catch (const std::exception& error) {
    ShowStatus(DisplayText(session_.currentLogName + ": " + error.what()));
    ShowError(error.what());
    return;
  }
  ShowProgress(CommandName(mode));
  ArrangeStarting(mode);
  PlacementDetails& details = details_[ModeIndex(mode)];
  details.SetOptions(options);
  // Tables and details get the same placements, so the details match the rows shown. The progress
  // wrapper stands in front and reports rows as they pass.
  PlacementTee tables{&session_.Tables(mode), &details};
  PlacementProgress progress(
      tables, [this, mode](int row, int lastRow) { ShowProgress(RowProgress(mode, row, lastRow)); },
      progressInterval_);
  ArrangeOutcome outcome;
  try {
    // If this throws, ArrangeFinished is skipped, so the grids are not shown and the save button
    // is not enabled by this command.
    outcome = Arrange(mode, options, progress);
  } catch (const std::exception& error) {
    // The command ends here: its views stay hidden until a later command shows them.
    EndChange(kAllModels);
    ShowStatus(DisplayText(session_.currentLogName + ": " + error.what()));
    ShowError(error.what());
    return;
  }
  ArrangeFinished(mode);
  ReportArrangement(mode, outcome);
  // Follows ReportArrangement because the summary is appended to the status text which that call
  // has just set.
  if (options.processing != nullptr) {
    LogProcessed(mode);
    ShowStatus(StatusText() + DisplayText(ProcessingSummary(options, logProcessing_.get())));
  }
  // A folder run redraws the map itself once it has finished.
  if (!folderRunActive_) RedrawOpenMap();
}

void TForm1::Button2Click() {
  // Unlike the other commands this does not test folderRunActive_ itself; the decision is left to
  // MayStart, called with true here and for the encoder.
  if (!Button2->isEnabled() || !MayStart(true)) return;
  RunArrangement(ArrangeMode::Gps);
}

void TForm1::Button3Click() {
  if (!Button3->isEnabled() || !MayStart(true)) return;
  RunArrangement(ArrangeMode::Enc);
}

void TForm1::SaveFiles(ArrangeMode mode) {
  CommandScope command(*this);
  // outputFolder_ is the folder of the log last opened or of the combined file last chosen,
  // whichever came later.
  const std::string folder = NativePath(outputFolder_);
  ShowProgress(QStringLiteral("SAVE FILES: writing into %1").arg(outputFolder_));
  try {
    // Shown in the status line is the number of files returned, not the number of points.
    const std::vector<std::string> written =
        SavePointFiles(session_.Tables(mode), session_.currentLogName, folder);
    ShowStatus(DisplayText(FilesWrittenText(written.size(), folder)));
  } catch (const std::exception& error) {
    ShowStatus(DisplayText(error.what()));
    ShowError(error.what());
  }
}

void TForm1::Button4Click() {
  if (!Button4->isEnabled() || folderRunActive_ || !MayStart(false)) return;
  SaveFiles(ArrangeMode::Gps);
}

void TForm1::Button5Click() {
  if (!Button5->isEnabled() || folderRunActive_ || !MayStart(false)) return;
  SaveFiles(ArrangeMode::Enc);
}

// Converts the folder of the opened log into combined files. After the run every outcome first
// passes the same clean-up, then splits: abandoned, error, ended early or finished. Only the last
// one reaches the export offer.
void TForm1::Button6Click() {
  if (!Button6->isEnabled() || folderRunActive_ || !MayStart(false)) return;
  if (!TakeLagField(false)) return;
  CommandScope command(*this);
  const QString proposed = DisplayText(ProposedCombinedName(session_.currentLogName));
  const QString chosen = dialogs_->saveCombinedFile(proposed);
  // Leaving the dialog changes nothing: the output folder and the flags are set only below.
  if (chosen.isEmpty()) return;

  SetBusy(true);
  const std::string base = CombinedBaseName(NativePath(chosen));
  outputFolder_ = FolderOf(chosen);
  // The logs come from the folder of the last opened log, not from the one chosen for the combined
  // files.
  const std::string sourceFolder = NativePath(FolderOf(lastOpenedPath_));

  folderRunActive_ = true;
  // A request left from an earlier command would otherwise end this run after its first log.
  closeRequested_ = false;
  closeAfterRun_ = false;
  stopRequested_ = false;
  bars_.ShowCancel(true);
  // Outlives the try block because the count of appended logs and the coverage are still needed
  // after the run, also when it was cut.
  FolderRunEffects effects(*this);
  FolderRunResult result;
  std::string error;
  bool abandoned = false;
  // Owns the pipeline that options.processing only points to, so it is declared outside the try
  // block and stays for the reports below.
  std::unique_ptr<FieldProcessing> processing;
  try {
    ArrangeOptions options = Options();
    processing = StartRunProcessing(options);
    options.processing = processing.get();
    // Levels over the whole survey and an estimated lag need every log seen first.
    if (processing)
      SurveyPass(*processing, Variant(), ListSurveyLogs(sourceFolder),
                 [this](std::size_t index, std::size_t total, const std::string& path) {
                   ShowProgress(QStringLiteral("survey pass: log %1 of %2: %3")
                                    .arg(index + 1)
                                    .arg(total)
                                    .arg(DisplayText(BareFileName(path))));
                   return true;
                 });
    // With a pipeline, the preparing observer is put in front of the window's effects; without
    // one, the effects observe the run directly. Both casts give the conditional one common type.
    std::optional<PreparingObserver> preparing;
    if (processing) preparing.emplace(*processing, session_, effects);
    result = ArrangeAllInFolder(session_, sourceFolder, NativePath(outputFolder_), base, options,
                                preparing ? static_cast<FolderRunObserver*>(&*preparing)
                                          : static_cast<FolderRunObserver*>(&effects));
  } catch (const FolderRunAbandoned&) {
    // FolderRunAbandoned does not derive from std::exception, so the handler below cannot mistake
    // a stop for an error.
    abandoned = true;
  } catch (const std::exception& e) {
    error = e.what();
    // An empty text means "no error" further down, so an exception without a message gets one.
    if (error.empty()) error = "Error";
  }
  folderRunActive_ = false;
  bars_.ShowCancel(false);
  // Taken before the flag is cleared. When both a close and a Cancel were asked for, the close is
  // what gets reported.
  const bool cancelled = stopRequested_ && !closeRequested_;
  stopRequested_ = false;
  // An exception can leave models in the middle of a change, so it is ended here for all of them
  // on every path.
  EndChange(kAllModels);
  SetBusy(false);
  ShowStatus(QString());
  // No message box here. Cancel after the second log gives "folder run stopped at Cancel: 2 logs
  // are complete in the combined files in" and the folder.
  if (abandoned) {
    // Said where the window closes, and where it was started from: the run was cut.
    const std::string stopped =
        std::string(cancelled ? "folder run stopped at Cancel: "
                              : "folder run stopped when the window was closed: ") +
        std::to_string(effects.Appended()) + (effects.Appended() == 1 ? " log is" : " logs are") +
        " complete in the combined files in " + NativePath(outputFolder_);
    ShowStatus(DisplayText(stopped));
    std::cerr << "zelvane: " << stopped << "\n";
    return;
  }

  if (!error.empty()) {
    ShowStatus(DisplayText(error));
    ShowError(error.c_str());
    return;
  }
  // Sets the base text; the processing summary, the coverage and the export offer are appended to
  // it in turn.
  ShowStatus(DisplayText(FolderRunSummary(result, CombinedFileNames(Variant(), base).size(),
                                          NativePath(outputFolder_))));
  effects.FinishCoverage();
  if (processing) {
    // The coverage goes into the report before RunProcessed receives the pipeline, and needs
    // FinishCoverage done first.
    effects.AddCoverageTo(processing->Report());
    RunProcessed(*processing, base);
    ShowStatus(StatusText() + DisplayText(ProcessingSummary(Options(), processing.get())));
  }
  if (const std::string coverage = effects.CoverageText(); !coverage.empty())
    ShowStatus(StatusText() + QStringLiteral("; ") + DisplayText(coverage));
  RedrawOpenMap();
  // A run may end early without an exception. The message appears here only if LogLoaded has not
  // shown one: StoppedEmpty gives the Empty text, another early end the Failed one.
  if (result.end != FolderRunEnd::Finished) {
    if (!effects.MessageShown()) {
      const LoadOutcome outcome =
          result.end == FolderRunEnd::StoppedEmpty ? LoadOutcome::Empty : LoadOutcome::Failed;
      dialogs_->showMessage(QString::fromUtf8(LoadMessage(outcome)));
    }
    // As after a failed OPEN FILE: only OPEN FILE is left.
    SetGridsVisible(AllGrids(), false);
    SetLoadedCommandsEnabled(false);
    Button4->setEnabled(false);
    Button5->setEnabled(false);
    return;
  }
#if ZELVANE_HAVE_EXPORT
  // A run that appended no log leaves the export as it was. OPEN FILE clears lastFolderRun_ again
  // once another log has been read.
  if (result.logsAppended > 0) {
    lastFolderRun_ = FinishedFolderRun{sourceFolder, base, result.logsAppended, Options()};
    UpdateExportCommand();
    // Offered, not asked: the folder command ends without a message box.
    if (ExportAvailable())
      ShowStatus(
          StatusText() +
          QStringLiteral("; EXPORT offers the whole run (%1 %2) as a GeoPackage and grids")
              .arg(result.logsAppended)
              .arg(result.logsAppended == 1 ? QStringLiteral("log") : QStringLiteral("logs")));
  }
#endif
}

}  // namespace zelvane
