#pragma once
// The pass over every log of a run that levels over the whole survey and an estimated lag need
// before any log is placed. The converter runs it over its logs, the window over a survey folder
// (for ESTIMATE, off its own thread).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "processing/FieldProcessing.h"

namespace zelvane {

// Told before log `index` (0-based) of `total` is read; returning false stops the pass there.
using SurveyPassProgress =
    std::function<bool(std::size_t index, std::size_t total, const std::string& path)>;

struct SurveyPassResult {
  std::size_t logsLoaded = 0;  // logs that loaded and went into the pass
  bool stopped = false;        // the progress callback stopped it: nothing was finished
};

// Loads every log once to form survey levels and estimate the lag, when the options need it.
// Logs that do not load are passed over here; the run itself reports them.
SurveyPassResult SurveyPass(FieldProcessing& processing, ConverterVariant variant,
                            const std::vector<std::string>& logs,
                            const SurveyPassProgress& progress = {});

}  // namespace zelvane
