/*
 * Loads the logs one after another into a single session of its own, adds those that load to the
 * field processing, and finishes the survey once after the last. A stop by the callback returns
 * before FinishSurvey, so nothing is finished from part of the logs.
 */
#include "shell/SurveyPass.h"

#include "shell/SurveySession.h"

namespace zelvane {

SurveyPassResult SurveyPass(FieldProcessing& processing, ConverterVariant variant,
                            const std::vector<std::string>& logs,
                            const SurveyPassProgress& progress) {
  SurveyPassResult result;
  if (!processing.NeedsSurveyPass()) return result;
  SurveySession session(variant);
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (progress && !progress(i, logs.size(), logs[i])) {
      result.stopped = true;
      return result;
    }
    if (OpenLog(session, logs[i]).outcome != LoadOutcome::Loaded) continue;
    processing.AddToSurvey(session.table, session.header);
    ++result.logsLoaded;
  }
  processing.FinishSurvey();
  return result;
}

}  // namespace zelvane
