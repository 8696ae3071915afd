#pragma once
// How the converter leaves its output folder when a run ends early: a signal removes the
// run's temporary files (earlier files stay as they were), leftovers of killed runs are
// removed and named, and --sync makes every written file survive a power loss.

#include "ConverterOptions.h"

namespace zelvane {

// Before anything is written: SIGINT, SIGTERM and SIGHUP remove the run's temporary files; a
// closed pipe on standard error ends nothing (the run ends as it would, its messages lost).
void RemoveTemporaryFilesOnInterrupt();

// Once the options are read: write-through for --sync, rewriting in place for --in-place;
// leftovers named on stderr unless quiet.
void ApplyFileSafetyOptions(const ConverterArguments& args);

}  // namespace zelvane
