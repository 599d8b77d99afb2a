// Runs a piece of a test in a forked child that has dropped to the user and
// group `nobody` (or, when the suite does not run as root, stays the
// ordinary user it is), so that permission cases test something. The
// child's own checks come back as its exit status.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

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

// A program that root built inside a folder that nobody may not enter (a
// checkout under /root, say) cannot be started by nobody; a copy in a folder
// open to every user can. The copies go away when the test program ends.
// Returns `program` itself when the tests do not run as root.
inline bool EveryoneCanRun(const std::string& program) {
  std::filesystem::path path = std::filesystem::absolute(program);
  for (;;) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    if (path == path.root_path()) return true;
    path = path.parent_path();
  }
}

inline std::string ProgramNobodyCanRun(const std::string& program) {
  if (::geteuid() != 0 || EveryoneCanRun(program)) return program;
  struct Copies {
    std::string folder;
    std::map<std::string, std::string> byProgram;
    ~Copies() {
      std::error_code ignored;
      if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
  };
  static Copies copies;
  if (auto found = copies.byProgram.find(program); found != copies.byProgram.end()) return found->second;
  if (copies.folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellorin-programs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return program;
    ::chmod(pattern.c_str(), 0755);
    copies.folder = pattern;
  }
  const std::string copy = copies.folder + "/" + std::filesystem::path(program).filename().string();
  std::error_code error;
  std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, error);
  if (error || ::chmod(copy.c_str(), 0755) != 0) return program;
  copies.byProgram[program] = copy;
  return copy;
}
