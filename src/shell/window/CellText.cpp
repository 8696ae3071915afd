#include "shell/window/CellText.h"

#include <QByteArrayView>
#include <QFileInfo>
#include <QStringDecoder>

namespace zelvane {

QString DisplayText(std::string_view bytes) {
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  bool ascii = true;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return QString::fromLatin1(view);

  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(view);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(view);
}

// The core takes paths as UTF-8 on every system (on Windows the platform layer widens them), so
// the ANSI code page of QFile::encodeName on Windows would lose names outside it.
std::string NativePath(const QString& path) {
  const QByteArray bytes = path.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString PathFromNative(const std::string& path) {
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

QString FolderOf(const QString& path) {
  if (path.isEmpty()) return QString();
  return QFileInfo(path).absolutePath();
}

}  // namespace zelvane
