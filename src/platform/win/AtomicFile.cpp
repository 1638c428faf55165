/*
 * Replaces a file on Windows by writing a hidden temporary beside it, flushing it and renaming it
 * over the target, and reads a file whole. write checks mayReplace first. removeDeadTemporaries
 * then deletes earlier temporaries of the same file whose writer, named by the pid in the
 * temporary's name, no longer runs according to processRuns. Win32 errors go through errnoOf and
 * fail, which gives error text of the form "<path>: <strerror>".
 */
#include "platform/files/AtomicFile.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

namespace atomic_file {
namespace {

// The errno value of a Win32 error, so that messages and callers read the
// same reasons on every system.
int errnoOf(DWORD error) {
  // Unlisted codes become EIO, and a sharing violation reads as EACCES.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return EISDIR;
    default:
      return EIO;
  }
}

// Returns false so callers can end with return fail(...) directly; a null error is left unfilled.
bool fail(std::string* error, const std::filesystem::path& file, int err) {
  if (error) *error = displayName(file) + ": " + std::strerror(err);
  return false;
}

// Removes the temporaries of `file` that a killed writer left: hidden
// ".<name>.<pid>-..." files whose process is gone.
void removeDeadTemporaries(const std::filesystem::path& file) {
  // For "a.ini" the search pattern is ".a.ini.*", the shape write gives its temporaries.
  const std::wstring start = L"." + file.filename().wstring() + L".";
  const std::string prefix = displayName(start);
  WIN32_FIND_DATAW found {};
  HANDLE search = ::FindFirstFileW((file.parent_path() / (start + L"*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::int64_t pid = writerOf(displayName(found.cFileName), prefix);
    // A temporary is deleted only when its name holds a positive pid that is neither this process
    // nor a running one.
    if (pid <= 0 || pid == ::GetCurrentProcessId() || processRuns(pid)) continue;
    ::DeleteFileW((file.parent_path() / found.cFileName).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

bool writeAll(HANDLE h, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // WriteFile takes a DWORD count, so the bytes go out in chunks of at most 0x40000000, and a
    // short write resumes where it stopped.
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(h, p, chunk, &written, nullptr)) return false;
    p += written;
    left -= written;
  }
  return true;
}

}  // namespace

bool processRuns(std::int64_t pid) {
  if (pid <= 0 || pid > 0xFFFFFFFFLL) return false;
  HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  // Only ERROR_INVALID_PARAMETER means there is no such process; a process that refuses access
  // counts as running, so its temporaries stay.
  if (!h) return ::GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  const bool runs = ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  ::CloseHandle(h);
  return runs;
}

std::string displayName(const std::filesystem::path& file) {
  const std::u8string text = file.u8string();
  return std::string(text.begin(), text.end());
}

bool mayReplace(const std::filesystem::path& file, bool* exists, std::string* reason) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  const bool found = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) *exists = found;
  if (!found) return true;
  const int err = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : (attributes & FILE_ATTRIBUTE_READONLY) ? EACCES : 0;
  if (err != 0 && reason) *reason = std::strerror(err);
  return err == 0;
}

// Access is the user profile's ACL on Windows: nothing to narrow here.
bool makeOwnerOnly(const std::filesystem::path& file) {
  return ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool write(const std::filesystem::path& file, std::string_view bytes, unsigned newFileMode, std::string* error) {
  bool exists = false;
  std::string refused;
  // mayReplace gives only a reason text, so that text is matched back to EISDIR; any other refusal
  // is EACCES.
  if (!mayReplace(file, &exists, &refused)) return fail(error, file, refused == std::strerror(EISDIR) ? EISDIR : EACCES);
  removeDeadTemporaries(file);
  // Only a new file whose newFileMode lacks the owner write bit 0200 ends up read-only; a
  // read-only existing file was already refused above.
  const bool readOnly = !exists && (newFileMode & 0200) == 0;
  HANDLE h = INVALID_HANDLE_VALUE;
  std::filesystem::path temporary;
  // A taken name (ERROR_FILE_EXISTS) moves on to the next attempt, ".a.ini.4120-0" then
  // ".a.ini.4120-1". Any other error, or 101 taken names, stops the loop.
  for (unsigned attempt = 0; attempt <= 100; ++attempt) {
    temporary = file.parent_path() / (L"." + file.filename().wstring() + L"." + std::to_wstring(::GetCurrentProcessId()) +
                                      L"-" + std::to_wstring(attempt));
    h = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) return fail(error, file, errnoOf(::GetLastError()));
  // A failed write or flush closes and deletes the temporary, so the target stays untouched.
  auto abandon = [&](DWORD win32) {
    ::CloseHandle(h);
    ::DeleteFileW(temporary.c_str());
    return fail(error, file, errnoOf(win32));
  };
  if (!writeAll(h, bytes)) return abandon(::GetLastError());
  // The data reaches the disk before the rename, so the target is never swapped for unflushed
  // content.
  if (!::FlushFileBuffers(h)) return abandon(::GetLastError());
  ::CloseHandle(h);
  // The handle, opened without sharing, is closed first. The rename replaces the target in one
  // step, and a failed rename deletes the temporary.
  if (!::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = ::GetLastError();
    ::DeleteFileW(temporary.c_str());
    return fail(error, file, errnoOf(err));
  }
  // The temporary was hidden; the file is not.
  DWORD attributes = ::GetFileAttributesW(file.c_str());
  // Clears the hidden attribute; an attribute word left at 0 is written as FILE_ATTRIBUTE_NORMAL,
  // and a failure here does not undo the write.
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN);
    if (readOnly) attributes |= FILE_ATTRIBUTE_READONLY;
    ::SetFileAttributesW(file.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes);
  }
  return true;
}

bool read(const std::filesystem::path& file, std::string& bytes, std::string* error, int* errorNumber) {
  bytes.clear();
  auto failWith = [&](int err) {
    if (errorNumber) *errorNumber = err;
    return fail(error, file, err);
  };
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  // A directory is refused before opening; a missing path gets CreateFileW's own error.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return failWith(EISDIR);
  HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failWith(errnoOf(::GetLastError()));
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return failWith(EISDIR);
  }
  LARGE_INTEGER size {};
  // The size only reserves space; reading stops when ReadFile returns 0 bytes.
  if (::GetFileSizeEx(h, &size) && size.QuadPart > 0) bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      const DWORD err = ::GetLastError();
      ::CloseHandle(h);
      return failWith(errnoOf(err));
    }
    if (n == 0) break;
    bytes.append(buf, n);
  }
  ::CloseHandle(h);
  return true;
}

}  // namespace atomic_file
