// Runs a piece of a test in a forked child that has dropped to the user and
// group `nobody` (or, when the suite does not run as root, stays the
// ordinary user it is), so that permission cases test something. The
// child's own checks come back as its exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "ChildProcess.h"

// The body's return value as the child's exit status; 125 when the child
// could not drop its rights, 126 when the fork or the wait failed.
inline int RunAsNobody(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return 126;
  if (child == 0) {
    if (!child_test::DropToNobody()) ::_exit(125);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 126;
  return WEXITSTATUS(status);
}
