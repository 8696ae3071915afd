/*
 * Hands the converter's choices on interrupts, write-through and leftovers to the platform and
 * output layers, so both calls belong before the first output file is written.
 */
#include "InterruptedRuns.h"

#include <iostream>

#include "output/FileWriter.h"
#include "output/LeftoverTemporaries.h"
#include "platform/Platform.h"

namespace zelvane {

namespace {

void SayLeftoverRemoved(const std::string& path) {
  std::cerr << "zelvane-convert: removed " << path
            << " (left over from an earlier run that did not finish)\n";
}

}  // namespace

void RemoveTemporaryFilesOnInterrupt() {
  platform::RemoveTemporaryFilesOnInterrupt("zelvane-convert");
  platform::ReportBrokenPipesAsErrors();
}

void ApplyFileSafetyOptions(const ConverterArguments& args) {
  SetWriteThrough(args.sync);
  SetInPlaceAllowed(args.inPlace);
  // With --quiet a null callback is passed instead of the stderr notice.
  SetLeftoverNotice(args.quiet ? nullptr : &SayLeftoverRemoved);
}

}  // namespace zelvane
