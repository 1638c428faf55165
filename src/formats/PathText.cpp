#include "formats/PathText.h"

#include <QFile>

namespace path_text {

std::filesystem::path toPath(const QString& text) {
  try {
    return std::filesystem::path(text.toStdU16String());
  } catch (const std::exception&) {
    // A lone surrogate has no UTF-8 form: Qt's own file name then.
    const QByteArray name = QFile::encodeName(text);
    return std::filesystem::path(std::string(name.constData(), static_cast<std::size_t>(name.size())));
  }
}

QString fromPath(const std::filesystem::path& path) {
  try {
    return QString::fromStdU16String(path.u16string());
  } catch (const std::exception&) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
  }
}

}  // namespace path_text
