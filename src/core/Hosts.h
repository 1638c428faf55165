#pragma once

#include <QString>

// One constant per outside host; every command that names a role uses it.
namespace hosts {
inline QString qzoneHome() { return QStringLiteral("qzone.qq.com"); }
inline QString qzoneApp() { return QStringLiteral("rc.qzone.qq.com"); }
inline QString qzoneShort() { return QStringLiteral("z.qzone.com"); }
inline QString farmStatic() { return QStringLiteral("appimg.qq.com"); }
inline QString personalPage() { return QStringLiteral("user.qzone.qq.com"); }
// Neutral placeholders: the reference images' fan site and the maker's site.
inline QString fanSite() { return QStringLiteral("farmdata.example.org"); }
inline QString makerSite() { return QStringLiteral("www.tovik-studio.example.com"); }

inline QString url(const QString& host, const QString& path) { return QStringLiteral("http://") + host + path; }
}  // namespace hosts
