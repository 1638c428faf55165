#include "platform/files/ShippedPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace shipped_path {

QString locate(const char* environmentVariable, const QString& installedFromBinDir, const QString& inBuildTree) {
  const QString fromEnvironment = qEnvironmentVariable(environmentVariable);
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  const QDir appDir(QCoreApplication::applicationDirPath());
  const QString installed = QDir::cleanPath(appDir.filePath(installedFromBinDir));
  const QString buildTree = QDir::cleanPath(appDir.filePath(inBuildTree));
  if (!QFileInfo::exists(installed) && QFileInfo::exists(buildTree)) return buildTree;
  return installed;
}

QFunctionPointer moduleFunction(const char* environmentVariable, const QString& installedFromBinDir,
                                const QString& inBuildTree, const char* symbol, QString* error) {
  QLibrary module(locate(environmentVariable, installedFromBinDir, inBuildTree));
  const QFunctionPointer function = module.resolve(symbol);
  if (!function) *error = module.errorString();
  return function;
}

}  // namespace shipped_path
