/*
 * Builds the names of temporary files and, when a target is written again, scans its folder for
 * entries of either name form and deletes the old ones. The prefix builder and the matcher have to
 * agree on both forms, or a leftover would not be recognised. Removal only returns the paths; the
 * caller passes them to the stored notice.
 */
#include "output/LeftoverTemporaries.h"

#include <atomic>
#include <cctype>

#include "platform/Platform.h"
#include "survey/PathNames.h"

namespace zelvane {

namespace {

std::atomic<LeftoverNotice> gNotice{nullptr};

// A leading dot starts no extension: ".hidden" gives an empty string, "run.gpkg" gives ".gpkg".
std::string ExtensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

constexpr char kShortPrefix[] = ".zelvane-";

// `prefix` + six letters or digits + nothing, or the target's extension and maybe a driver's
// sidecar suffix after it.
bool IsLeftoverName(const std::string& entry, const std::string& prefix,
                    const std::string& extension) {
  // The length test keeps the character loop below within the entry.
  if (entry.size() < prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < prefix.size() + 6; ++i)
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  const std::string rest = entry.substr(prefix.size() + 6);
  // Only the start of the rest is compared, so for ".gpkg" both ".gpkg" and ".gpkg-journal" pass.
  return rest.empty() || (!extension.empty() && rest.compare(0, extension.size(), extension) == 0);
}

}  // namespace

std::string TemporaryPrefixFor(const std::string& target, std::size_t moreBytes) {
  const std::string named = "." + BareFileName(target) + kShortPrefix;
  if (named.size() + 6 + moreBytes <= platform::kSafeFileNameBytes)
    return FolderOfPath(target) + named;
  return FolderOfPath(target) + kShortPrefix;
}

std::vector<std::string> RemoveLeftoverTemporaries(const std::string& target, long long now,
                                                   long long maxAgeSeconds) {
  const std::string folder = FolderOfPath(target);
  const std::string name = BareFileName(target);
  const std::string prefix = "." + name + ".zelvane-";
  std::vector<std::string> entries;
  if (platform::ListFolder(folder.empty() ? std::string(".") : folder, entries) != 0) return {};
  std::vector<std::string> removed;
  for (const std::string& entry : entries) {
    // The short form does not name its target, so another target's short-named leftover in this
    // folder can match too.
    if (!IsLeftoverName(entry, prefix, ExtensionOf(name)) &&
        !IsLeftoverName(entry, kShortPrefix, ExtensionOf(name)))
      continue;
    const std::string path = folder + entry;
    platform::FileStatus status;
    if (platform::StatusOfPath(path, status, /*followLinks=*/false) != 0 || !status.isRegular)
      continue;
    // A file dated later than `now` gives a negative age and is kept.
    if (now - status.modifiedTime <= maxAgeSeconds) continue;  // maybe another run's, live
    platform::RemoveFile(path);
    removed.push_back(path);
  }
  return removed;
}

void SetLeftoverNotice(LeftoverNotice notice) { gNotice.store(notice); }
LeftoverNotice CurrentLeftoverNotice() { return gNotice.load(); }

}  // namespace zelvane
