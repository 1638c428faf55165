#pragma once

#include <QString>

// Caption of every message box of the program.
inline QString appTitle() { return QStringLiteral("Morvane"); }
