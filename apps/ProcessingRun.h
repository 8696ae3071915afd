#pragma once
// The converter's side of field processing: the pipeline of a run when a processing option
// is on, and the report at the end. The survey pass and the folder run's hook are shared with
// the window (shell/SurveyPass.h, shell/PreparingObserver.h).

#include <memory>

#include "ConverterOptions.h"
#include "processing/FieldProcessing.h"
#include "shell/PreparingObserver.h"
#include "shell/SurveyPass.h"

namespace zelvane {

// Null when every processing option is off: the run places readings as without it.
std::unique_ptr<FieldProcessing> StartProcessing(const ConverterArguments& args);

// Writes the report when one was asked for; throws FileWriteError.
void FinishProcessing(const FieldProcessing* processing, const ConverterArguments& args);

}  // namespace zelvane
