#pragma once
// Runs zelvane-convert as a child process, without a shell between (arguments reach it as
// given, blanks and quotes included), and collects its exit status and output.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace zelvane::testing {

struct RunResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
  // The run wanted its standard error on a pseudo-terminal and the system gave none (a root
  // without /dev/pts): the converter did not run. The test skips what needs the terminal.
  bool noTerminal = false;
};

// How the converter's process is set up: limits on what it may use, and whether its standard
// error is a terminal (a pseudo-terminal whose output is collected).
struct ChildSetup {
  long fileSizeLimit = 0;      // bytes per written file; 0: none
  long addressSpaceLimit = 0;  // bytes of virtual memory; 0: none
  bool stderrOnTerminal = false;
};

// Everything the pseudo-terminal holds now.
// In a forked child: replaces it with the converter run with `args`; 127 when that fails.
[[noreturn]] inline void ExecConverter(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = ZELVANE_CONVERT;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

inline std::string DrainTerminal(int master) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

// Runs the converter with `args`; its standard output and error pass through files in
// `scratch`, which are removed afterwards.
inline RunResult RunConverterWith(const std::vector<std::string>& args, const fs::path& scratch,
                                  const ChildSetup& setup) {
  const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  int master = -1, terminal = -1;
  if (setup.stderrOnTerminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    const char* name =
        master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    // Held open here as well, so that what the child wrote stays readable after it exits.
    if (name) terminal = open(name, O_RDWR | O_NOCTTY);
    if (terminal < 0) {
      if (master >= 0) close(master);
      RunResult none;
      none.noTerminal = true;
      return none;
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (setup.fileSizeLimit > 0) {
      rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit),
                   static_cast<rlim_t>(setup.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (setup.addressSpaceLimit > 0) {
      rlimit limit{static_cast<rlim_t>(setup.addressSpaceLimit),
                   static_cast<rlim_t>(setup.addressSpaceLimit)};
      setrlimit(RLIMIT_AS, &limit);
      // Thread stacks take their size from this limit: the usual 8 MiB, whatever the shell set.
      rlimit stack{rlim_t{8} << 20, rlim_t{8} << 20};
      setrlimit(RLIMIT_STACK, &stack);
    }
    if (!freopen("/dev/null", "r", stdin)) _exit(127);
    if (!freopen(out.c_str(), "w", stdout)) _exit(127);
    if (setup.stderrOnTerminal ? dup2(terminal, STDERR_FILENO) < 0
                               : !freopen(err.c_str(), "w", stderr))
      _exit(127);
    ExecConverter(args);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = ReadFile(out);
  if (setup.stderrOnTerminal) {
    r.err = DrainTerminal(master);
    close(terminal);
    close(master);
  } else {
    r.err = ReadFile(err);
  }
  std::error_code ec;
  fs::remove(out, ec);
  fs::remove(err, ec);
  return r;
}

// Starts the converter with `args` and returns without waiting; its standard error goes to
// `errPath`. The child's process id, for FinishConverter.
inline pid_t StartConverter(const std::vector<std::string>& args, const fs::path& errPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(errPath.c_str(), "w", stderr)) _exit(127);
    ExecConverter(args);
  }
  return pid;
}

// Waits for a converter started by StartConverter: its exit status and standard error.
inline RunResult FinishConverter(pid_t pid, const fs::path& errPath) {
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.err = ReadFile(errPath);
  return run;
}

// Runs the converter with `args`; `fileSizeLimit` > 0 caps the size of every file it writes.
inline RunResult RunConverter(const std::vector<std::string>& args, const fs::path& scratch,
                              long fileSizeLimit = 0) {
  ChildSetup setup;
  setup.fileSizeLimit = fileSizeLimit;
  return RunConverterWith(args, scratch, setup);
}

// The arguments of the golden case `name` (one per line of its args file), with {in} standing
// for the case's input folder and {out} for `out`.
inline std::vector<std::string> GoldenArgs(const std::string& name, const fs::path& out) {
  const fs::path caseDir = fs::path(ZELVANE_TEST_DATA) / "golden" / name;
  const std::string text = ReadFile(caseDir / "args");
  const std::string in = (caseDir / "input").string();
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string arg = text.substr(start, end - start);
    if (!arg.empty() && arg.back() == '\r') arg.pop_back();
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out.string()}})
      for (std::size_t p = arg.find(key); p != std::string::npos; p = arg.find(key))
        arg.replace(p, key.size(), value);
    if (!arg.empty()) args.push_back(arg);
    start = end + 1;
  }
  return args;
}

}  // namespace zelvane::testing
