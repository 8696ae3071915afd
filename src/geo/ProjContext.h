#pragma once
// Ownership of PROJ objects: one PJ_CONTEXT per owner (a context must not be shared between
// threads) and PJ handles that destroy themselves.

#include <proj.h>

#include <memory>
#include <string>
#include <vector>

namespace zelvane {

struct PjDeleter {
  void operator()(PJ* pj) const { proj_destroy(pj); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

class ProjContext {
 public:
  // searchPaths: folders to look for proj.db in, instead of PROJ's own (PROJ_DATA, then its
  // installation folder); a packaged program passes the folder it ships the database in.
  // Throws CrsError when no database is found.
  explicit ProjContext(std::vector<std::string> searchPaths = {});
  ~ProjContext();
  ProjContext(ProjContext&&) noexcept;
  ProjContext& operator=(ProjContext&&) noexcept;
  ProjContext(const ProjContext&) = delete;
  ProjContext& operator=(const ProjContext&) = delete;

  PJ_CONTEXT* Get() const;
  const std::vector<std::string>& SearchPaths() const;
  const std::string& DatabasePath() const;

  // The latest error PROJ reported on this context (empty if none), for messages.
  std::string LastError() const;

 private:
  struct State;
  std::unique_ptr<State> state_;  // on the heap: PROJ's log callback keeps its address
};

}  // namespace zelvane
