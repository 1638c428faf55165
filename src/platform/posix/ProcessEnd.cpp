#include "platform/process/ProcessEnd.h"

#include <signal.h>
#include <sys/types.h>

bool process_end::killNow(std::int64_t pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0; }
