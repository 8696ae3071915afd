#pragma once
// Table cells and file names are bytes; the window decodes them only to show them.

#include <QString>

#include <string>
#include <string_view>

namespace zelvane {

// UTF-8 when the bytes are valid UTF-8, otherwise one character per byte (Latin-1).
QString DisplayText(std::string_view bytes);

// A path as the file system functions of the core take it, and back.
std::string NativePath(const QString& path);
QString PathFromNative(const std::string& path);

// The folder part of a path, without its trailing separator ("" for a bare name).
QString FolderOf(const QString& path);

}  // namespace zelvane
