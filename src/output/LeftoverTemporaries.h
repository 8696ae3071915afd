#pragma once
// Temporary files are named after their target (".GPS_HX_run01.txt.zelvane-Ab12Cd" beside
// GPS_HX_run01.txt), so that one left behind by a process that was killed outright or by a
// power loss can be told apart and removed when the target is written again.

#include <string>
#include <vector>

namespace zelvane {

// The name of a temporary file for `target` without its six random characters.
std::string TemporaryPrefixFor(const std::string& target);

// A leftover older than this is surely not being written by a running process.
constexpr long long kLeftoverAgeSeconds = 24 * 60 * 60;

// Removes the leftover temporary files of `target` (its prefix, six name characters, maybe
// the target's extension) last modified more than `maxAgeSeconds` before `now` (seconds
// since 1970). Returns the paths removed.
std::vector<std::string> RemoveLeftoverTemporaries(const std::string& target, long long now,
                                                   long long maxAgeSeconds = kLeftoverAgeSeconds);

// Where a removal is told (the converter's stderr); none by default.
using LeftoverNotice = void (*)(const std::string& removedPath);
void SetLeftoverNotice(LeftoverNotice notice);
LeftoverNotice CurrentLeftoverNotice();

}  // namespace zelvane
