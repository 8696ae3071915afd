/*
 * Composes one-line messages about placements, loads and folder runs from their result structures.
 * Each function only builds and returns a string; showing it is left to the caller. Optional
 * parts, such as a place, a cause or a quoted cell, are added with their own separators only when
 * present, so that no empty brackets or dangling dashes remain.
 */
#include "shell/RunReport.h"

#include "survey/FileLocation.h"
#include "survey/PathNames.h"

namespace zelvane {

namespace {

// Only a count of exactly 1 takes the singular, so zero reads "0 files".
std::string Plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string FolderName(std::string_view folder) {
  return folder.empty() ? std::string(".") : std::string(folder);
}

}  // namespace

std::string_view ArrangementName(ArrangeMode mode) {
  return mode == ArrangeMode::Gps ? "GPS" : "encoder";
}

std::string PlacementStopText(const StoppedPlacement& stopped) {
  std::string text =
      stopped.log + ": " + std::string(ArrangementName(stopped.mode)) + " arrangement stopped";
  const PlacementStop& stop = stopped.stop;
  // An empty location drops the " at ..." part, and the message follows the colon directly.
  const std::string where = FileLocation(stop.row, stop.column);
  if (!where.empty()) text += " at " + where;
  text += ": " + stop.message;
  // The message of a cell that does not parse quotes the cell already.
  if (!stop.cellText.empty() && stop.message.find("'" + stop.cellText + "'") == std::string::npos)
    text += " (cell '" + stop.cellText + "')";
  text += "; " + std::to_string(stopped.placed) + " of " +
          Plural(stopped.complete, "reading", "readings") + " placed";
  return text;
}

std::string LoadFailureText(std::string_view log, const LoadResult& result) {
  std::string text = std::string(log) + ": " + std::string(LoadMessage(result.outcome));
  if (!result.cause.empty()) text += " -- " + result.cause;
  return text;
}

// The column count named in the text is that of the variant found by OtherVariantOf, and no match
// gives an empty string that callers can test for.
std::string OtherVariantText(ConverterVariant variant, const LogShape& shape) {
  const auto other = OtherVariantOf(variant, shape);
  if (!other) return {};
  return "this log has " + std::to_string(CellsPerLine(*other)) + " columns: it looks like " +
         (*other == ConverterVariant::ThreeComponent ? "a three-component log"
                                                     : "a gradiometer log");
}

std::string FilesWrittenText(std::size_t files, std::string_view folder) {
  return "wrote " + Plural(files, "file", "files") + " into " + FolderName(folder);
}

std::string FolderRunSummary(const FolderRunResult& result, std::size_t combinedFiles,
                             std::string_view outputFolder) {
  const std::string files =
      Plural(combinedFiles, "combined file", "combined files") + " in " + FolderName(outputFolder);
  std::string text;
  if (result.end == FolderRunEnd::Finished) {
    text = "folder run finished: " + Plural(result.logsAppended, "log", "logs") + " went into " +
           files;
  } else {
    // The way the run ended is mapped back to a LoadOutcome, so that the summary uses the wording
    // of LoadMessage, as LoadFailureText does.
    text = "folder run stopped at " + BareFileName(result.stoppedLog) + " (" +
           std::string(LoadMessage(result.end == FolderRunEnd::StoppedEmpty ? LoadOutcome::Empty
                                                                            : LoadOutcome::Failed));
    if (!result.stopCause.empty()) text += " -- " + result.stopCause;
    // Three wordings keep the grammar right: none appended, one ("the log before it is complete"),
    // or several ("the 3 logs before it are complete").
    text += "); " +
            (result.logsAppended == 0 ? std::string("no log before it was appended")
             : result.logsAppended == 1
                 ? std::string("the log before it is complete")
                 : "the " + std::to_string(result.logsAppended) + " logs before it are complete") +
            " in " + files;
  }
  // Entries are per arrangement, not per log, so a log stopped in both modes is named twice:
  // "a.csv (GPS), a.csv (encoder)". This part can follow a finished run as well as a stopped one.
  if (!result.stoppedPlacements.empty()) {
    text += "; placement stopped early in ";
    for (std::size_t i = 0; i < result.stoppedPlacements.size(); ++i) {
      const StoppedPlacement& stopped = result.stoppedPlacements[i];
      if (i > 0) text += ", ";
      text += BareFileName(stopped.log) + " (" + std::string(ArrangementName(stopped.mode)) + ")";
    }
  }
  return text;
}

}  // namespace zelvane
