/*
 * Brackets a run's field processing: the start returns null when no step is asked for, and the
 * finish accepts that null and writes a report only when a path was given.
 */
#include "ProcessingRun.h"

#include <iostream>

namespace zelvane {

std::unique_ptr<FieldProcessing> StartProcessing(const ConverterArguments& args) {
  if (!args.processing.AnyStep()) return nullptr;
  auto processing = std::make_unique<FieldProcessing>(args.processing, args.variant,
                                                      args.quiet ? nullptr : &std::cerr);
  processing->Report().arguments = args.given;
  return processing;
}

void FinishProcessing(const FieldProcessing* processing, const ConverterArguments& args) {
  if (!processing || args.processing.reportPath.empty()) return;
  WriteReport(args.processing.reportPath, processing->Report(), ComponentCount(args.variant));
}

}  // namespace zelvane
