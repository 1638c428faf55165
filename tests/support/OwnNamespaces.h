#pragma once

// Runs a piece of a test in a forked child with a user and a mount namespace
// of its own: there it may mount (a tmpfs, a folder over /dev) without
// CAP_SYS_ADMIN on the machine and without touching the machine's mounts.
// Fork only from a process without threads of its own (no GUI, no engine).

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace own_namespaces {

// What the child's `body` returned (0..125), or -1 with `why` set when the
// child could not get its namespaces or did not end normally.
inline int run(const std::function<int()>& body, std::string* why) {
  int report[2];
  if (::pipe(report) != 0) {
    *why = std::string("pipe: ") + std::strerror(errno);
    return -1;
  }
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const auto fail = [&](const char* step) {
      char text[256];
      const int n = std::snprintf(text, sizeof text, "%s: %s", step, std::strerror(errno));
      if (n > 0 && ::write(report[1], text, static_cast<size_t>(n)) < 0) ::_exit(127);
      ::_exit(126);
    };
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) fail("unshare(CLONE_NEWUSER|CLONE_NEWNS)");
    // This user is root in the namespace; the machine still sees the same user.
    const auto writeFile = [&](const char* path, const std::string& text) {
      const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
      if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) fail(path);
      ::close(fd);
    };
    writeFile("/proc/self/setgroups", "deny");
    writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    // Mounts made here stay here.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("mount --make-rprivate /");
    ::close(report[1]);
    ::_exit(body());
  }
  ::close(report[1]);
  char text[256] = {};
  ssize_t got = 0;
  while ((got = ::read(report[0], text, sizeof text - 1)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got > 0) {
    *why = text;
    return -1;
  }
  if (!WIFEXITED(status)) {
    *why = "the child ended by signal " + std::to_string(WTERMSIG(status));
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace own_namespaces
