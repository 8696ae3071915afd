#pragma once
// File names and paths as UTF-8 byte strings with '/' as the separator (on Windows '\' as
// well): the folder and file name parts of a path, joining them, and the ".txt" extension of
// the output files.

#include <string>
#include <string_view>

namespace zelvane {

// The folder part of a path with its trailing '/' ("" for a bare name): "a/b.csv" -> "a/".
std::string FolderOfPath(std::string_view path);

// The file name of a path without its folder: "a/b.csv" -> "b.csv".
std::string BareFileName(std::string_view path);

// Joins a folder and a file name ("" folder: the name itself).
std::string JoinPath(std::string_view folder, std::string_view name);

// "run07.csv" -> "run07.txt"; a name without '.' gets ".txt" appended.
std::string ChangeExtensionToTxt(std::string_view name);

}  // namespace zelvane
