#pragma once

#include <QString>
#include <ostream>

// Test failures print Qt strings as text, not as arrays of code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
