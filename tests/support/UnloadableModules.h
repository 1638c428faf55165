#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Two places a module of the program cannot be loaded from, in a folder of
// their own: a missing file, and a file that is not a shared object.
class UnloadableModules {
 public:
  struct Case {
    const char* what;
    QString path;
  };

  explicit UnloadableModules(const QString& fileName) {
    QFile notALibrary(m_folder.path() + QLatin1Char('/') + fileName);
    m_ready = m_folder.isValid() && notALibrary.open(QIODevice::WriteOnly) && notALibrary.write("not a shared object") > 0;
    m_cases = {{"missing", m_folder.path() + QStringLiteral("/missing/") + fileName}, {"not a library", notALibrary.fileName()}};
  }

  bool ready() const { return m_ready; }
  QString folder() const { return m_folder.path(); }
  const QList<Case>& cases() const { return m_cases; }

 private:
  QTemporaryDir m_folder;
  bool m_ready = false;
  QList<Case> m_cases;
};
