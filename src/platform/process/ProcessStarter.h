#pragma once

#include <QString>
#include <QStringList>

// Starting other programs without waiting for them.
namespace process {

// Starts `program` with `arguments`, detached. On failure returns false and
// puts a readable reason into `error`.
bool startDetached(const QString& program, const QStringList& arguments, QString* error = nullptr);

// Opens a file or address with the desktop's default handler (xdg-open).
bool openWithDesktop(const QString& fileOrUrl, QString* error = nullptr);

}  // namespace process
