#pragma once

#include <QString>
#include <filesystem>

// Paths between Qt's text and the standard library's paths, through UTF-16:
// on Windows the wide path itself (never the ANSI code page, which cannot
// hold "C:\Tovik工作室" on every system); on POSIX its UTF-8 bytes, as Qt
// names files.
namespace path_text {

std::filesystem::path toPath(const QString& text);
QString fromPath(const std::filesystem::path& path);

}  // namespace path_text
