/*
 * Ends a process at once with exit code 1, returning false when it cannot.
 */
#include "platform/process/ProcessEnd.h"

#include <windows.h>

bool process_end::killNow(std::int64_t pid) {
  if (pid <= 0) return false;
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (!process) return false;
  const bool ended = TerminateProcess(process, 1) != 0;
  CloseHandle(process);
  return ended;
}
