/*
 * Empties both point tables before loading, so the previous log's points are gone even when the
 * load fails.
 */
#include "shell/SurveySession.h"

namespace zelvane {

LoadResult OpenLog(SurveySession& session, const std::string& path, LoadWatch* watch) {
  session.gps.Clear();
  session.enc.Clear();
  return LoadSurveyLog(path, session.variant, session.table, session.header, session.currentLogName,
                       watch);
}

}  // namespace zelvane
