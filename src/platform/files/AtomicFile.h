#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace atomic_file {

// Replaces `file` with `bytes` so that a crash at any moment leaves either the
// old or the new content: temp file in the same folder, flushed to the disk,
// renamed over the file (POSIX: fsync, rename, fsync of the folder; Windows:
// FlushFileBuffers, MoveFileExW write-through). Temporaries that killed
// writers left are cleared first. A new file gets `newFileMode` (POSIX
// permission bits; on Windows a mode without the owner's write bit makes it
// read-only); an existing one keeps its mode. A file without any write bit
// counts as read-only (as on Windows), even for root. On failure returns
// false, leaves the old file untouched and, when `error` is given, stores a
// readable reason (strerror text).
bool write(const std::filesystem::path& file, std::string_view bytes, unsigned newFileMode,
           std::string* error = nullptr);

// Whether write() may replace `file`: true when it is missing (`exists`
// false) or a regular file with a write bit; otherwise false and `reason`
// gets the OS's text (EISDIR, EACCES).
bool mayReplace(const std::filesystem::path& file, bool* exists, std::string* reason);

// Makes `file` readable and writable by its owner only (0600); false when it cannot.
bool makeOwnerOnly(const std::filesystem::path& file);

// Whole file as bytes; false when it cannot be opened or is not a regular
// file, with the reason in `error` and the errno value (EISDIR for anything
// but a regular file) in `errorNumber`.
bool read(const std::filesystem::path& file, std::string& bytes, std::string* error = nullptr,
          int* errorNumber = nullptr);

// Whether the process `pid` still runs, or cannot be judged: a file that a
// running writer works on is never taken for a leftover.
bool processRuns(std::int64_t pid);

// The writer's process number in a working file's name "<prefix><pid>-...",
// or 0 when `name` is not one.
std::int64_t writerOf(std::string_view name, std::string_view prefix);

// The path as UTF-8 text for messages (POSIX: its bytes as they are).
std::string displayName(const std::filesystem::path& file);

}  // namespace atomic_file
