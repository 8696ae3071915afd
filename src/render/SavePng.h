#pragma once
// Writes a picture as PNG the way every file of the converter is written: into a temporary
// file beside the target, renamed over it only when complete, so that a failure never leaves a
// truncated picture or destroys an earlier one.

#include <QImage>
#include <filesystem>

namespace zelvane {

// Throws RenderError naming the path and Qt's or the system's reason when the picture is null
// or the file cannot be written; nothing is left behind then.
void SavePng(const QImage& picture, const std::filesystem::path& path);

}  // namespace zelvane
