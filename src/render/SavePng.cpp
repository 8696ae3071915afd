#include "render/SavePng.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <string>
#include <string_view>

#include "output/FileWriter.h"
#include "render/RenderError.h"

namespace zelvane {
namespace {

constexpr int kPngQuality = 80;

RenderError Failure(const std::filesystem::path& path, const std::string& reason) {
  return RenderError("cannot write " + path.string() + ": " + reason);
}

}  // namespace

void SavePng(const QImage& picture, const std::filesystem::path& path) {
  if (picture.isNull()) throw Failure(path, "the picture is empty");
  // Encoded in memory first, then written as every other output file is: beside the target
  // under a name of its own, renamed over it when whole (and removed by an interrupting
  // signal), so an earlier picture stays until the new one is complete.
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  // Qt's PNG writer turns a quality of 80 into zlib's fastest level: a map's flat areas and
  // smooth cells compress nearly as well as at the default level, in about two thirds of the
  // time.
  QImageWriter writer(&buffer, "png");
  writer.setQuality(kPngQuality);
  if (!writer.write(picture)) throw Failure(path, "the PNG encoder failed");
  const std::string target = path.string();
  try {
    ReplacingFileWriter file(target);
    file.Write(std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())));
    file.Commit();
  } catch (const FileWriteError& e) {
    // A refusal in the writer's own words names the path already.
    if (e.WhatCause() != FileWriteError::Cause::System) throw RenderError(e.what());
    // The writer names the path first; the message names it once.
    const std::string what = e.what();
    const std::string reason =
        what.rfind(target + ": ", 0) == 0 ? what.substr(target.size() + 2) : what;
    throw Failure(path, reason);
  }
}

}  // namespace zelvane
