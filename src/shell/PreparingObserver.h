#pragma once
// The folder run's hook into field processing: each log is prepared for the pipeline as soon as
// it has loaded, and every other event goes on to the observer behind it (the converter's
// progress line, the window's effects).

#include <cstddef>
#include <string>

#include "processing/FieldProcessing.h"
#include "shell/FolderRun.h"

namespace zelvane {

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

}  // namespace zelvane
