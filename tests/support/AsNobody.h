// Runs a piece of a test in a forked child that has dropped to the user and
// group `nobody`, so that permission cases test something when the suite runs
// as root. The child's own checks come back as its exit status.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// The body's return value as the child's exit status; 125 when the child
// could not drop its rights, 126 when the fork or the wait failed.
inline int RunAsNobody(const std::function<int()>& body) {
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return 125;
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const pid_t child = ::fork();
  if (child < 0) return 126;
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
      ::_exit(125);
    }
    if (::geteuid() != uid) ::_exit(125);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 126;
  return WEXITSTATUS(status);
}
