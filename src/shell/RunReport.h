#pragma once
// The texts that tell the user what a command or a run did: a placement stopped early, a log
// that did not load and why, a log that looks like one of the other variant, where the files
// went. The window shows them in its status line, the converter on standard error. Texts are
// bytes (file names as the file system gives them); the window decodes them for display.

#include <cstddef>
#include <string>
#include <string_view>

#include "positioning/StoppedPlacement.h"
#include "shell/FolderRun.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {

// "GPS" or "encoder".
std::string_view ArrangementName(ArrangeMode mode);

// "run109.csv: GPS arrangement stopped at line 21, field 5 (table row 19, column 4): 'x12'
// is not a valid integer; 52 of 600 readings placed".
std::string PlacementStopText(const StoppedPlacement& stopped);

// The converter's line for a log that did not load: "<log>: <message>", then " -- <cause>"
// when the cause is known.
std::string LoadFailureText(std::string_view log, const LoadResult& result);

// "this log has 39 columns: it looks like a three-component log" when the log's column count
// fits the other variant and not `variant`; "" otherwise.
std::string OtherVariantText(ConverterVariant variant, const LogShape& shape);

// "wrote 6 files into /data/out"; the empty folder is the working directory (".").
std::string FilesWrittenText(std::size_t files, std::string_view folder);

// How a folder run ended: how many logs went into the combined files and where, or which
// log stopped it; then the logs whose placement stopped early.
std::string FolderRunSummary(const FolderRunResult& result, std::size_t combinedFiles,
                             std::string_view outputFolder);

}  // namespace zelvane
