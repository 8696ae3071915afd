#include "render/SavePng.h"

#include <QFile>
#include <QSaveFile>
#include <string>

#include "render/RenderError.h"

namespace zelvane {
namespace {

RenderError Failure(const std::filesystem::path& path, const QString& reason) {
  return RenderError("cannot write " + path.string() + ": " + reason.toStdString());
}

}  // namespace

void SavePng(const QImage& picture, const std::filesystem::path& path) {
  if (picture.isNull()) throw Failure(path, QStringLiteral("the picture is empty"));
  QSaveFile file(QFile::decodeName(path.c_str()));
  if (!file.open(QIODevice::WriteOnly)) throw Failure(path, file.errorString());
  if (!picture.save(&file, "PNG")) {
    const QString reason = file.error() != QFileDevice::NoError
                               ? file.errorString()
                               : QStringLiteral("the PNG encoder failed");
    file.cancelWriting();
    throw Failure(path, reason);
  }
  if (!file.commit()) throw Failure(path, file.errorString());
}

}  // namespace zelvane
