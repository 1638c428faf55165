#include "platform/process/ChildEnvironment.h"

#include <QHash>
#include <QMutex>
#include <optional>

namespace child_environment {

namespace {
struct Originals {
  QMutex mutex;
  // The value each variable had before we set it; nullopt where it was unset.
  QHash<QString, std::optional<QString>> values;
};
Originals& originals() {
  static Originals instance;
  return instance;
}
}  // namespace

void setForThisProcess(const char* name, const QByteArray& value) {
  Originals& o = originals();
  const QMutexLocker lock(&o.mutex);
  const QString key = QString::fromLatin1(name);
  // A second setting keeps the first original: that is what the user gave us.
  if (!o.values.contains(key))
    o.values.insert(key, qEnvironmentVariableIsSet(name) ? std::optional<QString>(qEnvironmentVariable(name)) : std::nullopt);
  qputenv(name, value);
}

QProcessEnvironment forChildren() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  Originals& o = originals();
  const QMutexLocker lock(&o.mutex);
  for (auto it = o.values.cbegin(); it != o.values.cend(); ++it) {
    if (it.value())
      env.insert(it.key(), *it.value());
    else
      env.remove(it.key());
  }
  return env;
}

}  // namespace child_environment
