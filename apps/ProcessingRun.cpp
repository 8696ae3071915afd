#include "ProcessingRun.h"

#include <iostream>

#include "survey/PathNames.h"

namespace zelvane {

std::unique_ptr<FieldProcessing> StartProcessing(const ConverterArguments& args) {
  if (!args.processing.AnyStep()) return nullptr;
  auto processing = std::make_unique<FieldProcessing>(args.processing, args.variant,
                                                      args.quiet ? nullptr : &std::cerr);
  processing->Report().arguments = args.given;
  return processing;
}

void SurveyPass(FieldProcessing& processing, ConverterVariant variant,
                const std::vector<std::string>& logs) {
  if (!processing.NeedsSurveyPass()) return;
  SurveySession session(variant);
  for (const std::string& log : logs)
    if (OpenLog(session, log).outcome == LoadOutcome::Loaded)
      processing.AddToSurvey(session.table, session.header);
  processing.FinishSurvey();
}

void PreparingObserver::LogStarting(std::size_t index, std::size_t total, const std::string& path) {
  path_ = path;
  next_.LogStarting(index, total, path);
}

void PreparingObserver::LogLoaded(const LoadResult& result) {
  if (result.outcome == LoadOutcome::Loaded)
    processing_.Prepare(session_.table, session_.header, BareFileName(path_), result.counters);
  next_.LogLoaded(result);
}

void FinishProcessing(const FieldProcessing* processing, const ConverterArguments& args) {
  if (!processing || args.processing.reportPath.empty()) return;
  WriteReport(args.processing.reportPath, processing->Report(), ComponentCount(args.variant));
}

}  // namespace zelvane
