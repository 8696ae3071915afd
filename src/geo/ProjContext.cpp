#include "geo/ProjContext.h"

#include "geo/CrsError.h"

namespace zelvane {

struct ProjContext::State {
  PJ_CONTEXT* context = nullptr;
  std::vector<std::string> searchPaths;
  std::string databasePath;
  std::string lastError;

  ~State() {
    if (context) proj_context_destroy(context);
  }
};

namespace {

// PROJ writes its errors to standard error unless told otherwise; keep the latest for our
// own messages instead.
void KeepLastError(void* data, int level, const char* message) {
  if (level == PJ_LOG_ERROR && message) static_cast<std::string*>(data)->assign(message);
}

}  // namespace

ProjContext::ProjContext(std::vector<std::string> searchPaths) : state_(std::make_unique<State>()) {
  state_->context = proj_context_create();
  if (!state_->context) throw CrsError("PROJ could not create a context (out of memory?)");
  state_->searchPaths = std::move(searchPaths);
  proj_log_level(state_->context, PJ_LOG_ERROR);
  proj_log_func(state_->context, &state_->lastError, KeepLastError);
  // Transformations use the grids installed with the system, never a download.
  proj_context_set_enable_network(state_->context, 0);
  if (!state_->searchPaths.empty()) {
    std::vector<const char*> paths;
    for (const std::string& p : state_->searchPaths) paths.push_back(p.c_str());
    proj_context_set_search_paths(state_->context, static_cast<int>(paths.size()), paths.data());
  }
  // Opening the database here turns a missing proj-data into one clear message instead of
  // "unknown CRS" for every code later.
  const char* database = proj_context_get_database_path(state_->context);
  if (!database) {
    std::string message =
        "PROJ cannot find its database proj.db: install the package proj-data, or set PROJ_DATA "
        "to the folder that holds proj.db";
    if (!state_->lastError.empty()) message += " (" + state_->lastError + ")";
    throw CrsError(message);
  }
  state_->databasePath = database;
  state_->lastError.clear();
}

ProjContext::~ProjContext() = default;
ProjContext::ProjContext(ProjContext&&) noexcept = default;
ProjContext& ProjContext::operator=(ProjContext&&) noexcept = default;

PJ_CONTEXT* ProjContext::Get() const { return state_->context; }

const std::vector<std::string>& ProjContext::SearchPaths() const { return state_->searchPaths; }

const std::string& ProjContext::DatabasePath() const { return state_->databasePath; }

std::string ProjContext::LastError() const { return state_->lastError; }

}  // namespace zelvane
