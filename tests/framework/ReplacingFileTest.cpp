// CReplacingFile: what each kind of target becomes, what is refused before
// a byte is written, faults at every call, several files all or none, and
// interrupted writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/InterruptCleanup.h"
#include "framework/ReplacingFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using child_test::RunAsNobody;
using child_test::RunInChild;

const std::string NewBytes = "new bytes, longer than the old ones were";
const std::string OldBytes = "old bytes";

struct stat StatusOf(const std::string& name, bool followLinks = true) {
  struct stat status {};
  if ((followLinks ? ::stat(name.c_str(), &status) : ::lstat(name.c_str(), &status)) != 0) status = {};
  return status;
}

// Open, one write, commit, as the writers do. Answers "" or the failure:
// "open: REASON" or "FILE: REASON" from the exception.
std::string Replace(const std::string& target, const std::string& bytes,
                    CReplacingFile::Method* method = nullptr) {
  CReplacingFile file(target);
  CFileException failure;
  if (!file.Open(&failure)) return std::string("open: ") + std::strerror(failure.m_lOsError);
  if (method) *method = file.GetMethod();
  try {
    file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    file.Commit();
  } catch (const CFileException& e) {
    return e.GetErrorMessage();
  }
  return "";
}

std::string OpenFailure(int error) {
  return std::string("open: ") + std::strerror(error);
}

class ReplacingFileTest : public ::testing::Test {
 protected:
  void SetUp() override { CFileFaults::Reset(); }
  void TearDown() override { CFileFaults::Reset(); }
  std::string Folder() const { return m_dir.Path().string(); }
  std::string At(const std::string& name) const { return m_dir / name; }

  ScratchDir m_dir;
};

// One kind of target: how the folder is made, what the writer is given, and
// what must hold afterwards.
std::string At(const ScratchDir& dir, const std::string& name) {
  return dir / name;
}

struct TargetCase {
  const char* name;
  std::function<std::string(const ScratchDir&)> setUp;  // answers the target to write
  std::string failure;                                  // "" when the write must succeed
  CReplacingFile::Method method;
  std::function<void(const ScratchDir&)> check;
};

const std::vector<TargetCase>& TargetCases() {
  using Method = CReplacingFile::Method;
  static const std::vector<TargetCase> cases = {
      {"new file", [](const ScratchDir& t) { return At(t, "f"); }, "", Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_EQ(ReadFileText(At(t, "f")), NewBytes);
         const mode_t mask = ::umask(0);
         ::umask(mask);
         EXPECT_EQ(StatusOf(At(t, "f")).st_mode & 07777, 0666 & ~mask);
         EXPECT_EQ(FolderEntries(t.Path().string()), std::set<std::string>{"f"});
       }},
      {"existing file, mode 0640 kept",
       [](const ScratchDir& t) {
         WriteWholeFile(At(t, "f"), OldBytes);
         ::chmod(At(t, "f").c_str(), 0640);
         return At(t, "f");
       },
       "", Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_EQ(ReadFileText(At(t, "f")), NewBytes);
         EXPECT_EQ(StatusOf(At(t, "f")).st_mode & 07777, 0640u);
         EXPECT_EQ(FolderEntries(t.Path().string()), std::set<std::string>{"f"});
       }},
      {"folder",
       [](const ScratchDir& t) {
         fs::create_directory(At(t, "d"));
         return At(t, "d");
       },
       OpenFailure(EISDIR), Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_TRUE(fs::is_directory(At(t, "d")));
         EXPECT_TRUE(fs::is_empty(At(t, "d")));
         EXPECT_EQ(FolderEntries(t.Path().string()), std::set<std::string>{"d"});
       }},
      {"link to a folder",
       [](const ScratchDir& t) {
         fs::create_directory(At(t, "d"));
         fs::create_directory_symlink("d", At(t, "l"));
         return At(t, "l");
       },
       OpenFailure(EISDIR), Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_TRUE(fs::is_empty(At(t, "d")));
         EXPECT_EQ(FolderEntries(t.Path().string()), (std::set<std::string>{"d", "l"}));
       }},
      {"folder that does not exist", [](const ScratchDir& t) { return At(t, "missing/f"); },
       OpenFailure(ENOENT), Method::Replace,
       [](const ScratchDir& t) { EXPECT_TRUE(FolderEntries(t.Path().string()).empty()); }},
      {"link to a file in another folder",
       [](const ScratchDir& t) {
         fs::create_directory(At(t, "data"));
         WriteWholeFile(At(t, "data/font"), OldBytes);
         fs::create_symlink("data/font", At(t, "l"));
         return At(t, "l");
       },
       "", Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_TRUE(fs::is_symlink(At(t, "l")));
         EXPECT_EQ(fs::read_symlink(At(t, "l")), "data/font");
         EXPECT_EQ(ReadFileText(At(t, "data/font")), NewBytes);
         EXPECT_EQ(FolderEntries(t.Path().string()), (std::set<std::string>{"data", "l"}));
         EXPECT_EQ(FolderEntries(At(t, "data")), std::set<std::string>{"font"});
       }},
      {"chain of links, relative to each link's folder",
       [](const ScratchDir& t) {
         fs::create_directories(At(t, "a/b"));
         WriteWholeFile(At(t, "a/real"), OldBytes);
         fs::create_symlink("a/b/second", At(t, "first"));
         fs::create_symlink("../real", At(t, "a/b/second"));
         return At(t, "first");
       },
       "", Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_TRUE(fs::is_symlink(At(t, "first")));
         EXPECT_TRUE(fs::is_symlink(At(t, "a/b/second")));
         EXPECT_EQ(ReadFileText(At(t, "a/real")), NewBytes);
         EXPECT_EQ(FolderEntries(At(t, "a")), (std::set<std::string>{"b", "real"}));
       }},
      {"dangling link creates the file it names",
       [](const ScratchDir& t) {
         fs::create_directory(At(t, "data"));
         fs::create_symlink("data/made", At(t, "l"));
         return At(t, "l");
       },
       "", Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_TRUE(fs::is_symlink(At(t, "l")));
         EXPECT_EQ(ReadFileText(At(t, "data/made")), NewBytes);
         EXPECT_EQ(FolderEntries(At(t, "data")), std::set<std::string>{"made"});
       }},
      {"links in a loop",
       [](const ScratchDir& t) {
         fs::create_symlink("two", At(t, "one"));
         fs::create_symlink("one", At(t, "two"));
         return At(t, "one");
       },
       OpenFailure(ELOOP), Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_EQ(FolderEntries(t.Path().string()), (std::set<std::string>{"one", "two"}));
       }},
      {"character device", [](const ScratchDir&) { return std::string("/dev/null"); }, "", Method::Direct,
       [](const ScratchDir&) { EXPECT_TRUE(S_ISCHR(StatusOf("/dev/null", false).st_mode)); }},
      {"link to a character device",
       [](const ScratchDir& t) {
         fs::create_symlink("/dev/null", At(t, "l"));
         return At(t, "l");
       },
       "", Method::Direct,
       [](const ScratchDir& t) {
         EXPECT_EQ(fs::read_symlink(At(t, "l")), "/dev/null");
         EXPECT_TRUE(S_ISCHR(StatusOf("/dev/null", false).st_mode));
         EXPECT_EQ(FolderEntries(t.Path().string()), std::set<std::string>{"l"});
       }},
      {"full device: the write fails, the device stays",
       [](const ScratchDir&) { return std::string("/dev/full"); },
       std::string("/dev/full: ") + std::strerror(ENOSPC), Method::Direct,
       [](const ScratchDir&) { EXPECT_TRUE(S_ISCHR(StatusOf("/dev/full", false).st_mode)); }},
      {"descriptor that is not open", [](const ScratchDir&) { return std::string("/dev/fd/987"); },
       OpenFailure(EBADF), CReplacingFile::Method::Direct,
       [](const ScratchDir& t) { EXPECT_TRUE(FolderEntries(t.Path().string()).empty()); }},
      {"name too long", [](const ScratchDir& t) { return At(t, std::string(5000, 'n')); },
       OpenFailure(ENAMETOOLONG), Method::Replace,
       [](const ScratchDir& t) { EXPECT_TRUE(FolderEntries(t.Path().string()).empty()); }},
      {"last name of 255 bytes", [](const ScratchDir& t) { return At(t, std::string(255, 'n')); }, "",
       Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_EQ(FolderEntries(t.Path().string()), std::set<std::string>{std::string(255, 'n')});
       }},
      {"newline in the name", [](const ScratchDir& t) { return At(t, "a\nb"); }, "", Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_EQ(FolderEntries(t.Path().string()), std::set<std::string>{"a\nb"});
         EXPECT_EQ(ReadFileText(At(t, "a\nb")), NewBytes);
       }},
      {"leftover of a killed run is left alone",
       [](const ScratchDir& t) {
         WriteWholeFile(At(t, ".f.AAAAAAAAAAAA"), "leftover");
         WriteWholeFile(At(t, "f"), OldBytes);
         return At(t, "f");
       },
       "", Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_EQ(ReadFileText(At(t, "f")), NewBytes);
         EXPECT_EQ(ReadFileText(At(t, ".f.AAAAAAAAAAAA")), "leftover");
         EXPECT_EQ(FolderEntries(t.Path().string()), (std::set<std::string>{".f.AAAAAAAAAAAA", "f"}));
       }},
      {"our own leftover of a killed run is removed, whatever its target",
       [](const ScratchDir& t) {
         WriteWholeFile(At(t, ".g.pellorin-AAAAAAAAAAAA"), "leftover");
         WriteWholeFile(At(t, ".f.pellorin-BBBBBBBBBBBB"), "leftover");
         return At(t, "f");
       },
       "", Method::Replace,
       [](const ScratchDir& t) {
         EXPECT_EQ(ReadFileText(At(t, "f")), NewBytes);
         EXPECT_EQ(FolderEntries(t.Path().string()), std::set<std::string>{"f"});
       }},
  };
  return cases;
}

TEST_F(ReplacingFileTest, EachKindOfTarget) {
  for (const TargetCase& c : TargetCases()) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    const std::string target = c.setUp(scratch);
    CReplacingFile::Method method = CReplacingFile::Method::Replace;
    EXPECT_EQ(Replace(target, NewBytes, &method), c.failure);
    if (c.failure.rfind("open:", 0) != 0) {
      EXPECT_EQ(method, c.method);
    }
    c.check(scratch);
    EXPECT_EQ(CInterruptCleanup::RegisteredCount(), 0);
  }
}

// A FIFO is written into while its reader reads; it stays a FIFO.
TEST_F(ReplacingFileTest, FifoIsWrittenIntoNotReplaced) {
  const std::string fifo = At("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, got);
    ::close(fd);
  });
  CReplacingFile::Method method = CReplacingFile::Method::Replace;
  EXPECT_EQ(Replace(fifo, NewBytes, &method), "");
  reader.join();
  EXPECT_EQ(method, CReplacingFile::Method::Direct);
  EXPECT_EQ(received, NewBytes);
  EXPECT_TRUE(S_ISFIFO(StatusOf(fifo, false).st_mode));
  EXPECT_EQ(FolderEntries(Folder()), std::set<std::string>{"pipe"});
}

// Two writers at once onto one name: each has a temporary of its own, which
// the other's clean-up of leftovers passes over (it is locked while it is
// written), and which only its owner may read until the commit gives it
// the target's mode, whatever the umask.
TEST_F(ReplacingFileTest, EveryTemporaryNameIsNewAndHidden) {
  WriteWholeFile(At("f"), OldBytes);
  ::chmod(At("f").c_str(), 0644);
  const mode_t mask = ::umask(0);
  CReplacingFile first(At("f"));
  CReplacingFile second(At("f"));
  ASSERT_TRUE(first.Open());
  ASSERT_TRUE(second.Open());
  ::umask(mask);
  std::set<std::string> names = FolderEntries(Folder());
  names.erase("f");
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    EXPECT_EQ(name.rfind(".f.", 0), 0u) << name;
    EXPECT_GE(name.size(), 3u + 12u) << name;
    EXPECT_EQ(StatusOf(At(name)).st_mode & 07777, 0600u) << name;
  }
  EXPECT_EQ(CInterruptCleanup::RegisteredCount(), 2);
  first.Discard();
  second.Discard();
  EXPECT_EQ(FolderEntries(Folder()), std::set<std::string>{"f"});
  EXPECT_EQ(CInterruptCleanup::RegisteredCount(), 0);
}

TEST_F(ReplacingFileTest, OwnerAndGroupKeptWhenRunAsRoot) {
  if (!child_test::RunningAsRoot()) GTEST_SKIP() << "only root can give a file to another user";
  const child_test::Unprivileged nobody = child_test::NobodyAccount();
  WriteWholeFile(At("f"), OldBytes);
  ASSERT_EQ(::chown(At("f").c_str(), nobody.uid, nobody.gid), 0);
  ASSERT_EQ(::chmod(At("f").c_str(), 0640), 0);
  EXPECT_EQ(Replace(At("f"), NewBytes), "");
  const struct stat status = StatusOf(At("f"));
  EXPECT_EQ(status.st_uid, nobody.uid);
  EXPECT_EQ(status.st_gid, nobody.gid);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileText(At("f")), NewBytes);
}

// What an ordinary user may and may not write: run as nobody when the tests
// run as root, so that the permissions stop the program as they stop a user.
struct PermissionCase {
  const char* name;
  // Made by the test's own account; answers the target.
  std::function<std::string(const std::string& folder)> setUp;
  std::string failure;
  CReplacingFile::Method method;
  std::function<std::string(const std::string& folder, const std::string& target)> check;
};

std::string Expect(bool condition, const std::string& problem) {
  return condition ? "" : problem + "; ";
}

const std::vector<PermissionCase>& PermissionCases() {
  using Method = CReplacingFile::Method;
  static const std::vector<PermissionCase> cases = {
      {"write-protected file in a writable folder",
       [](const std::string& folder) {
         WriteWholeFile(folder + "/f", OldBytes);
         ::chmod((folder + "/f").c_str(), 0444);
         return folder + "/f";
       },
       OpenFailure(EACCES), Method::Replace,
       [](const std::string& folder, const std::string& target) {
         return Expect(ReadFileText(target) == OldBytes, "the protected file changed") +
                Expect(FolderEntries(folder) == std::set<std::string>{"f"}, "something was left beside it");
       }},
      {"writable file in a read-only folder is written in place",
       [](const std::string& folder) {
         fs::create_directory(folder + "/ro");
         WriteWholeFile(folder + "/ro/f", OldBytes);
         ::chmod((folder + "/ro/f").c_str(), 0666);
         ::chmod((folder + "/ro").c_str(), 0555);
         return folder + "/ro/f";
       },
       "", Method::InPlace,
       [](const std::string& folder, const std::string& target) {
         return Expect(ReadFileText(target) == NewBytes, "not written: " + ReadFileText(target)) +
                Expect(FolderEntries(folder + "/ro") == std::set<std::string>{"f"},
                       "something was left beside it");
       }},
      {"new file in a read-only folder",
       [](const std::string& folder) {
         fs::create_directory(folder + "/ro");
         ::chmod((folder + "/ro").c_str(), 0555);
         return folder + "/ro/f";
       },
       OpenFailure(EACCES), Method::Replace,
       [](const std::string& folder, const std::string&) {
         return Expect(fs::is_empty(folder + "/ro"), "a file was made");
       }},
      {"link into a read-only folder, file writable",
       [](const std::string& folder) {
         fs::create_directory(folder + "/ro");
         WriteWholeFile(folder + "/ro/f", OldBytes);
         ::chmod((folder + "/ro/f").c_str(), 0666);
         ::chmod((folder + "/ro").c_str(), 0555);
         fs::create_symlink("ro/f", folder + "/l");
         return folder + "/l";
       },
       "", Method::InPlace,
       [](const std::string& folder, const std::string&) {
         return Expect(ReadFileText(folder + "/ro/f") == NewBytes, "not written") +
                Expect(fs::is_symlink(folder + "/l"), "the link went");
       }},
  };
  return cases;
}

// Makes `folder` and everything in it removable again by its owner.
void OpenUp(const std::string& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_directory() && !entry.is_symlink()) ::chmod(entry.path().c_str(), 0755);
  }
}

TEST_F(ReplacingFileTest, PermissionsAsAnOrdinaryUser) {
  for (const PermissionCase& c : PermissionCases()) {
    SCOPED_TRACE(c.name);
    const std::string folder = child_test::FolderForNobody(m_dir.Path(), std::string("user-") + c.name);
    ASSERT_FALSE(folder.empty());
    // The fixtures belong to the account that runs the test, so that nobody
    // is another user to them.
    const std::string target = c.setUp(folder);
    if (child_test::RunningAsRoot()) ::chown(folder.c_str(), 0, 0);
    if (std::string(c.name).find("writable folder") != std::string::npos) ::chmod(folder.c_str(), 0777);
    const std::string report = RunAsNobody([&] {
      CReplacingFile::Method method = CReplacingFile::Method::Replace;
      const std::string failure = Replace(target, NewBytes, &method);
      return Expect(failure == c.failure, "failure '" + failure + "', expected '" + c.failure + "'") +
             Expect(!c.failure.empty() || method == c.method, "another method") + c.check(folder, target);
    });
    EXPECT_EQ(report, "");
    OpenUp(folder);
  }
}

// The write that puts the bytes in place fails at any of its calls: the old
// bytes are back, and the folder holds nothing new.
TEST_F(ReplacingFileTest, InPlaceWriteThatFailsPutsTheOldBytesBack) {
  const std::string folder = child_test::FolderForNobody(m_dir.Path(), "user");
  fs::create_directory(folder + "/ro");
  const std::string target = folder + "/ro/f";
  std::string oldBytes(200000, '\0');
  for (std::size_t i = 0; i < oldBytes.size(); ++i) oldBytes[i] = static_cast<char>(i * 7 + 3);
  const std::string newBytes(150000, 'N');
  WriteWholeFile(target, oldBytes);
  ::chmod(target.c_str(), 0666);
  ::chmod((folder + "/ro").c_str(), 0555);
  if (child_test::RunningAsRoot()) ::chown((folder + "/ro").c_str(), 0, 0);

  const std::string report = RunAsNobody([&] {
    std::string problems;
    for (FileOp op : {FileOp::Write, FileOp::Flush, FileOp::Sync, FileOp::Seek, FileOp::Read}) {
      CFileFaults::Reset();
      CReplacingFile::Method method = CReplacingFile::Method::Replace;
      std::string failure = Replace(target, newBytes, &method);  // a clean run, to count the calls
      const unsigned calls = CFileFaults::CallCount(op);
      WriteWholeFile(target, oldBytes);
      problems +=
          Expect(failure.empty() && method == CReplacingFile::Method::InPlace, "clean run: " + failure);
      problems += Expect(calls > 0, "op " + std::to_string(static_cast<int>(op)) + " never called");
      for (unsigned n = 1; n <= calls; ++n) {
        const std::string where = "op " + std::to_string(static_cast<int>(op)) + " call " + std::to_string(n);
        CFileFaults::Reset();
        CFileFaults::FailNth(op, n, ENOSPC);
        failure = Replace(target, newBytes);
        CFileFaults::Reset();
        problems += Expect(failure == target + ": " + std::strerror(ENOSPC), where + ": failure " + failure);
        problems += Expect(ReadFileText(target) == oldBytes, where + ": old bytes not back");
        problems +=
            Expect(FolderEntries(folder + "/ro") == std::set<std::string>{"f"}, where + ": folder changed");
      }
    }
    problems +=
        Expect(Replace(target, newBytes).empty() && ReadFileText(target) == newBytes, "no clean write");
    return problems;
  });
  EXPECT_EQ(report, "");
  OpenUp(folder);
}

TEST_F(ReplacingFileTest, StickyFolderWritesAnotherUsersFileInPlace) {
  if (!child_test::RunningAsRoot()) GTEST_SKIP() << "needs a file of another user";
  const std::string folder = At("sticky");
  fs::create_directory(folder);
  ::chmod(m_dir.Path().c_str(), 0755);
  ::chmod(folder.c_str(), 01777);
  WriteWholeFile(folder + "/f", OldBytes);
  ::chmod((folder + "/f").c_str(), 0666);
  const std::string report = RunAsNobody([&] {
    CReplacingFile::Method method = CReplacingFile::Method::Replace;
    const std::string failure = Replace(folder + "/f", NewBytes, &method);
    return Expect(failure.empty(), failure) +
           Expect(method == CReplacingFile::Method::InPlace, "not in place") +
           Expect(ReadFileText(folder + "/f") == NewBytes, "not written") +
           Expect(StatusOf(folder + "/f").st_uid == 0, "owner changed");
  });
  EXPECT_EQ(report, "");
}

// A link in a sticky folder that anyone may write (/tmp) is followed only
// when it is the user's own or the folder owner's, as the kernel's
// fs.protected_symlinks has it, and whatever that setting is: another
// user's link there would let that user pick the file the writer replaces.
TEST_F(ReplacingFileTest, LinksInAStickyFolderAreFollowedOnlyFromTrustedOwners) {
  if (!child_test::RunningAsRoot()) GTEST_SKIP() << "needs a link of another user";
  const child_test::Unprivileged nobody = child_test::NobodyAccount();
  struct LinkCase {
    const char* name;
    bool byNobody;      // the link is nobody's; else root's, the folder's owner
    mode_t folderMode;  // of the folder the link is in
    uid_t folderOwner;  // of that folder
    bool followed;      // root's write goes to the victim
  };
  const LinkCase cases[] = {
      {"another user's link in a sticky world-writable folder", true, 01777, 0, false},
      {"another user's link in a sticky world-writable folder of a third user", true, 01777, 1, false},
      {"the folder owner's link there", false, 01777, 0, true},
      {"the link's owner owns the folder", true, 01777, nobody.uid, true},
      {"another user's link in a world-writable folder that is not sticky", true, 0777, 0, true},
      {"another user's link in a sticky folder only its owner writes", true, 01755, nobody.uid, true},
  };
  ::chmod(m_dir.Path().c_str(), 0755);
  int serial = 0;
  for (const LinkCase& c : cases) {
    // The link is the name written to, or a folder on the way to it
    // ("shared/dir/out" with shared/dir a link to the victim's folder).
    for (const bool onTheWay : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (onTheWay ? ", as a folder on the way" : ", as the name"));
      const std::string folder = At("shared" + std::to_string(++serial));
      const std::string victimFolder = At("victims" + std::to_string(serial));
      fs::create_directory(folder);
      fs::create_directory(victimFolder);
      const std::string victim = victimFolder + "/out";
      WriteWholeFile(victim, "secret");
      ::chmod(victim.c_str(), 0600);
      const std::string link = folder + (onTheWay ? "/dir" : "/out");
      const std::string linkTarget = onTheWay ? victimFolder : victim;
      const std::string written = onTheWay ? link + "/out" : link;
      ::chmod(folder.c_str(), 01777);
      if (c.byNobody) {
        EXPECT_EQ(
            RunAsNobody([&] { return ::symlink(linkTarget.c_str(), link.c_str()) == 0 ? "" : "no link"; }),
            "");
      } else {
        ASSERT_EQ(::symlink(linkTarget.c_str(), link.c_str()), 0);
      }
      ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, 0), 0);
      ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
      EXPECT_EQ(Replace(written, NewBytes), c.followed ? "" : OpenFailure(EACCES));
      EXPECT_EQ(ReadFileText(victim), c.followed ? NewBytes : "secret");
      EXPECT_EQ(StatusOf(victim).st_mode & 07777, 0600u);
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(FolderEntries(folder), std::set<std::string>{fs::path(link).filename().string()});
      EXPECT_EQ(FolderEntries(victimFolder), std::set<std::string>{"out"});
    }
  }
}

// A program that must not wait (the dialog) has a FIFO without a reader
// refused at once, with "no reader" as the reason; with a reader it is
// written into as before.
TEST_F(ReplacingFileTest, FifoWithoutAReaderIsRefusedWhenWaitingIsNotAllowed) {
  const std::string fifo = At("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string report =
      RunInChild(
          [&] {
            CReplacingFile::SetWaitsForReader(false);
            alarm(10);  // a wait in open() ends the child instead of the test
            CReplacingFile file(fifo);
            CFileException failure;
            if (file.Open(&failure)) return std::string("opened without a reader");
            return Expect(failure.m_lOsError == 0, "errno " + std::to_string(failure.m_lOsError)) +
                   Expect(failure.GetReason() == "no reader", "reason " + failure.GetReason()) +
                   Expect(failure.m_strFileName == fifo, "named " + failure.m_strFileName) +
                   Expect(failure.m_what == CFileException::What::output, "not an output's");
          },
          false)
          .report;
  EXPECT_EQ(report, "");
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  CReplacingFile::SetWaitsForReader(false);
  EXPECT_EQ(Replace(fifo, NewBytes), "");
  CReplacingFile::SetWaitsForReader(true);
  char buffer[256] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), static_cast<ssize_t>(NewBytes.size()));
  ::close(reader);
  EXPECT_EQ(std::string(buffer), NewBytes);
}

int g_signalToRaise = 0;
void RaiseTheSignal() {
  ::raise(g_signalToRaise);
}

const char* OpName(FileOp op) {
  static const char* const Names[] = {"Open", "Read",   "Write",  "Seek", "Flush",   "GetPosition",
                                      "Sync", "Rename", "Remove", "Link", "Exchange"};
  static_assert(std::size(Names) == static_cast<std::size_t>(FileOp::Count_));
  return Names[static_cast<int>(op)];
}

// Three files committed together, as split writes them.
struct FileSet {
  std::vector<std::string> targets;
  std::string Write(const std::vector<std::string>& contents) const {
    std::vector<std::unique_ptr<CReplacingFile>> files;
    std::vector<CReplacingFile*> pointers;
    try {
      for (std::size_t i = 0; i < targets.size(); ++i) {
        files.push_back(std::make_unique<CReplacingFile>(targets[i]));
        CFileException failure;
        if (!files.back()->Open(&failure)) return OpenFailure(failure.m_lOsError);
        files.back()->Write(contents[i].data(), static_cast<unsigned>(contents[i].size()));
        files.back()->Write("\n", 1);
        pointers.push_back(files.back().get());
      }
      CReplacingFile::CommitAll(pointers);
    } catch (const CFileException& e) {
      return e.m_strFileName;
    }
    return "";
  }
};

// A failure at any call, in any of the three files, leaves all three as they
// were (a file that did not exist still does not); without a failure all
// three are new. The failure always names one of the three targets.
TEST_F(ReplacingFileTest, SeveralFilesAllOrNone) {
  const FileSet set{{At("a.bdf"), At("b.bdf"), At("c.bdf")}};
  const std::vector<std::string> fresh = {"new a", "new b", "new c"};
  for (bool middleExists : {true, false}) {
    // The writer's own flushes and seeks are its business; these are the
    // calls the commit makes.
    for (FileOp op : {FileOp::Write, FileOp::Sync, FileOp::Rename, FileOp::Link}) {
      auto writeOld = [&] {
        for (const std::string& target : set.targets) WriteWholeFile(target, "old " + target + "\n");
        if (!middleExists) fs::remove(set.targets[1]);
      };
      writeOld();
      const std::set<std::string> before = FolderEntries(Folder());
      CFileFaults::Reset();
      ASSERT_EQ(set.Write(fresh), "");
      const unsigned calls = CFileFaults::CallCount(op);
      ASSERT_GT(calls, 0u) << OpName(op);
      for (unsigned n = 1; n <= calls; ++n) {
        SCOPED_TRACE(testing::Message() << OpName(op) << " call " << n << " of " << calls
                                        << (middleExists ? "" : ", middle file new"));
        writeOld();
        CFileFaults::Reset();
        CFileFaults::FailNth(op, n, EIO);
        const std::string failed = set.Write(fresh);
        CFileFaults::Reset();
        EXPECT_NE(std::find(set.targets.begin(), set.targets.end(), failed), set.targets.end()) << failed;
        for (std::size_t i = 0; i < set.targets.size(); ++i) {
          if (i == 1 && !middleExists) {
            EXPECT_FALSE(fs::exists(set.targets[i]));
          } else {
            EXPECT_EQ(ReadFileText(set.targets[i]), "old " + set.targets[i] + "\n");
          }
        }
        EXPECT_EQ(FolderEntries(Folder()), before);
      }
    }
    ASSERT_EQ(set.Write(fresh), "");
    for (std::size_t i = 0; i < set.targets.size(); ++i)
      EXPECT_EQ(ReadFileText(set.targets[i]), fresh[i] + "\n");
  }
  EXPECT_EQ(FolderEntries(Folder()), (std::set<std::string>{"a.bdf", "b.bdf", "c.bdf"}));
}

// What a file system lacks: hard links (the old file then swaps names with
// the new one), or those and the swap too (FAT through FUSE: the old bytes
// are copied aside first). A set still commits; a failure at any rename
// puts every old file back; and a kill at any step of the commit leaves
// every target there, old or new, never missing. One file alone needs no
// second name: one rename replaces it.
struct MissingFeature {
  const char* name;
  std::vector<std::pair<FileOp, int>> unsupported;
};

const MissingFeature MissingFeatures[] = {
    {"one link refused", {}},
    {"no hard links", {{FileOp::Link, EPERM}}},
    {"no hard links, no swap", {{FileOp::Link, EPERM}, {FileOp::Exchange, EINVAL}}},
};

void LackFeature(const MissingFeature& feature) {
  for (const auto& [op, error] : feature.unsupported) CFileFaults::FailEvery(op, error);
  if (feature.unsupported.empty()) CFileFaults::FailNth(FileOp::Link, 1, EPERM);
}

TEST_F(ReplacingFileTest, WithoutHardLinksTheOldFilesStayReachable) {
  const FileSet set{{At("a"), At("b"), At("c")}};
  auto writeOld = [&] {
    for (const std::string& target : set.targets) WriteWholeFile(target, "old\n");
  };
  for (const MissingFeature& feature : MissingFeatures) {
    SCOPED_TRACE(feature.name);
    writeOld();
    CFileFaults::Reset();
    LackFeature(feature);
    EXPECT_EQ(set.Write({"1", "2", "3"}), "");
    const unsigned renames = CFileFaults::CallCount(FileOp::Rename);
    CFileFaults::Reset();
    EXPECT_EQ(ReadFileText(At("a")) + ReadFileText(At("b")) + ReadFileText(At("c")), "1\n2\n3\n");
    EXPECT_EQ(FolderEntries(Folder()), (std::set<std::string>{"a", "b", "c"}));

    for (unsigned n = 1; n <= renames; ++n) {
      SCOPED_TRACE(testing::Message() << "rename " << n << " of " << renames << " fails");
      writeOld();
      CFileFaults::Reset();
      LackFeature(feature);
      CFileFaults::FailNth(FileOp::Rename, n, EIO);
      EXPECT_NE(set.Write({"1", "2", "3"}), "");
      CFileFaults::Reset();
      for (const std::string& target : set.targets) EXPECT_EQ(ReadFileText(target), "old\n") << target;
      EXPECT_EQ(FolderEntries(Folder()), (std::set<std::string>{"a", "b", "c"}));
    }

    // Killed at each rename, swap or copy: every name still holds a whole
    // file, and the next run removes what the killed one left.
    for (FileOp op : {FileOp::Rename, FileOp::Exchange, FileOp::Link}) {
      for (unsigned n = 1; n <= 3; ++n) {
        SCOPED_TRACE(testing::Message() << "killed at " << OpName(op) << " " << n);
        writeOld();
        const child_test::ChildEnd end = RunInChild(
            [&] {
              LackFeature(feature);
              g_signalToRaise = SIGKILL;
              CFileFaults::ActOnNth(op, n, RaiseTheSignal);
              return "survived: " + set.Write({"1", "2", "3"});
            },
            false);
        for (const std::string& target : set.targets) {
          const std::string bytes = ReadFileText(target);
          EXPECT_TRUE(fs::is_regular_file(target) && (bytes == "old\n" || bytes.size() == 2)) << target;
        }
        if (end.signal == SIGKILL) {
          CFileFaults::Reset();
          EXPECT_EQ(set.Write({"1", "2", "3"}), "");
        }
        EXPECT_EQ(FolderEntries(Folder()), (std::set<std::string>{"a", "b", "c"}));
      }
    }
  }
  CFileFaults::Reset();

  // One file, no hard links: no second name, one rename.
  WriteWholeFile(At("a"), "old\n");
  CFileFaults::FailEvery(FileOp::Link, EPERM);
  CFileFaults::FailEvery(FileOp::Exchange, EINVAL);
  EXPECT_EQ(Replace(At("a"), NewBytes), "");
  EXPECT_EQ(CFileFaults::CallCount(FileOp::Rename), 1u);
  CFileFaults::Reset();
  EXPECT_EQ(ReadFileText(At("a")), NewBytes);
}

// Any signal that ends the program (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, a
// timer's, a CPU limit's, the user signals, a real-time one) while the
// second of three files is written: the program ends by that signal, every
// temporary is gone and the old files are as they were.
TEST_F(ReplacingFileTest, InterruptedWriteRemovesTheTemporaries) {
  const FileSet set{{At("a.bdf"), At("b.bdf"), At("c.bdf")}};
  for (int signalNumber :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGXCPU, SIGUSR1, SIGUSR2, SIGVTALRM, SIGRTMIN + 1}) {
    for (unsigned nthWrite : {1u, 3u, 6u}) {
      SCOPED_TRACE(testing::Message() << "signal " << signalNumber << " at write " << nthWrite);
      for (const std::string& target : set.targets) WriteWholeFile(target, "old\n");
      const child_test::ChildEnd end = RunInChild(
          [&] {
            // SIGQUIT and SIGXCPU would leave a core file.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            g_signalToRaise = signalNumber;
            CFileFaults::ActOnNth(FileOp::Write, nthWrite, RaiseTheSignal);
            return "survived: " + set.Write({"1", "2", "3"});
          },
          false);
      EXPECT_EQ(end.signal, signalNumber) << end.report;
      EXPECT_EQ(FolderEntries(Folder()), (std::set<std::string>{"a.bdf", "b.bdf", "c.bdf"}));
      for (const std::string& target : set.targets) EXPECT_EQ(ReadFileText(target), "old\n");
    }
  }
}

// A Ctrl-C between the renames waits for the commit's end: all three are
// new, nothing is left beside them, and then the signal ends the program.
TEST_F(ReplacingFileTest, InterruptDuringTheCommitWaitsForItsEnd) {
  const FileSet set{{At("a.bdf"), At("b.bdf"), At("c.bdf")}};
  // The three new files are synced before the commit begins; the fourth
  // sync is the folder's.
  for (FileOp op : {FileOp::Rename, FileOp::Link, FileOp::Sync}) {
    for (unsigned nth : op == FileOp::Sync ? std::vector<unsigned>{4} : std::vector<unsigned>{1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << OpName(op) << " " << nth);
      for (const std::string& target : set.targets) WriteWholeFile(target, "old\n");
      const child_test::ChildEnd end = RunInChild(
          [&] {
            g_signalToRaise = SIGINT;
            CFileFaults::ActOnNth(op, nth, RaiseTheSignal);
            return "survived: " + set.Write({"1", "2", "3"});
          },
          false);
      EXPECT_EQ(end.signal, SIGINT) << end.report;
      EXPECT_EQ(FolderEntries(Folder()), (std::set<std::string>{"a.bdf", "b.bdf", "c.bdf"}));
      EXPECT_EQ(ReadFileText(At("a.bdf")) + ReadFileText(At("b.bdf")) + ReadFileText(At("c.bdf")),
                "1\n2\n3\n");
    }
  }
}

pthread_t g_otherThread;
void InterruptTheOtherThread() {
  ::pthread_kill(g_otherThread, SIGINT);
  // Time for its handler to act, were it to act at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// A program with several threads (the dialog's toolkit starts some): the
// signal reaches a thread that does not hold it back, in the middle of the
// commit. It still waits for the commit's end.
TEST_F(ReplacingFileTest, InterruptInAnotherThreadWaitsForTheCommit) {
  const FileSet set{{At("a.bdf"), At("b.bdf"), At("c.bdf")}};
  for (const std::string& target : set.targets) WriteWholeFile(target, "old\n");
  const child_test::ChildEnd end = RunInChild(
      [&] {
        std::thread other([] {
          for (;;) ::pause();
        });
        g_otherThread = other.native_handle();
        other.detach();
        CFileFaults::ActOnNth(FileOp::Rename, 2, InterruptTheOtherThread);
        return "survived: " + set.Write({"1", "2", "3"});
      },
      false);
  EXPECT_EQ(end.signal, SIGINT) << end.report;
  EXPECT_EQ(FolderEntries(Folder()), (std::set<std::string>{"a.bdf", "b.bdf", "c.bdf"}));
  EXPECT_EQ(ReadFileText(At("a.bdf")) + ReadFileText(At("b.bdf")) + ReadFileText(At("c.bdf")), "1\n2\n3\n");
}

// Past a file-size limit the write fails like a full disk instead of the
// program being killed by SIGXFSZ, in every way of writing.
TEST_F(ReplacingFileTest, FileSizeLimitIsAWriteFailure) {
  const std::string bigBytes(20000, 'B');
  struct LimitCase {
    const char* name;
    std::string target;
  };
  const std::string folder = child_test::FolderForNobody(m_dir.Path(), "user");
  fs::create_directory(folder + "/ro");
  WriteWholeFile(folder + "/ro/f", OldBytes);
  ::chmod((folder + "/ro/f").c_str(), 0666);
  ::chmod((folder + "/ro").c_str(), 0555);
  WriteWholeFile(folder + "/f", OldBytes);
  ::chmod((folder + "/f").c_str(), 0666);
  for (const LimitCase& c : {LimitCase{"replaced", folder + "/f"}, LimitCase{"in place", folder + "/ro/f"},
                             LimitCase{"new", folder + "/g"}}) {
    SCOPED_TRACE(c.name);
    const std::set<std::string> before = FolderEntries(folder);
    const std::string report = RunAsNobody([&] {
      const rlimit limit{8192, 8192};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
      const std::string failure = Replace(c.target, bigBytes);
      return Expect(failure == c.target + ": " + std::strerror(EFBIG), "failure '" + failure + "'");
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(FolderEntries(folder), before);
    if (fs::exists(c.target)) {
      EXPECT_EQ(ReadFileText(c.target), OldBytes);
    }
  }
  OpenUp(folder);
}

}  // namespace
