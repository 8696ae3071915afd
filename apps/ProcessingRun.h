#pragma once
// The converter's side of field processing: the pipeline of a run when a processing option
// is on, the pass over every log that survey levels and an estimated lag need, the folder
// run's hook that prepares each log after it loads, and the report at the end.

#include <memory>
#include <string>
#include <vector>

#include "ConverterOptions.h"
#include "processing/FieldProcessing.h"
#include "shell/FolderRun.h"

namespace zelvane {

// Null when every processing option is off: the run places readings as without it.
std::unique_ptr<FieldProcessing> StartProcessing(const ConverterArguments& args);

// Loads every log once to form survey levels and estimate the lag, when the options need it.
// Logs that do not load are passed over here; the run itself reports them.
void SurveyPass(FieldProcessing& processing, ConverterVariant variant,
                const std::vector<std::string>& logs);

// Prepares each log of a folder run for the pipeline as soon as it has loaded, and passes every
// other event on.
class PreparingObserver : public FolderRunObserver {
 public:
  PreparingObserver(FieldProcessing& processing, SurveySession& session, FolderRunObserver& next)
      : processing_(processing), session_(session), next_(next) {}
  void LogStarting(std::size_t index, std::size_t total, const std::string& path) override;
  void LogLoaded(const LoadResult& result) override;
  void ArrangeStarting(ArrangeMode mode) override { next_.ArrangeStarting(mode); }
  void ArrangeFinished(ArrangeMode mode) override { next_.ArrangeFinished(mode); }
  void LogAppended() override { next_.LogAppended(); }
  ArrangeOptions Options(const ArrangeOptions& start) override { return next_.Options(start); }
  PlacementConsumer& Consumer(ArrangeMode mode, PlacementConsumer& tables) override {
    return next_.Consumer(mode, tables);
  }
  PlacementConsumer* ExtraConsumer(ArrangeMode mode) override { return next_.ExtraConsumer(mode); }

 private:
  FieldProcessing& processing_;
  SurveySession& session_;
  FolderRunObserver& next_;
  std::string path_;
};

// Writes the report when one was asked for; throws FileWriteError.
void FinishProcessing(const FieldProcessing* processing, const ConverterArguments& args);

}  // namespace zelvane
