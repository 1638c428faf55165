#pragma once

#include <QByteArray>
#include <QString>

// The settings and data files are in the ANSI code page 936 (GBK).
namespace gbk {

// Bytes that are not valid GBK become U+FFFD; never fails.
QString decode(QByteArrayView bytes);

// Characters that GBK cannot hold become '?'.
QByteArray encode(const QString& text);

}  // namespace gbk
