#pragma once
// The main window of both programs: the controls they share, the state the commands work on
// and the command handlers. The two layouts live in Zelvane_3C_Unit and
// Zelvane_Gradiometer_Unit; they fill the client area, between the menu bar and the status
// bar (WindowBars).

#include <QWidget>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "positioning/Arrange.h"
#include "processing/ProcessingOptions.h"
#include "processing/RepairReport.h"
#include "shell/SurveySession.h"
#include "shell/window/DockPanel.h"
#include "shell/window/GridModels.h"
#include "shell/window/PlacementDetails.h"
#include "shell/window/ScrollGroup.h"
#include "shell/window/StringGridView.h"
#include "shell/window/WindowBars.h"
#include "shell/window/WindowDialogs.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zelvane {

class BackgroundLoad;
class FieldProcessing;
class MapWindow;
class ProcessingDialog;
class ReportWindow;

// What ESTIMATE found in a survey folder.
struct LagEstimateOutcome {
  std::size_t logs = 0;        // survey logs listed in the folder
  std::size_t logsLoaded = 0;  // of them, the logs that loaded
  std::optional<double> lag;   // samples; none when the folder gave no estimate
  double peak = 0;             // mean correlation of the paired passes at the lag
  double sharpness = 0;
  int pairs = 0;                  // pairs that carried the lag
  std::vector<LagPair> pairList;  // every pair judged, for the report
  std::string note;               // why there is no estimate
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  ~TForm1() override;

  ConverterVariant Variant() const { return session_.variant; }
  SurveySession& Session() { return session_; }
  const SurveySession& Session() const { return session_; }
  WindowDialogs& Dialogs() { return *dialogs_; }

  // Handlers.
  void FormCreate();
  virtual void FormResize() = 0;
  void Button1Click();  // OPEN FILE
  void Button2Click();  // ARRANGE TO GPS
  void Button3Click();  // ARRANGE TO ENC
  void Button4Click();  // SAVE FILES of the GPS panel
  void Button5Click();  // SAVE FILES of the encoder panel
  void Button6Click();  // ARRANGE ALL IN FOLDER

  // Options as the check boxes stand.
  ArrangeOptions Options() const;
  // Folder SAVE FILES writes into: that of the log last opened, or the one chosen for the
  // combined files of the last folder run.
  QString OutputFolder() const { return outputFolder_; }
  // Path last chosen in the open dialog; its folder is the source of a folder run.
  QString LastOpenedPath() const { return lastOpenedPath_; }
  bool FolderRunActive() const { return folderRunActive_; }
  // Whether a command is running; a close request then waits for its end.
  bool CommandRunning() const { return commandDepth_ > 0; }
  // Cancel in the status bar, or Escape: a folder run stops after the log in hand, an OPEN
  // FILE at once with the log in hand kept. Nothing while no such command runs.
  void StopCommand();
  // Least time between two progress lines of an arrangement or a load.
  void SetProgressInterval(std::chrono::milliseconds interval) { progressInterval_ = interval; }

  StringGridView* PointGrid(ArrangeMode mode, int component) const;
  std::vector<StringGridView*> PointGrids(ArrangeMode mode) const;
  std::vector<StringGridView*> AllGrids() const;
  ScrollGroup* Group(ArrangeMode mode) const;
  QPushButton* SaveButton(ArrangeMode mode) const;

  // Arranges the controls in the current client area and runs the resize rule.
  void AlignToClient();
  // The area the layout fills, in window coordinates: all but the menu bar and the status bar.
  QRect ClientRect() const { return bars_.ClientRect(size()); }
  // Resizes the window so that its client area is `client`.
  void ResizeClientArea(QSize client);

  // The menus and the status bar around the client area.
  const WindowBars& Bars() const { return bars_; }
  // A message in the status bar; the empty text clears it.
  void ShowStatus(const QString& text);
  // A progress line during a command: shown and painted at once, without letting any event
  // (input above all) in.
  void ShowProgress(const QString& text);
  QString StatusText() const;
  // Help > About Zelvane: the program, its variant and its version.
  void ShowAbout();
  QString AboutText() const;

  // The map: MAP in the tool strip right of the options, View > Map and File > Open point
  // files... in the menus. The command is enabled once a table has been arranged.
  void MapClick();
  void OpenPointFilesClick();
  bool MapAvailable() const;
  // The map window; null until the map is first opened.
  MapWindow* Map() const { return mapWindow_; }
  QPushButton* MapButton = nullptr;
  QAction* MapAction = nullptr;
  QAction* OpenPointFilesAction = nullptr;

  // The export: EXPORT right of MAP and File > Export..., the GIS files (GeoPackage, GeoTIFF
  // grids) of the arranged tables of the current log or, after a folder run, of every log of
  // the run. Enabled once a table has been arranged. Built with the GIS file layer only.
  void ExportClick();
  bool ExportAvailable() const;
  QPushButton* ExportButton = nullptr;
  QAction* ExportAction = nullptr;
  // What the point tables of `mode` leave out of their readings, kept for the export.
  const PlacementDetails& Details(ArrangeMode mode) const;
  // Field processing: Processing > Settings..., the LAG field with ESTIMATE and REPORT at the
  // right end of the menu bar, View > Report. Every step is off until chosen; with all off the
  // commands run exactly as without them.
  // The settings as applied (the lag as the LAG field last took it).
  const ProcessingOptions& ProcessingSettings() const { return processing_; }
  bool KeepReport() const { return keepReport_; }
  // Applies new settings; when they change what the arrangements do, the tables arranged
  // before are arranged again (and an open map redraws).
  void SetProcessingSettings(const ProcessingOptions& options, bool keepReport);
  // Takes the LAG field's text (the arranged tables follow): false, with the message shown
  // and the lag in force back in the field, when it is not a lag.
  bool ApplyLagField();
  void ProcessingSettingsClick();
  ProcessingDialog* ProcessingSettingsDialog();
  // ESTIMATE: the lag from the survey folder (asked for, starting at the last one), estimated
  // off the window's thread.
  void EstimateClick();
  bool EstimateRunning() const { return estimateWatcher_ != nullptr; }
  QString SurveyFolder() const { return surveyFolder_; }
  void ReportClick();
  // Save report...: the report of the last command as the converter's --report writes it.
  void SaveReportClick();
  // The report of the last processed command; null before any.
  const RunReport* LastReport() const { return lastReport_ ? &*lastReport_ : nullptr; }
  ReportWindow* ReportView() const { return reportWindow_; }
  QLineEdit* LagEdit = nullptr;
  QPushButton* EstimateButton = nullptr;
  QPushButton* ReportButton = nullptr;
  QAction* ProcessingSettingsAction = nullptr;
  QAction* EstimateAction = nullptr;
  QAction* ReportAction = nullptr;

  // Controls shared by both layouts.
  DockPanel* Panel1 = nullptr;
  DockPanel* Panel2 = nullptr;
  DockPanel* Panel3 = nullptr;
  DockPanel* Panel4 = nullptr;
  DockPanel* Panel5 = nullptr;
  DockPanel* Panel6 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QCheckBox* AvgHeadingCheckBox = nullptr;
  QCheckBox* ArrSignalsCheckBox = nullptr;
  StringGridView* DataStringGrid = nullptr;

 protected:
  // `dialogs` null: the desktop's dialogs.
  TForm1(ConverterVariant variant, std::unique_ptr<WindowDialogs> dialogs, QWidget* parent);

  // Building blocks of the layouts.
  DockPanel* MakePanel(const QString& name, QWidget* parent, bool raised = false);
  // The tool strip: OPEN FILE, both arrangements, the folder command, the options.
  void FillToolStrip(DockPanel* strip);
  // A strip with a bold centred caption and the SAVE FILES button of `mode`.
  DockPanel* MakeSaveStrip(const QString& name, QWidget* parent, ArrangeMode mode,
                           const QString& caption, int buttonWidth);
  StringGridView* MakeDataGrid(QWidget* parent);
  // Point grid of one table; the first grid of a mode leads its scroll group in look.
  StringGridView* MakePointGrid(ArrangeMode mode, int component, QWidget* parent);
  void DockOnForm(QWidget* child, Dock dock);

  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class FolderRunEffects;
  friend class FolderRunEffects;
  class CommandScope;
  friend class CommandScope;

  enum Models { kSurveyModels = 1, kGpsModels = 2, kEncModels = 4, kAllModels = 7 };

  void SetBusy(bool busy);
  void SetGridsVisible(const std::vector<StringGridView*>& grids, bool visible);
  void SetLoadedCommandsEnabled(bool enabled);
  void BeginChange(int models);
  void EndChange(int models);
  std::vector<GridRowsModel*> ModelsOf(int models) const;

  // Window effects around a load and around an arrangement.
  void LoadStarting();
  void LoadFinished(const LoadResult& result, bool showMessage);
  void ArrangeStarting(ArrangeMode mode);
  void ArrangeFinished(ArrangeMode mode);
  void RunArrangement(ArrangeMode mode);
  ArrangeOutcome Arrange(ArrangeMode mode, const ArrangeOptions& options,
                         PlacementConsumer& tables);
  // The status line after a load, an arrangement, a save.
  void ReportLoad(const std::string& path, const LoadResult& result);
  void ReportArrangement(ArrangeMode mode, const ArrangeOutcome& outcome);
  void SaveFiles(ArrangeMode mode);
  void ShowError(const char* what);
  // The map commands, added once the layout stands.
  void AddMapCommands();
  void UpdateMapCommand();
  MapWindow* EnsureMapWindow();
  // The Targets dock of the map window, where the build has the dig list.
  void OfferTargets(MapWindow& map);
  // The export commands (TForm1Export.cpp).
  void AddExportCommands();
  void UpdateExportCommand();
  void OpenExport(bool wholeRun);
  void RunExport(const ExportChoice& choice);
  // A tool window (settings, report, map): no larger than the screen's available area and
  // placed beside the window, never over its commands.
  void PlaceBeside(QWidget* tool);
  // An open map shows the tables as they now stand.
  void RedrawOpenMap();

  // Field processing (TForm1Processing.cpp).
  void AddProcessingCommands();
  void ApplyProcessingSettings(const ProcessingOptions& options, bool keepReport, bool rearrange);
  // The LAG field's text taken as the lag; the arranged tables follow when `rearrange`.
  bool TakeLagField(bool rearrange);
  // The settings in force for a command: the level method counts only with ARRANGE SIGNAL
  // LEVELS on.
  ProcessingOptions EffectiveProcessing(const ArrangeOptions& options) const;
  bool ProcessingOn(const ArrangeOptions& options) const;
  // The pipeline of the loaded log for the settings in force; null when processing is off.
  FieldProcessing* LogProcessing(const ArrangeOptions& options);
  // After an arrangement through the pipeline: the report kept and shown.
  void LogProcessed(ArrangeMode mode);
  // A new log in the session: its pipeline starts afresh.
  void LogReplaced(const LoadCounters& counters);
  std::unique_ptr<FieldProcessing> StartRunProcessing(const ArrangeOptions& options);
  void RunProcessed(const FieldProcessing& processing, const std::string& base);
  void KeepReportOf(const FieldProcessing& processing, const std::string& name);
  void RearrangeArranged();
  void EstimateFinished(const LagEstimateOutcome& outcome, const QString& folder);
  // Stops an estimate under way and waits for its thread.
  void StopEstimate();
  // "; field processing: despiked (7 samples, 4 MADs), lag 2 samples" and what `processing`
  // (when given) warned of; "" with processing off.
  std::string ProcessingSummary(const ArrangeOptions& options,
                                const FieldProcessing* processing) const;

  SurveySession session_;
  std::unique_ptr<WindowDialogs> dialogs_;
  WindowBars bars_;
  std::vector<std::pair<QWidget*, Dock>> formDocked_;

  std::vector<GridRowsModel*> surveyModels_;
  std::array<std::vector<GridRowsModel*>, 2> pointModels_;
  std::array<std::array<StringGridView*, 3>, 2> pointGrids_{};
  std::array<ScrollGroup*, 2> groups_{};

  QString outputFolder_;
  QString lastOpenedPath_;
  bool busy_ = false;
  bool folderRunActive_ = false;
  bool closeRequested_ = false;
  // Asked at a close during a folder run: the run finishes, then the window closes.
  bool closeAfterRun_ = false;
  int commandDepth_ = 0;
  bool yielding_ = false;  // a folder run lets the window handle its waiting events
  // Cancel was pressed during a command that can be stopped.
  bool stopRequested_ = false;
  // OPEN FILE's load while it runs.
  BackgroundLoad* load_ = nullptr;
  std::chrono::milliseconds progressInterval_{200};
  // Whether a click may start a command now: not while another runs, except the
  // arrangements during a folder run's yield.
  bool MayStart(bool duringYield) const { return commandDepth_ == 0 || (duringYield && yielding_); }
  MapWindow* mapWindow_ = nullptr;

  std::array<PlacementDetails, 2> details_;
  // The last folder run that finished, while its last log stays loaded: what a whole-run
  // export loads again.
  struct FinishedFolderRun {
    std::string sourceFolder;
    std::string combinedBase;
    std::size_t logs = 0;
    ArrangeOptions options;
  };
  std::optional<FinishedFolderRun> lastFolderRun_;
  std::optional<ExportChoice> lastExport_;
  ProcessingOptions processing_;
  bool keepReport_ = false;
  // Why the loaded log looks like the other program's ("this log has 39 columns: ..."); empty
  // when it does not.
  std::string otherVariantText_;
  // Processing > Settings: which GPS placement the tables and the maps follow.
  GeolocationChoice positions_ = GeolocationChoice::Default;
  QString appliedLagText_;
  ProcessingDialog* processingDialog_ = nullptr;
  ReportWindow* reportWindow_ = nullptr;
  // The loaded log's pipeline and the settings it was made with.
  std::unique_ptr<FieldProcessing> logProcessing_;
  ProcessingOptions logProcessingOptions_;
  LoadCounters loadCounters_;
  // Coordinate cells densified by the log's first GPS arrangement; later ones find none.
  std::optional<std::size_t> densifiedFixes_;
  std::optional<RunReport> lastReport_;
  std::string lastReportName_;  // the log or the combined name the report is about
  std::optional<LagEstimateOutcome> lastEstimate_;
  QString surveyFolder_;
  class EstimateWatcher;
  EstimateWatcher* estimateWatcher_ = nullptr;
  std::shared_ptr<std::atomic<bool>> estimateStop_;
};

// "HxGpsStringGrid", "DiffEncStringGrid", ...
QString PointGridName(ConverterVariant variant, ArrangeMode mode, int component);

}  // namespace zelvane
