// Test code that must run in a process of its own: as an ordinary user when
// the tests run as root (so that permissions stop it as they stop a user),
// or where a signal or a resource limit may end the process.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

namespace child_test {

struct ChildEnd {
  int exitStatus = -1;  // -1 when a signal ended the child
  int signal = 0;       // the signal that ended it, or 0
  std::string report;   // what the body answered: empty when all was well
};

// The account permission cases run as when the tests run as root.
struct Unprivileged {
  uid_t uid;
  gid_t gid;
};

inline Unprivileged NobodyAccount() {
  const passwd* entry = ::getpwnam("nobody");
  return entry ? Unprivileged{entry->pw_uid, entry->pw_gid} : Unprivileged{65534, 65534};
}

inline bool RunningAsRoot() {
  return ::geteuid() == 0;
}

// Gives up root for good in this process; nothing when not root.
inline bool DropToNobody() {
  if (!RunningAsRoot()) return true;
  const Unprivileged nobody = NobodyAccount();
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody.gid) == 0 && ::setuid(nobody.uid) == 0 &&
         ::geteuid() != 0;
}

// A folder that the unprivileged account owns, inside `parent`, with every
// folder above it open for passing through.
inline std::string FolderForNobody(const std::filesystem::path& parent, const std::string& name) {
  const std::filesystem::path folder = parent / name;
  std::filesystem::create_directories(folder);
  ::chmod(parent.c_str(), 0755);
  if (RunningAsRoot()) {
    const Unprivileged nobody = NobodyAccount();
    if (::chown(folder.c_str(), nobody.uid, nobody.gid) != 0) return {};
  }
  return folder.string();
}

// Runs `body` in a forked child (dropping to nobody first when asked and
// run as root) and answers how the child ended and what it reported.
inline ChildEnd RunInChild(const std::function<std::string()>& body, bool asNobody) {
  ChildEnd end;
  int channel[2];
  if (::pipe(channel) != 0) {
    end.report = "no pipe";
    return end;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string report = asNobody && !DropToNobody() ? std::string("cannot drop to nobody") : body();
    for (std::size_t done = 0; done < report.size();) {
      const ssize_t put = ::write(channel[1], report.data() + done, report.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    end.report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) {
    end.report += "no child";
    return end;
  }
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

inline std::string RunAsNobody(const std::function<std::string()>& body) {
  const ChildEnd end = RunInChild(body, true);
  if (end.exitStatus != 0) return end.report + " (the child ended abnormally)";
  return end.report;
}

}  // namespace child_test
