#pragma once
// Temporary files are named after their target (".GPS_HX_run01.txt.zelvane-Ab12Cd" beside
// GPS_HX_run01.txt), so that one left behind by a process that was killed outright or by a
// power loss can be told apart and removed when the target is written again. A target whose
// name is too long for that (within the 255 bytes a file name may have) gets a short name of
// its own kind (".zelvane-Ab12Cd"), which the next run in that folder removes alike. A staged
// GIS file keeps the target's extension and may have sidecars made from its name
// (".run.gpkg.zelvane-Ab12Cd.gpkg-journal"): they are leftovers too.

#include <cstddef>
#include <string>
#include <vector>

namespace zelvane {

// The name of a temporary file for `target` without its six random characters: named after
// the target when that name, with `moreBytes` after the six characters, fits a file name;
// else the short form.
std::string TemporaryPrefixFor(const std::string& target, std::size_t moreBytes = 0);

// A leftover older than this is surely not being written by a running process.
constexpr long long kLeftoverAgeSeconds = 24 * 60 * 60;

// Removes the leftover temporary files of `target` (its prefix or the short one, six name
// characters, maybe the target's extension and what follows it) last modified more than
// `maxAgeSeconds` before `now` (seconds since 1970). Returns the paths removed.
std::vector<std::string> RemoveLeftoverTemporaries(const std::string& target, long long now,
                                                   long long maxAgeSeconds = kLeftoverAgeSeconds);

// Where a removal is told (the converter's stderr); none by default.
using LeftoverNotice = void (*)(const std::string& removedPath);
void SetLeftoverNotice(LeftoverNotice notice);
LeftoverNotice CurrentLeftoverNotice();

}  // namespace zelvane
