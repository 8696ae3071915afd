#pragma once
// Exit statuses of zelvane-convert. When several apply, the first in this order wins:
// usage, write failure, bad log, stopped placement; an internal failure ends the run at once.

namespace zelvane {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;             // bad usage: message and usage text on stderr
constexpr int kExitBadLog = 2;            // at least one log was empty or malformed
constexpr int kExitWriteFailed = 3;       // an output file or folder could not be written
constexpr int kExitPlacementStopped = 4;  // converted, but a placement stopped early
constexpr int kExitInternal = 5;          // out of memory, a logic error, anything unforeseen

// Of two statuses of one run, the one that comes first in the order above.
constexpr int FirstExitStatus(int a, int b) {
  const auto rank = [](int status) {
    switch (status) {
      case kExitUsage:
        return 4;
      case kExitWriteFailed:
        return 3;
      case kExitBadLog:
        return 2;
      case kExitPlacementStopped:
        return 1;
      default:
        return 0;
    }
  };
  return rank(b) > rank(a) ? b : a;
}

}  // namespace zelvane
