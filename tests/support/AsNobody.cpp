/*
 * Lets permission cases run under an account that permission bits hold back, even when the tests
 * run as root. A process can give root up for good, or an object can switch the effective ids and
 * restore them in its destructor. The other helpers prepare what that account needs: a folder it
 * owns, and a program it can reach and start. All of them turn on whether the effective user is
 * root, so the folder and program must be prepared before root is dropped.
 */
#include "AsNobody.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "ScratchDir.h"

namespace child_test {

Unprivileged NobodyAccount() {
  const passwd* entry = ::getpwnam("nobody");
  return entry ? Unprivileged{entry->pw_uid, entry->pw_gid} : Unprivileged{65534, 65534};
}

bool RunningAsRoot() {
  return ::geteuid() == 0;
}

bool DropToNobody() {
  if (!RunningAsRoot()) return true;
  const Unprivileged nobody = NobodyAccount();
  // The order matters: groups and gid go first, since after setuid the process no longer has the
  // right to change them. Called as root, setuid replaces the real and saved ids too, which leaves
  // no way back.
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody.gid) == 0 && ::setuid(nobody.uid) == 0 &&
         ::geteuid() != 0;
}

// Only the effective ids change, so that the real ones, still root's, may
// take root back.
ActingAsNobody::ActingAsNobody() {
  if (!RunningAsRoot()) {
    m_acting = true;
    return;
  }
  const int count = ::getgroups(0, nullptr);
  m_groups.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  // Leaving here keeps both flags false: Acting() reports the failure and the destructor has
  // nothing to undo.
  if (count < 0 || ::getgroups(count, m_groups.data()) != count) return;
  const Unprivileged nobody = NobodyAccount();
  // Set before the ids change, so that the destructor also undoes a switch that failed halfway.
  m_switched = true;
  m_acting = ::setgroups(0, nullptr) == 0 && ::setegid(nobody.gid) == 0 && ::seteuid(nobody.uid) == 0;
}

ActingAsNobody::~ActingAsNobody() {
  if (!m_switched) return;
  // The user id comes back first, because restoring the group id and the group list needs root's
  // rights.
  if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(m_groups.size(), m_groups.data()) != 0) {
    // A test program that cannot be root again would judge every later case wrongly.
    ::abort();
  }
}

std::string FolderForNobody(const std::filesystem::path& parent, const std::string& name) {
  const std::filesystem::path folder = parent / name;
  std::filesystem::create_directories(folder);
  ::chmod(parent.c_str(), 0755);
  if (RunningAsRoot()) {
    const Unprivileged nobody = NobodyAccount();
    if (::chown(folder.c_str(), nobody.uid, nobody.gid) != 0) return {};
  }
  return folder.string();
}

namespace {

bool EveryoneCanRun(const std::string& program) {
  std::filesystem::path path = std::filesystem::absolute(program);
  // Climbs from the program through each parent to the root; one missing execute bit for others on
  // the way is enough to say no.
  for (;;) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    if (path == path.root_path()) return true;
    path = path.parent_path();
  }
}

}  // namespace

std::string ProgramNobodyCanRun(const std::string& program) {
  if (!RunningAsRoot() || EveryoneCanRun(program)) return program;
  // Made on the first copy, and gone with its copies when the program ends.
  static const ScratchDir folder;
  static std::map<std::string, std::string> copies;
  if (auto found = copies.find(program); found != copies.end()) return found->second;
  ::chmod(folder.Path().c_str(), 0755);
  const std::string copy = folder / std::filesystem::path(program).filename().string();
  std::error_code error;
  std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, error);
  // A failed copy is not remembered, so a later call tries again.
  if (error || ::chmod(copy.c_str(), 0755) != 0) return program;
  copies[program] = copy;
  return copy;
}

}  // namespace child_test
