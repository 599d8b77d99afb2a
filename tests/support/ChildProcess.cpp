/*
 * Runs a test body in a forked child and carries its answer back through a pipe. The parent reads
 * the pipe to its end before it waits for the child.
 */
#include "ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace child_test {

ChildEnd RunInChild(const std::function<std::string()>& body, bool asNobody) {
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
    // One write may take only part of a long report, so the loop goes on from the bytes already
    // sent.
    for (std::size_t done = 0; done < report.size();) {
      const ssize_t put = ::write(channel[1], report.data() + done, report.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  char buffer[4096];
  // Waiting first could hang: a child whose report overfills the pipe blocks until someone reads.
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

std::string RunAsNobody(const std::function<std::string()>& body) {
  const ChildEnd end = RunInChild(body, true);
  // The status stays -1 after a signal or a failed fork, so this covers both.
  if (end.exitStatus != 0) return end.report + " (the child ended abnormally)";
  return end.report;
}

}  // namespace child_test
