#pragma once

#include <QString>

class QFileInfo;

// Who runs the program, as the system counts users.
namespace current_user {

// The user's id: the numeric user id on Unix, the account name elsewhere.
QString id();

// Whether the file or folder belongs to this user (always true where the
// system has no owner ids).
bool owns(const QFileInfo& info);

}  // namespace current_user
