// Field processing in the main window: the settings (Processing > Settings..., the LAG field),
// the commands at the right end of the menu bar, and the pipeline of the window's arrangements
// and folder runs with the report they leave. With every step off, the commands place their
// readings exactly as without it. ESTIMATE and REPORT have files of their own.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <initializer_list>

#include "processing/FieldProcessing.h"
#include "shell/ProcessingArguments.h"
#include "shell/window/BesidePlacement.h"
#include "shell/window/CellText.h"
#include "shell/window/ProcessingDialog.h"
#include "shell/window/ReportWindow.h"
#include "shell/window/TForm1.h"

namespace zelvane {

namespace {

// Settings live in processing_, keepReport_ and the LAG field, and every command reads them
// through EffectiveProcessing, which evens out choices that have no effect. A change is compared
// with the settings before it, and the arranged tables are arranged again only if it matters. The
// current log has one cached pipeline, logProcessing_, made on demand by LogProcessing and dropped
// when the log is replaced or a folder run ends; a folder run gets a pipeline of its own. Both end
// in KeepReportOf, which copies the report for the report window.
bool SameProcessing(const ProcessingOptions& a, const ProcessingOptions& b) {
  // The window and threshold are compared only where both sides have a despike step; on against
  // off already differs by has_value.
  const bool sameDespike = a.despike.has_value() == b.despike.has_value() &&
                           (!a.despike || (a.despike->window == b.despike->window &&
                                           a.despike->threshold == b.despike->threshold));
  // The report path is not compared: the options passed in come from EffectiveProcessing, which
  // clears it. A field added to ProcessingOptions that changes readings must be added here, or its
  // change would neither arrange the tables again nor renew the cached pipeline.
  return sameDespike && a.level == b.level && a.trimmedFraction == b.trimmedFraction &&
         a.levelScope == b.levelScope && a.detrend == b.detrend && a.lag == b.lag &&
         a.lagAuto == b.lagAuto && a.skipUnrepaired == b.skipUnrepaired &&
         a.headingCorrection == b.headingCorrection && a.headingWindowM == b.headingWindowM;
}

// Samples whose coordinate texts repeat those of the sample before: the GPS arrangement
// densifies them, so they are counted on the log as loaded.
std::size_t RepeatedFixes(const SurveyTable& table) {
  std::size_t repeated = 0;
  // Row 4 is the first one compared, with row 3. Both coordinate cells must repeat, and as texts:
  // rows 3 to 6 holding A, A, A, B count as two.
  for (int r = 4; r < table.RowCount(); ++r)
    if (table.Cell(0, r) == table.Cell(0, r - 1) && table.Cell(1, r) == table.Cell(1, r - 1))
      ++repeated;
  return repeated;
}

}  // namespace

void TForm1::AddProcessingCommands() {
  QMenuBar* bar = bars_.MenuBar();
  auto* menu = new QMenu(QStringLiteral("&Processing"), bar);
  menu->setObjectName(QStringLiteral("ProcessingMenu"));
  bar->insertMenu(bars_.HelpMenu()->menuAction(), menu);
  ProcessingSettingsAction = menu->addAction(QStringLiteral("&Settings..."));
  ProcessingSettingsAction->setObjectName(QStringLiteral("ProcessingSettingsAction"));
  ProcessingSettingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  connect(ProcessingSettingsAction, &QAction::triggered, this, &TForm1::ProcessingSettingsClick);
  EstimateAction = menu->addAction(QStringLiteral("&Estimate the lag from a survey folder..."));
  EstimateAction->setObjectName(QStringLiteral("EstimateAction"));
  connect(EstimateAction, &QAction::triggered, this, &TForm1::EstimateClick);

  // The View menu is looked up by its object name, so AddMapCommands has to run first; without
  // that menu no Report entry is added.
  if (auto* view = bar->findChild<QMenu*>(QStringLiteral("ViewMenu"))) {
    ReportAction = view->addAction(QStringLiteral("&Report"));
    ReportAction->setObjectName(QStringLiteral("ReportAction"));
    ReportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(ReportAction, &QAction::triggered, this, &TForm1::ReportClick);
  }

  // LAG, ESTIMATE and REPORT at the right end of the menu bar: seen in both layouts at any
  // width, and no standard control moves. They fit the bar's own height, so the client area
  // keeps its place.
  const int height = bar->sizeHint().height();
  auto* strip = new QWidget(bar);
  strip->setObjectName(QStringLiteral("ProcessingStrip"));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 4, 0);
  row->setSpacing(4);
  auto* lagLabel = new QLabel(QStringLiteral("LAG"), strip);
  LagEdit = new QLineEdit(strip);
  LagEdit->setObjectName(QStringLiteral("LagEdit"));
  LagEdit->setPlaceholderText(QStringLiteral("off"));
  LagEdit->setFixedWidth(56);
  LagEdit->setToolTip(QStringLiteral(
      "Samples between a reading and the position it belongs to (signed, fractional): a reading "
      "is placed where the cart was that many samples earlier. Empty or 0: no shift."));
  lagLabel->setBuddy(LagEdit);
  auto* samples = new QLabel(QStringLiteral("samples"), strip);
  EstimateButton = new QPushButton(QStringLiteral("ESTIMATE"), strip);
  EstimateButton->setObjectName(QStringLiteral("EstimateButton"));
  EstimateButton->setToolTip(QStringLiteral(
      "Estimate the lag from neighbouring profiles driven in opposite directions: choose the "
      "folder of the survey's logs"));
  ReportButton = new QPushButton(QStringLiteral("REPORT"), strip);
  ReportButton->setObjectName(QStringLiteral("ReportButton"));
  ReportButton->setToolTip(QStringLiteral("The repair report of the last processed command"));
  // With a bar 22 pixels high the controls get 18 and the strip 20; the lower limits of 16 and 18
  // keep them usable in a very low bar.
  for (QWidget* w : std::initializer_list<QWidget*>{LagEdit, EstimateButton, ReportButton})
    w->setFixedHeight(std::max(height - 4, 16));
  row->addWidget(lagLabel);
  row->addWidget(LagEdit);
  row->addWidget(samples);
  row->addSpacing(2);
  row->addWidget(EstimateButton);
  row->addWidget(ReportButton);
  strip->setFixedHeight(std::max(height - 2, 18));
  bar->setCornerWidget(strip, Qt::TopRightCorner);

  connect(LagEdit, &QLineEdit::editingFinished, this, [this] {
    // Left for an arrangement or a folder run: that command arranges with the new lag.
    const QWidget* next = QApplication::focusWidget();
    // Arranging here as well would do the same work twice, once for the field and once for the
    // button about to be clicked.
    TakeLagField(next != Button2 && next != Button3 && next != Button6);
  });
  connect(EstimateButton, &QPushButton::clicked, this, &TForm1::EstimateClick);
  connect(ReportButton, &QPushButton::clicked, this, &TForm1::ReportClick);
}

// ---------------------------------------------------------------------------------------------
// Settings.

ProcessingOptions TForm1::EffectiveProcessing(const ArrangeOptions& options) const {
  // A copy is evened out, so processing_ keeps the user's choices for when levels are removed
  // again. With levels off, a switch from mean to median then compares as equal and arranges
  // nothing.
  ProcessingOptions effective = processing_;
  if (!options.levelSignals) {
    // No levels are removed: how they would be formed does not matter, except that a line is
    // still removed per pass when asked to.
    effective.level = LevelMethod::Mean;
    effective.trimmedFraction = 0;
    // Detrending with the Profile scope keeps that scope even with levels off; any other
    // combination falls back to Log.
    if (!(effective.detrend && effective.levelScope == LevelScope::Profile))
      effective.levelScope = LevelScope::Log;
  }
  effective.reportPath.clear();
  effective.headingWindowM = options.geolocation.headingWindow;
  return effective;
}

bool TForm1::ProcessingOn(const ArrangeOptions& options) const {
  // Keeping a report is enough to need a pipeline, even when no step changes a reading.
  return keepReport_ || EffectiveProcessing(options).AnyStep();
}

void TForm1::SetProcessingSettings(const ProcessingOptions& options, bool keepReport) {
  ApplyProcessingSettings(options, keepReport, true);
}

void TForm1::ApplyProcessingSettings(const ProcessingOptions& options, bool keepReport,
                                     bool rearrange) {
  // The old state has to be worked out before processing_ and keepReport_ are overwritten. One set
  // of arrange options serves both sides, so only the processing settings can make them differ.
  const ArrangeOptions arrange = Options();
  const ProcessingOptions before = EffectiveProcessing(arrange);
  const bool wasOn = ProcessingOn(arrange);
  processing_ = options;
  keepReport_ = keepReport;
  // The lag as the field shows it, "auto", a number or empty, is remembered so that TakeLagField
  // can tell an edited field from an untouched one.
  appliedLagText_ = options.lagAuto ? QStringLiteral("auto")
                    : options.lag   ? QString::fromStdString(OptionNumberText(*options.lag))
                                    : QString();
  if (LagEdit != nullptr) LagEdit->setText(appliedLagText_);
  // Switching keepReport is not visible to SameProcessing, which is why on and off are compared
  // separately.
  if (rearrange &&
      (wasOn != ProcessingOn(arrange) || !SameProcessing(before, EffectiveProcessing(arrange))))
    RearrangeArranged();
}

bool TForm1::ApplyLagField() { return TakeLagField(true); }

bool TForm1::TakeLagField(bool rearrange) {
  // Returns false only when the typed text is refused, and the old lag then stays in force. Before
  // the field exists there is nothing to take.
  if (LagEdit == nullptr) return true;
  const QString text = LagEdit->text().trimmed();
  // Editing can be reported as finished twice, by Return and then by the loss of focus; the second
  // call ends here, as does the one caused by a message taking the focus.
  if (text == appliedLagText_) return true;
  ProcessingOptions options = processing_;
  options.lag.reset();
  options.lagAuto = false;
  if (!text.isEmpty()) {
    std::string error;
    if (!ParseLag(text.toStdString(), options, error)) {
      // Back to the lag in force before the message takes the focus.
      LagEdit->setText(appliedLagText_);
      dialogs_->showMessage(FieldWording(error));
      return false;
    }
    // A typed 0 is stored as no lag, so the field is emptied and shows its "off" placeholder.
    if (options.lag && *options.lag == 0) options.lag.reset();  // no shift
  }
  ApplyProcessingSettings(options, keepReport_, rearrange);
  return true;
}

ProcessingDialog* TForm1::ProcessingSettingsDialog() {
  if (processingDialog_ == nullptr) {
    processingDialog_ = new ProcessingDialog(
        this,
        [this](const ProcessingOptions& options, bool keepReport) {
          // A lag typed but not yet taken is read first, without arranging. If it is refused, none
          // of the dialog's settings is applied.
          if (!TakeLagField(false)) return;
          ProcessingOptions withLag = options;
          // The LAG field owns the lag: whatever the dialog's options hold for it is replaced.
          withLag.lag = processing_.lag;
          withLag.lagAuto = processing_.lagAuto;
          const GeolocationChoice positions = processingDialog_->Positions();
          const bool positionsChanged = positions != positions_;
          positions_ = positions;
          SetProcessingSettings(withLag, keepReport);
          // The choice of positions is not among the fields SameProcessing compares, so a change
          // of it has to ask for the arrangement itself.
          if (positionsChanged) RearrangeArranged();
          ShowStatus(QStringLiteral("Processing settings applied") +
                     DisplayText(ProcessingSummary(Options(), nullptr)));
        },
        [this](const QString& message) { dialogs_->showMessage(message); });
    processingDialog_->Show(processing_, keepReport_);
  }
  return processingDialog_;
}

void TForm1::ProcessingSettingsClick() {
  ProcessingDialog* dialog = ProcessingSettingsDialog();
  // The dialog is kept between uses, so it is filled again with the settings in force, which the
  // LAG field or an earlier apply may have changed.
  dialog->Show(processing_, keepReport_);
  dialog->SetPositions(positions_);
  // Beside the window, never over its commands (a click meant for SAVE FILES must not land
  // on a setting).
  dialog->show();
  // Placed after show, because the size of the window frame is known only once the window is on
  // screen.
  PlaceBeside(dialog);
  dialog->raise();
  dialog->activateWindow();
}

void TForm1::PlaceBeside(QWidget* tool) {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // A window taller or wider than the screen would open partly off it.
  const QSize frameMargins = tool->frameGeometry().size() - tool->size();
  // The frame is taken off the available area: 1920 by 1040 with a frame of 16 by 39 leaves at
  // most 1904 by 1001 for the content.
  const QSize most = area.size() - frameMargins;
  if (tool->width() > most.width() || tool->height() > most.height())
    tool->resize(tool->size().boundedTo(most));
  std::vector<QRect> controls;
  for (const QWidget* control :
       std::initializer_list<const QWidget*>{Button1, Button2, Button3, Button4, Button5, Button6,
                                             AvgHeadingCheckBox, ArrSignalsCheckBox})
    if (control != nullptr)
      controls.emplace_back(control->mapToGlobal(QPoint(0, 0)), control->size());
  // move() places the outer frame, so the frame's size is passed, not the content's.
  tool->move(BesidePosition(frameGeometry(), tool->frameGeometry().size(), area,
                            bars_.BottomHeight(), controls));
}

void TForm1::RearrangeArranged() {
  // Arranging inside a running command would change the tables under it, so the settings are only
  // announced and the tables stay as they are.
  if (commandDepth_ > 0 || folderRunActive_) {
    ShowStatus(QStringLiteral("The new processing settings take effect from the next arrangement"));
    return;
  }
  // The tables follow the settings: those arranged before are arranged again.
  if (Button4->isEnabled() && Button2->isEnabled()) RunArrangement(ArrangeMode::Gps);
  // An enabled SAVE button means its tables are arranged, and the arrange button must be enabled
  // too. The two modes are tested one by one, so both can be arranged again in one call.
  if (Button5->isEnabled() && Button3->isEnabled()) RunArrangement(ArrangeMode::Enc);
}

std::string TForm1::ProcessingSummary(const ArrangeOptions& options,
                                      const FieldProcessing* processing) const {
  if (!ProcessingOn(options)) return "";
  const ProcessingOptions p = EffectiveProcessing(options);
  std::vector<std::string> steps;
  if (p.despike)
    steps.push_back("despiked (" + std::to_string(p.despike->window) + " samples, " +
                    OptionNumberText(p.despike->threshold) + " MADs)");
  if (p.lag) steps.push_back("lag " + OptionNumberText(*p.lag) + " samples");
  // The automatic lag is known only from a pipeline's report, so a call with null says nothing of
  // it.
  if (p.lagAuto && processing != nullptr) {
    const RunReport& report = processing->Report();
    steps.push_back(report.lagEstimated
                        ? "lag " + OptionNumberText(*report.lagEstimated) + " samples, estimated"
                        : "no lag estimate (" + report.lagNote + ")");
  }
  if (p.level == LevelMethod::Median) steps.emplace_back("median levels");
  if (p.level == LevelMethod::Trimmed)
    steps.push_back("levels trimmed " + OptionNumberText(p.trimmedFraction * 100) + "%");
  if (p.levelScope == LevelScope::Profile) steps.emplace_back("a level per profile");
  if (p.levelScope == LevelScope::Survey) steps.emplace_back("a level over the survey");
  if (p.detrend) steps.emplace_back("detrended");
  if (p.skipUnrepaired) steps.emplace_back("unrepaired readings left out");
  if (p.headingCorrection) steps.emplace_back("heading error removed");
  std::string text = "; field processing: ";
  if (steps.empty()) text += "report kept";
  for (std::size_t i = 0; i < steps.size(); ++i) text += (i ? ", " : "") + steps[i];
  if (processing != nullptr) {
    std::size_t warnings = 0;
    for (const LogReport& log : processing->Report().logs) warnings += log.warnings.size();
    // One branch is a temporary, so the warnings are copied, and the reference keeps that copy
    // alive to the end of the block.
    const std::vector<std::string>& last = processing->Report().logs.empty()
                                               ? std::vector<std::string>{}
                                               : processing->Report().logs.back().warnings;
    // A single log has its first warning quoted in full. Otherwise only the total is told: three
    // logs with 1, 0 and 2 warnings give "3 warnings in the REPORT".
    if (processing->Report().logs.size() == 1 && !last.empty()) {
      text += "; " + last.front();
    } else if (warnings > 0) {
      text += "; " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
              " in the REPORT";
    }
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// The pipeline of the window's commands.

void TForm1::LogReplaced(const LoadCounters& counters) {
  // Called once session_.table holds the new log: the old pipeline was prepared from the former
  // table, and the repeated fixes must be counted before a GPS arrangement fills them in.
  logProcessing_.reset();
  loadCounters_ = counters;
  densifiedFixes_ = RepeatedFixes(session_.table);
}

FieldProcessing* TForm1::LogProcessing(const ArrangeOptions& options) {
  // The pointer returned stays owned by logProcessing_ and is good until the log is replaced, a
  // folder run ends or other settings ask for a new pipeline. Null means that processing is off.
  if (!ProcessingOn(options)) return nullptr;
  const ProcessingOptions effective = EffectiveProcessing(options);
  // Arrangements with the same effective settings share one pipeline and so one report.
  if (!logProcessing_ || !SameProcessing(effective, logProcessingOptions_)) {
    auto processing = std::make_unique<FieldProcessing>(effective, Variant(), nullptr);
    if (processing->NeedsSurveyPass()) {
      // A log alone is its own survey, as in the converter given one log.
      processing->AddToSurvey(session_.table, session_.header);
      processing->FinishSurvey();
    }
    // The figures of ESTIMATE go into the report only while the lag in force equals its result; a
    // lag typed over it gets none of them.
    if (lastEstimate_ && effective.lag && lastEstimate_->lag == effective.lag) {
      RunReport& report = processing->Report();
      report.lagEstimated = lastEstimate_->lag;
      report.lagPeak = lastEstimate_->peak;
      report.lagSharpness = lastEstimate_->sharpness;
      report.lagPairs = lastEstimate_->pairs;
      report.lagPairList = lastEstimate_->pairList;
    }
    processing->Prepare(session_.table, session_.header, session_.currentLogName, loadCounters_);
    // Stored only after Prepare has returned, so an exception on the way leaves the former
    // pipeline and its options together.
    logProcessing_ = std::move(processing);
    logProcessingOptions_ = effective;
  }
  // Written on reuse as well, since arrange options can differ without changing the effective
  // processing.
  logProcessing_->Report().arguments = EquivalentArguments(Variant(), options, effective);
  return logProcessing_.get();
}

void TForm1::LogProcessed(ArrangeMode mode) {
  // Without a pipeline or a logged report there is nothing to keep, and the last report stays.
  if (!logProcessing_ || logProcessing_->Report().logs.empty()) return;
  // A track densified before finds no repeated fix: the count of the log as loaded stands.
  if (mode == ArrangeMode::Gps && densifiedFixes_)
    logProcessing_->Report().logs.back().densifiedFixes = *densifiedFixes_;
  KeepReportOf(*logProcessing_, session_.currentLogName);
}

std::unique_ptr<FieldProcessing> TForm1::StartRunProcessing(const ArrangeOptions& options) {
  if (!ProcessingOn(options)) return nullptr;
  const ProcessingOptions effective = EffectiveProcessing(options);
  // The caller owns this pipeline. Unlike LogProcessing, nothing is surveyed or prepared here.
  auto processing = std::make_unique<FieldProcessing>(effective, Variant(), nullptr);
  processing->Report().arguments = EquivalentArguments(Variant(), options, effective);
  return processing;
}

void TForm1::RunProcessed(const FieldProcessing& processing, const std::string& base) {
  // The pipeline of the last log ended with the run; the next arrangement starts its own.
  logProcessing_.reset();
  KeepReportOf(processing, base);
}

void TForm1::KeepReportOf(const FieldProcessing& processing, const std::string& name) {
  // A copy, so the report outlives its pipeline. The report window is handed a pointer into
  // lastReport_, so the copy is stored first and the window is told again after each change.
  lastReport_ = processing.Report();
  lastReportName_ = name;
  if (reportWindow_ != nullptr)
    reportWindow_->ShowReport(&*lastReport_, ComponentCount(Variant()), DisplayText(name));
}

}  // namespace zelvane
