// Test code that must run in a process of its own: as nobody when the tests
// run as root (so that permissions stop it as they stop a user), or where a
// signal or a resource limit may end the process.
#pragma once

#include <functional>
#include <string>

#include "AsNobody.h"

namespace child_test {

struct ChildEnd {
  int exitStatus = -1;  // -1 when a signal ended the child
  int signal = 0;       // the signal that ended it, or 0
  std::string report;   // what the body answered: empty when all was well
};

// Runs `body` in a forked child (dropping to nobody first when asked) and
// answers how the child ended and what it reported.
ChildEnd RunInChild(const std::function<std::string()>& body, bool asNobody);

// The body's report from a child that runs as nobody; a child that could
// not drop its rights, or that ended abnormally, says so in the report.
std::string RunAsNobody(const std::function<std::string()>& body);

}  // namespace child_test
