#include "platform/process/CurrentUser.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace current_user {

QString id() {
#ifdef Q_OS_UNIX
  return QString::number(::getuid());
#else
  return qEnvironmentVariable("USERNAME");
#endif
}

bool owns(const QFileInfo& info) {
#ifdef Q_OS_UNIX
  return info.ownerId() == ::getuid();
#else
  Q_UNUSED(info);
  return true;
#endif
}

}  // namespace current_user
