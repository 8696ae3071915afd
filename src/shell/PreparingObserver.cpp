/*
 * Prepares each loaded log for field processing before the next observer hears of the load, using
 * the path kept from LogStarting as the log's name.
 */
#include "shell/PreparingObserver.h"

#include "survey/PathNames.h"

namespace zelvane {

void PreparingObserver::LogStarting(std::size_t index, std::size_t total, const std::string& path) {
  path_ = path;
  next_.LogStarting(index, total, path);
}

void PreparingObserver::LogLoaded(const LoadResult& result) {
  if (result.outcome == LoadOutcome::Loaded)
    processing_.Prepare(session_.table, session_.header, BareFileName(path_), result.counters);
  next_.LogLoaded(result);
}

}  // namespace zelvane
