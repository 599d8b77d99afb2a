// The one way the tests act as an ordinary user: when they run as root,
// which passes every permission check, a permission case runs as the user
// and group `nobody`; any other user stays who they are and is held back by
// the permission bits themselves.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace child_test {

// The account permission cases run as when the tests run as root.
struct Unprivileged {
  uid_t uid;
  gid_t gid;
};

Unprivileged NobodyAccount();

bool RunningAsRoot();

// Gives up root for good in this process, supplementary groups included:
// for a child that is about to run a case or a program. True when not root.
bool DropToNobody();

// This process acts as nobody while this lives and is root again after: for
// a case that must run inside the test program itself, such as a dialog's.
// Nothing when not root.
class ActingAsNobody {
 public:
  ActingAsNobody();
  ~ActingAsNobody();
  ActingAsNobody(const ActingAsNobody&) = delete;
  ActingAsNobody& operator=(const ActingAsNobody&) = delete;

  // False when root could not become nobody: the case would prove nothing.
  bool Acting() const { return m_acting; }

 private:
  std::vector<gid_t> m_groups;  // root's supplementary groups, given back
  bool m_switched = false;
  bool m_acting = false;
};

// A folder that the unprivileged account owns, inside `parent`, with every
// folder above it open for passing through; empty when it cannot be given.
std::string FolderForNobody(const std::filesystem::path& parent, const std::string& name);

// A program that root built inside a folder that nobody may not enter (a
// checkout under /root, say) cannot be started by nobody; a copy in a folder
// open to every user can. The copies go away when the test program ends.
// Returns `program` itself when the tests do not run as root.
std::string ProgramNobodyCanRun(const std::string& program);

}  // namespace child_test
