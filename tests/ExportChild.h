#pragma once
// Runs a piece of export work in a child process under a file size limit, as a full disk would
// stop it: writes past the limit fail with EFBIG (SIGXFSZ ignored) instead of ending the child.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "export/ExportError.h"

namespace zelvane::testing {

enum class ChildEnd { Completed = 0, ExportFailed = 3, OtherFailure = 4, Crashed = 5 };

inline ChildEnd RunUnderFileSizeLimit(long long limitBytes, const std::function<void()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      work();
    } catch (const ExportError&) {
      ::_exit(static_cast<int>(ChildEnd::ExportFailed));
    } catch (...) {
      ::_exit(static_cast<int>(ChildEnd::OtherFailure));
    }
    ::_exit(static_cast<int>(ChildEnd::Completed));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return ChildEnd::Crashed;
  return static_cast<ChildEnd>(WEXITSTATUS(status));
}

}  // namespace zelvane::testing
