#include "platform/process/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace thread_priority {

void lowerCurrentThread() {
  // On Linux a nice value belongs to the thread, not the whole process.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
}

}  // namespace thread_priority
