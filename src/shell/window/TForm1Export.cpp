// The export commands of the main window: EXPORT right of MAP in the tool strip and
// File > Export.... They write the GIS files the converter writes with --gpkg and --grid, from
// the arranged tables of the current log or from every log of the last folder run.

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>

#include "shell/window/TForm1.h"
#include "shell/window/TForm1CommandScope.h"

#if ZELVANE_HAVE_EXPORT
#include <exception>

#include "export/EncoderFrameCrs.h"
#include "export/GisRunFiles.h"
#include "geo/CrsChoice.h"
#include "mapping/GridError.h"
#include "platform/Platform.h"
#include "shell/window/BackgroundJob.h"
#include "shell/window/CellText.h"
#include "shell/window/WindowExport.h"
#include "survey/NumberParsing.h"
#include "survey/PathNames.h"
#endif

namespace zelvane {

namespace {

int ModeIndexOf(ArrangeMode mode) { return mode == ArrangeMode::Gps ? 0 : 1; }

}  // namespace

const PlacementDetails& TForm1::Details(ArrangeMode mode) const {
  return details_[ModeIndexOf(mode)];
}

bool TForm1::ExportAvailable() const {
  return MapAvailable() && (details_[0].Arranged() || details_[1].Arranged());
}

void TForm1::UpdateExportCommand() {
  const bool available = ExportAvailable();
  if (ExportButton != nullptr) ExportButton->setEnabled(available);
  if (ExportAction != nullptr) ExportAction->setEnabled(available);
}

#if !ZELVANE_HAVE_EXPORT

void TForm1::ExportClick() {}

#else

namespace {

// Right of MAP (673, width 73), as far from it as the buttons are apart.
constexpr QRect kExportButtonGeometry(752, 8, 73, 25);

// A refusal of what the user typed, shown as it stands.
struct ChoiceRefused {
  std::string text;
};

std::optional<double> MetresOption(const QString& text, const char* what) {
  if (text.isEmpty()) return std::nullopt;
  const std::optional<double> value = TryParseNumber(NativePath(text));
  if (!value)
    throw ChoiceRefused{std::string(what) + ": \"" + NativePath(text) +
                        "\" is not a number of metres"};
  return value;
}

std::string WithoutExtension(std::string name) {
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// The settings of the files, with the converter's command line that writes the same files in
// their metadata: `options` are those the readings were placed with, `runWords` name the log
// or the folder run. Throws ChoiceRefused, or the converter's refusal of a CRS, an origin or a
// grid option.
GisFileSettings SettingsOf(const ExportChoice& choice, ConverterVariant variant,
                           const ArrangeOptions& options,
                           const std::vector<std::string>& runWords) {
  GisFileSettings settings;
  if (choice.geoPackage.isEmpty()) throw ChoiceRefused{"No GeoPackage file given."};
  settings.geoPackage = NativePath(choice.geoPackage);
  std::vector<std::string> words{"--variant",
                                 variant == ConverterVariant::Gradiometer ? "gradiometer" : "3c"};
  if (options.averageHeading) words.push_back("--avg-heading");
  if (options.levelSignals) words.push_back("--level-signals");
  if (options.geolocation.choice == GeolocationChoice::Legacy)
    words.insert(words.end(), {"--geolocation", "legacy"});
  if (options.geolocation.choice == GeolocationChoice::True)
    words.insert(words.end(), {"--geolocation", "true"});

  if (choice.gpsCrs == ExportChoice::GpsCrs::Epsg) {
    std::string code = NativePath(choice.epsg);
    if (code.rfind("EPSG:", 0) != 0 && code.rfind("epsg:", 0) != 0) code = "EPSG:" + code;
    settings.grid.crs = ParseCrsChoice(code);
    words.insert(words.end(), {"--crs", settings.grid.crs.Text()});
  }
  settings.projectGpsLayer = choice.gpsCrs != ExportChoice::GpsCrs::Wgs84;
  if (!choice.encoderOrigin.isEmpty()) {
    settings.encoderOrigin = ParseEncoderOrigin(NativePath(choice.encoderOrigin));
    words.insert(words.end(), {"--enc-origin", NativePath(choice.encoderOrigin)});
  }
  words.insert(words.end(), {"--gpkg", *settings.geoPackage});
  if (!choice.gridFolder.isEmpty()) {
    settings.gridFolder = NativePath(choice.gridFolder);
    words.insert(words.end(), {"--grid", *settings.gridFolder});
    settings.grid.grid.cellM = MetresOption(choice.cellM, "Cell");
    settings.grid.grid.blankM = MetresOption(choice.blankM, "Blanking distance");
    if (!choice.cellM.isEmpty()) words.insert(words.end(), {"--cell", NativePath(choice.cellM)});
    if (!choice.blankM.isEmpty()) words.insert(words.end(), {"--blank", NativePath(choice.blankM)});
    CheckGridOptions(settings.grid.grid);
  }
  words.insert(words.end(), runWords.begin(), runWords.end());
  settings.metadata = RunMetadata(variant, words, settings, options.geolocation);
  return settings;
}

std::string Count(std::uint64_t n) { return std::to_string(n); }

}  // namespace

void TForm1::AddExportCommands() {
  ExportButton = new QPushButton(QStringLiteral("EXPORT"), Panel1);
  ExportButton->setObjectName(QStringLiteral("ExportButton"));
  ExportButton->setGeometry(kExportButtonGeometry);
  ExportButton->setToolTip(
      QStringLiteral("The arranged tables as a GeoPackage, and GeoTIFF grids, for a GIS"));
  setTabOrder(MapButton, ExportButton);
  connect(ExportButton, &QPushButton::clicked, this, &TForm1::ExportClick);

  ExportAction = new QAction(QStringLiteral("&Export..."), bars_.FileMenu());
  ExportAction->setObjectName(QStringLiteral("ExportAction"));
  ExportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  // After the file commands and the write-through setting, before Quit.
  const QList<QAction*> fileActions = bars_.FileMenu()->actions();
  const qsizetype afterWriteThrough = fileActions.indexOf(bars_.WriteThroughAction()) + 1;
  bars_.FileMenu()->insertAction(fileActions.value(afterWriteThrough), ExportAction);
  connect(ExportAction, &QAction::triggered, this, &TForm1::ExportClick);
  UpdateExportCommand();
}

void TForm1::ExportClick() {
  if (!ExportAvailable()) {
    dialogs_->showMessage(QStringLiteral(
        "No arranged table to export yet: run ARRANGE TO GPS or ARRANGE TO ENC first."));
    return;
  }
  if (folderRunActive_ || !MayStart(false)) return;
  // After a folder run the whole run is proposed; the dialog still offers the log in hand.
  OpenExport(lastFolderRun_.has_value());
}

void TForm1::OpenExport(bool wholeRun) {
  CommandScope command(*this);
  ExportOffer offer;
  offer.proposed = lastExport_.value_or(ExportChoice{});
  offer.proposed.wholeRun = wholeRun;
  const std::string name =
      wholeRun && lastFolderRun_ ? lastFolderRun_->combinedBase : session_.currentLogName;
  // The choices of the last export stand, but for the file: named after what is exported now.
  offer.proposed.geoPackage =
      PathFromNative(JoinPath(NativePath(outputFolder_), WithoutExtension(name) + ".gpkg"));

  std::string arranged;
  for (const ArrangeMode mode : {ArrangeMode::Gps, ArrangeMode::Enc}) {
    const PlacementDetails& details = Details(mode);
    if (!details.Arranged()) continue;
    arranged += (arranged.empty() ? "" : ", ") +
                std::string(mode == ArrangeMode::Gps ? "GPS " : "encoder ") +
                Count(details.Count()) + " readings";
  }
  offer.currentLogText = DisplayText(session_.currentLogName + " (" + arranged + ")");
  if (lastFolderRun_)
    offer.wholeRunText = DisplayText(
        "every log of " + lastFolderRun_->sourceFolder + " (" + Count(lastFolderRun_->logs) +
        (lastFolderRun_->logs == 1 ? " log" : " logs") + "), loaded and arranged again");

  const std::optional<ExportChoice> choice = dialogs_->chooseExport(offer);
  if (!choice) return;
  lastExport_ = *choice;
  RunExport(*choice);
}

void TForm1::RunExport(const ExportChoice& choice) {
  const bool wholeRun = choice.wholeRun && lastFolderRun_.has_value();
  GisFileSettings settings;
  try {
    if (wholeRun) {
      settings = SettingsOf(
          choice, Variant(), lastFolderRun_->options,
          {"--folder", lastFolderRun_->sourceFolder, "--combined", lastFolderRun_->combinedBase});
    } else {
      // The options of the readings: those of the GPS tables where they are arranged.
      const PlacementDetails& gps = Details(ArrangeMode::Gps);
      const ArrangeOptions options =
          gps.Arranged() ? gps.Options() : Details(ArrangeMode::Enc).Options();
      const std::string log = lastFolderRun_
                                  ? JoinPath(lastFolderRun_->sourceFolder, session_.currentLogName)
                                  : NativePath(lastOpenedPath_);
      settings = SettingsOf(choice, Variant(), options, {log});
      const PlacementDetails& enc = Details(ArrangeMode::Enc);
      if (gps.Arranged() && enc.Arranged() &&
          gps.Options().levelSignals != enc.Options().levelSignals)
        settings.metadata.emplace_back("ZELVANE_ENC_LEVEL_SIGNALS",
                                       enc.Options().levelSignals ? "on" : "off");
    }
  } catch (const ChoiceRefused& refused) {
    dialogs_->showMessage(DisplayText(refused.text));
    return;
  } catch (const std::exception& refused) {
    // A CRS, an origin or a grid option the converter refuses, with its message.
    dialogs_->showMessage(DisplayText(refused.what()));
    return;
  }
  if (settings.gridFolder) {
    std::string message;
    if (!platform::CreateFolders(*settings.gridFolder, message)) {
      const std::string text = *settings.gridFolder + ": " + message;
      ShowStatus(DisplayText(text));
      ShowError(text.c_str());
      return;
    }
  }

  SetBusy(true);
  ShowProgress(QStringLiteral("EXPORT: writing %1").arg(DisplayText(*settings.geoPackage)));
  // The files are written off the window's thread: the windows stay painted, and the progress
  // dialog (modal, so that no command changes the tables meanwhile) offers Cancel.
  ExportResult result;
  const auto job = [&](const JobProgress& progress) {
    if (wholeRun) {
      result =
          ExportFolderRun(Variant(), lastFolderRun_->sourceFolder, lastFolderRun_->combinedBase,
                          lastFolderRun_->options, std::move(settings), progress);
    } else {
      result =
          ExportArrangedTables(session_, {&Details(ArrangeMode::Gps), &Details(ArrangeMode::Enc)},
                               std::move(settings), progress);
    }
  };
  try {
    RunWithProgress(
        this, QStringLiteral("Export"), job,
        [this](const QString& line) { ShowStatus(QStringLiteral("EXPORT: ") + line); },
        progressInterval_);
  } catch (const JobCancelled&) {
    SetBusy(false);
    ShowStatus(QStringLiteral("EXPORT cancelled: nothing written"));
    return;
  } catch (const std::exception& error) {
    SetBusy(false);
    ShowStatus(DisplayText(error.what()));
    ShowError(error.what());
    return;
  }
  SetBusy(false);

  std::string summary = "EXPORT: " + Count(result.features[0]) + " GPS and " +
                        Count(result.features[1]) + " encoder readings";
  if (wholeRun) summary += " of " + Count(result.logs) + (result.logs == 1 ? " log" : " logs");
  summary += result.logs > 0 ? " into " + NativePath(choice.geoPackage) : std::string(", no file");
  if (result.gridFiles > 0)
    summary += "; " + Count(result.gridFiles) + (result.gridFiles == 1 ? " grid" : " grids") +
               " (GeoTIFF) into " + NativePath(choice.gridFolder);
  std::string told;
  for (const GisMessage& message : result.messages)
    if (!message.text.empty()) told += (told.empty() ? "" : "\n") + message.text;
  if (!result.stoppedLog.empty()) {
    const std::string stop =
        BareFileName(result.stoppedLog) + ": " +
        (result.stop.cause.empty() ? std::string(LoadMessage(result.stop.outcome))
                                   : result.stop.cause) +
        " (the export stopped there)";
    told = stop + (told.empty() ? "" : "\n" + told);
  }
  ShowStatus(DisplayText(summary));
  if (!told.empty()) dialogs_->showMessage(DisplayText(told));
}

#endif

}  // namespace zelvane
