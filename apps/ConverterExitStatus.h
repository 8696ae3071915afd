#pragma once
// Exit statuses of zelvane-convert. When several apply, the first in this order wins:
// usage, write failure, bad log, stopped placement; an internal failure ends the run at once.

namespace zelvane {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;         // bad usage: message and usage text on stderr
constexpr int kExitBadLog = 2;        // at least one log was empty or malformed
constexpr int kExitWriteFailed = 3;   // an output file or folder could not be written
constexpr int kExitPlacementStopped = 4;  // reserved: converted, but a placement stopped early
constexpr int kExitInternal = 5;      // out of memory, a logic error, anything unforeseen

}  // namespace zelvane
