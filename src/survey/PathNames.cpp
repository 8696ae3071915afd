/*
 * Cuts and joins paths purely as text, without asking the file system whether anything exists.
 */
#include "survey/PathNames.h"

#include "platform/Platform.h"

namespace zelvane {

std::string FolderOfPath(std::string_view path) {
  const std::size_t slash = path.find_last_of(platform::kPathSeparators);
  // Keeping the separator means this result followed by BareFileName's gives the path back
  // unchanged.
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string BareFileName(std::string_view path) {
  const std::size_t slash = path.find_last_of(platform::kPathSeparators);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && platform::kPathSeparators.find(path.back()) == std::string_view::npos)
    path += '/';
  path += name;
  return path;
}

std::string ChangeExtensionToTxt(std::string_view name) {
  // The last dot alone counts, so "a.b.csv" becomes "a.b.txt".
  const std::size_t dot = name.find_last_of('.');
  std::string out(dot == std::string_view::npos ? name : name.substr(0, dot));
  out += ".txt";
  return out;
}

}  // namespace zelvane
