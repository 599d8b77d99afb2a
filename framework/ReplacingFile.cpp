#include "ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "InterruptCleanup.h"
#include "PathNames.h"

namespace {

// A target name near the 255-byte limit still leaves room for the
// temporary's dots, mark and random letters.
constexpr std::size_t NameBytesKept = 200;
constexpr int RandomLetters = 12;
// Between the target's name and the random letters: what tells our own
// leftovers from another program's hidden files.
constexpr std::string_view TemporaryMark = ".pellorin-";
constexpr int NameAttempts = 100;
// What POSIX allows a chain of links before ELOOP.
constexpr int MaxLinkHops = 40;
// A link that changes while the target is looked at is looked at again,
// this often, before the name is given up as too busy.
constexpr int PlanAttempts = 3;
// Kept in memory while a file is rewritten in place. A font, a picture or a
// BDF file is a few MB at most; a target beyond this is refused rather than
// rewritten without a way back.
constexpr std::size_t MaxOldBytes = std::size_t{256} << 20;
constexpr unsigned CopyChunk = 64 * 1024;

std::atomic<bool> s_waitsForReader{true};
std::atomic<void (*)(const std::string&)> s_inPlaceNotice{nullptr};

// The folder of `path` ("" for the working folder) and its last name ("" for
// "name/").
std::string FolderOf(const std::string& path) {
  return AfxFolderOfPath(path);
}

std::string NameOf(const std::string& path) {
  return AfxFileNameOfPath(path);
}

constexpr char Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Letters that no one can guess ahead: a planted file with the right name
// would have to be there before the name exists.
std::string RandomPart() {
  unsigned char bytes[RandomLetters];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    std::random_device device;
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device());
  }
  std::string part;
  for (unsigned char byte : bytes) part += Alphabet[byte % (sizeof Alphabet - 1)];
  return part;
}

// ".NAME.pellorin-RANDOMLETTER": hidden, and ours by its mark.
std::string HiddenLeaf(const std::string& name) {
  return "." + name.substr(0, NameBytesKept) + std::string(TemporaryMark) + RandomPart();
}

bool IsHiddenLeaf(std::string_view leaf) {
  const std::size_t tail = TemporaryMark.size() + RandomLetters;
  if (leaf.size() <= tail + 1 || leaf[0] != '.') return false;
  if (leaf.substr(leaf.size() - tail, TemporaryMark.size()) != TemporaryMark) return false;
  const std::string_view letters = leaf.substr(leaf.size() - RandomLetters);
  return letters.find_first_not_of(std::string_view(Alphabet, sizeof Alphabet - 1)) == std::string_view::npos;
}

std::string InFolder(const std::string& folder, const std::string& leaf) {
  return AfxPathInFolder(folder, leaf);
}

// The rule of the kernel's fs.protected_symlinks, applied whatever it is
// set to: in a sticky folder that anyone may write (/tmp), a link is
// followed only when it belongs to the user or to the folder's owner.
// Another user's link there could point anywhere the user may write.
bool MayFollowLink(const struct stat& folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  constexpr mode_t StickyAndOpen = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & StickyAndOpen) != StickyAndOpen) return true;
  return link.st_uid == folder.st_uid;
}

// The text of the link open at `linkFd`, which lies in the folder open at
// `folderFd`, once the rule above lets it be followed; 0 or the error.
int FollowableLinkText(int folderFd, int linkFd, std::string* text) {
  struct stat folder {
  }, link{};
  if (::fstat(folderFd, &folder) != 0 || ::fstat(linkFd, &link) != 0) return errno;
  if (!MayFollowLink(folder, link)) return EACCES;  // what the kernel's own rule answers
  char target[PATH_MAX];
  const ssize_t length = ::readlinkat(linkFd, "", target, sizeof target);
  if (length < 0) return errno;
  if (length == 0) return ENOENT;
  if (static_cast<std::size_t>(length) >= sizeof target) return ENAMETOOLONG;
  text->assign(target, static_cast<std::size_t>(length));
  return 0;
}

// Opens a folder (O_PATH) one name at a time, judging every link on the way
// by the rule above, as the kernel walks a path: a link another user planted
// in /tmp is refused wherever it stands in the name, not only at its end.
// `hops` counts the links followed, with those of the caller's chain.
int OpenFolderByRule(const std::string& folder, int* hops, int* folderFd) {
  std::vector<std::string> names;  // still to walk, the next one last
  auto push = [&names](const std::string& path) {
    // The names between the slashes, the last one pushed first.
    for (std::size_t end = path.size(); end > 0;) {
      const std::size_t slash = path.rfind('/', end - 1);
      const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
      const std::string name = path.substr(start, end - start);
      if (!name.empty() && name != ".") names.push_back(name);
      if (slash == std::string::npos) break;
      end = slash;
    }
  };
  int at = ::open(!folder.empty() && folder.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) return errno;
  push(folder);
  while (!names.empty()) {
    const std::string name = names.back();
    names.pop_back();
    const int next = ::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int error = errno;
      ::close(at);
      return error;
    }
    struct stat status {};
    if (::fstat(next, &status) != 0) {
      const int error = errno;
      ::close(next);
      ::close(at);
      return error;
    }
    if (S_ISLNK(status.st_mode)) {
      std::string text;
      const int error = ++*hops > MaxLinkHops ? ELOOP : FollowableLinkText(at, next, &text);
      ::close(next);
      if (error != 0) {
        ::close(at);
        return error;
      }
      // An absolute target walks again from the root; a relative one from
      // the folder that holds the link.
      if (text.front() == '/') {
        ::close(at);
        at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (at < 0) return errno;
      }
      push(text);
      continue;
    }
    ::close(at);
    if (!S_ISDIR(status.st_mode)) {
      ::close(next);
      return ENOTDIR;
    }
    at = next;
  }
  *folderFd = at;
  return 0;
}

// The end of a chain of symbolic links: the file an editor would change.
// A name that does not exist (or a dangling link's last name) is where the
// new file goes. Each link is opened itself, and its owner and its text come
// from that one opened link, so that a link swapped in meanwhile is either
// the one judged or not read at all; the folders on the way are walked by
// the same rule.
int ResolveLinks(const std::string& name, std::string* resolved) {
  std::string path = name;
  int hops = 0;
  while (hops <= MaxLinkHops) {
    int folderFd = -1;
    if (int error = OpenFolderByRule(FolderOf(path), &hops, &folderFd)) return error;
    const std::string leaf = NameOf(path);
    const int fd = leaf.empty() ? -1 : ::openat(folderFd, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int error = leaf.empty() ? 0 : errno;
      ::close(folderFd);
      if (error != 0 && error != ENOENT) return error;
      *resolved = path;
      return 0;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      const int error = errno;
      ::close(fd);
      ::close(folderFd);
      return error;
    }
    if (!S_ISLNK(status.st_mode)) {
      ::close(fd);
      ::close(folderFd);
      *resolved = path;
      return 0;
    }
    std::string text;
    const int error = FollowableLinkText(folderFd, fd, &text);
    ::close(fd);
    ::close(folderFd);
    if (error != 0) return error;
    ++hops;
    // A relative target is taken from the link's folder; an absolute one
    // replaces the whole path.
    path = AfxPathInFolder(FolderOf(path), text);
  }
  return ELOOP;
}

// In a folder with the sticky bit (/tmp), only the file's owner, the
// folder's owner or root may rename over a file: a writable file of another
// user there can only be written in place.
bool StickyFolderRefusesRename(int folderFd, const struct stat& target) {
  const uid_t user = ::geteuid();
  if (user == 0 || target.st_uid == user) return false;
  struct stat status {};
  if (::fstat(folderFd, &status) != 0) return false;
  return (status.st_mode & S_ISVTX) != 0 && status.st_uid != user;
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N
// stands for, or -1. Writing goes to that descriptor itself, as a shell's
// redirection set it up (appending, or at its offset), whatever file it is.
int InheritedDescriptor(const std::string& name) {
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string start(prefix);
    if (name.size() <= start.size() || name.compare(0, start.size(), start) != 0) continue;
    int fd = 0;
    for (std::size_t i = start.size(); i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9' || fd > 100000) return -1;
      fd = fd * 10 + (name[i] - '0');
    }
    return fd;
  }
  return -1;
}

// The mode a new file gets: what open() would give 0666. The umask is read
// without changing it where the system tells it, so that no other thread
// ever creates a file under a changed one.
// The file is read with one read() (it is a page at most): a stream would
// set up the C++ locale for one line, on every file written.
mode_t NewFileMode() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char text[4096];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    constexpr std::string_view Field = "\nUmask:";
    const std::string_view status(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (const std::size_t at = status.find(Field); at != std::string_view::npos) {
      mode_t mask = 0;
      std::size_t digit = status.find_first_not_of(" \t", at + Field.size());
      bool found = false;
      for (; digit < status.size() && status[digit] >= '0' && status[digit] <= '7'; ++digit) {
        mask = mask * 8 + static_cast<mode_t>(status[digit] - '0');
        found = true;
      }
      if (found) return 0666 & ~mask;
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

// A file system that keeps no modes or owners (FAT, some network mounts)
// refuses to change them; the file is then as that file system has it.
bool KeepsNoModes(int error) {
  return error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
}

bool HasNoHardLinks(int error) {
  return error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS;
}

// Held while temporaries are created or a commit runs: runs onto one folder
// take turns, and a clean-up never meets a half-made temporary.
// The lock holds a descriptor of its own for the folder: the files close
// theirs when they are done, which may be before the lock goes, and a
// number closed meanwhile could name another file by then.
class FolderLock {
 public:
  explicit FolderLock(int fd) : m_fd(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0)) {
    if (m_fd < 0) return;
    int result;
    while ((result = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    // A file system without locks: the run goes on as before locks.
    if (result != 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~FolderLock() {
    if (m_fd < 0) return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int m_fd;
};

}  // namespace

void CReplacingFile::SetWaitsForReader(bool waits) {
  s_waitsForReader.store(waits);
}

void CReplacingFile::SetInPlaceNotice(void (*notice)(const std::string& targetName)) {
  s_inPlaceNotice.store(notice);
}

CReplacingFile::CReplacingFile(std::string targetName) : m_targetName(std::move(targetName)) {}

CReplacingFile::~CReplacingFile() {
  Discard();
}

void CReplacingFile::Fail(int osError) const {
  throw CFileException(osError, m_targetName, CFileException::What::output);
}

int CReplacingFile::Plan() {
  for (int attempt = 0; attempt < PlanAttempts; ++attempt) {
    const int error = PlanOnce();
    if (error != EAGAIN) return error;
  }
  return ELOOP;
}

int CReplacingFile::PlanOnce() {
  CloseFolder();
  m_method = Method::Replace;
  m_targetExisted = false;
  m_oldStatus = {};
  if (m_targetName.empty()) return ENOENT;

  const int inherited = InheritedDescriptor(m_targetName);
  if (inherited >= 0) {
    struct stat reached {};
    if (::fstat(inherited, &reached) != 0) return EBADF;  // not open: nothing to write into
    if (S_ISDIR(reached.st_mode)) return EISDIR;
    const int flags = ::fcntl(inherited, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return EBADF;
    m_method = Method::Direct;
    m_resolvedName = m_targetName;
    m_folder.clear();
    return 0;
  }

  if (int error = ResolveLinks(m_targetName, &m_resolvedName)) return error;
  m_folder = FolderOf(m_resolvedName);
  m_leaf = NameOf(m_resolvedName);
  if (m_leaf.empty()) return EISDIR;  // "name/" can only be a folder

  // From here on, the folder is this one, whatever its name comes to mean;
  // it is reached by the same rule for links as the name was.
  int hops = 0;
  int folderPath = -1;
  if (int error = OpenFolderByRule(m_folder, &hops, &folderPath)) return error;
  m_folderFd = ::openat(folderPath, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  m_folderLockable = m_folderFd >= 0;
  // A folder the user may search but not read still takes files.
  if (m_folderFd < 0) {
    m_folderFd = folderPath;
  } else {
    ::close(folderPath);
  }

  struct stat old {};
  if (::fstatat(m_folderFd, m_leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (S_ISLNK(old.st_mode)) return EAGAIN;  // a link came in since the look above
  if (S_ISDIR(old.st_mode)) return EISDIR;
  // The user's own rights decide, as an open for writing would.
  if (::faccessat(m_folderFd, m_leaf.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  if (!S_ISREG(old.st_mode)) {
    // A device, a FIFO or a terminal is written into.
    m_method = Method::Direct;
    return 0;
  }
  m_targetExisted = true;
  m_oldStatus = old;
  // Held, the old file's number is not given to another file meanwhile:
  // two targets with one number are one file.
  m_oldFileFd = ::openat(m_folderFd, m_leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (StickyFolderRefusesRename(m_folderFd, old)) m_method = Method::InPlace;
  return 0;
}

bool CReplacingFile::Open(CFileException* pError) {
  Discard();
  int error = Plan();
  if (error == 0) {
    CInterruptCleanup::Enter();
    m_entered = true;
    switch (m_method) {
      case Method::Replace:
        error = CreateTemporary();
        // The folder takes no new file, but the file itself may be written.
        if ((error == EACCES || error == EROFS || error == EPERM) && m_targetExisted) {
          m_method = Method::InPlace;
          error = OpenInPlace();
        }
        break;
      case Method::InPlace:
        error = OpenInPlace();
        break;
      case Method::Direct:
        error = OpenDirect();
        break;
    }
  }
  if (error != 0) {
    struct stat status {};
    const bool fifo = error == ENXIO && m_folderFd >= 0 &&
                      ::fstatat(m_folderFd, m_leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISFIFO(status.st_mode);
    CloseAll();
    if (pError) {
      *pError = CFileException(error, m_targetName, CFileException::What::output);
      if (fifo) {
        pError->m_lOsError = 0;
        pError->m_strReason = "no reader";
      }
    }
    return false;
  }
  m_open = true;
  return true;
}

int CReplacingFile::CreateTemporary() {
  FolderLock lock(m_folderLockable ? m_folderFd : -1);
  RemoveLeftovers();
  int error = EEXIST;
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    std::string leaf = HiddenLeaf(m_leaf);
    // The name is kept for a signal's clean-up before the file can exist.
    CInterruptBlock block;
    const int slot = CInterruptCleanup::Register(InFolder(m_folder, leaf));
    error = CFileFaults::CountCall(FileOp::Open);
    // Readable by its owner alone until Commit gives it its mode: the new
    // bytes of a private file are never open to others, not even in a
    // killed run's leftover.
    const int fd = error != 0 ? -1
                              : ::openat(m_folderFd, leaf.c_str(),
                                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Locked while it is written: another run's clean-up passes it over.
      ::flock(fd, LOCK_EX | LOCK_NB);
      m_file.Attach(fd, m_targetName);
      m_temporaryLeaf = std::move(leaf);
      m_cleanupSlot = slot;
      struct stat status {};
      if (::fstat(fd, &status) == 0) m_newInode = status.st_ino;
      return 0;
    }
    if (error == 0) error = errno;
    CInterruptCleanup::Unregister(slot);
    // A name already taken is passed over and never opened.
    if (error != EEXIST) return error;
  }
  return error;
}

// What a killed run left in the folder: our temporaries and second names of
// old files, the user's own, that no live run holds locked. Called under the
// folder's lock, under which every live run's temporary is already locked.
void CReplacingFile::RemoveLeftovers() {
  if (!m_folderLockable) return;
  const int listFd = ::openat(m_folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* folder = ::fdopendir(listFd);
  if (!folder) {
    ::close(listFd);
    return;
  }
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(folder)) {
    if (!IsHiddenLeaf(entry->d_name)) continue;
    struct stat named {};
    if (::fstatat(m_folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(named.st_mode) || named.st_uid != user) continue;
    const int fd = ::openat(m_folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(m_folderFd, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(folder);
}

// Bytes for an InPlace or Direct target wait outside any folder, so that the
// target is touched only once they are complete.
int CReplacingFile::OpenStaging() {
  int fd = ::memfd_create("pellorin-output", MFD_CLOEXEC);
  if (fd < 0) fd = ::open(P_tmpdir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  m_file.Attach(fd, m_targetName);
  return 0;
}

int CReplacingFile::OpenInPlace() {
  if (m_oldStatus.st_size < 0 || static_cast<std::uint64_t>(m_oldStatus.st_size) > MaxOldBytes) return EFBIG;
  if (int injected = CFileFaults::CountCall(FileOp::Open)) return injected;
  // Read as well as written: the old bytes must be kept to be put back.
  const int fd = ::openat(m_folderFd, m_leaf.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const int error = S_ISREG(status.st_mode) ? errno : EEXIST;  // changed under us
    ::close(fd);
    return error;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  m_target.Attach(fd, m_targetName);
  return OpenStaging();
}

int CReplacingFile::OpenDirect() {
  if (int injected = CFileFaults::CountCall(FileOp::Open)) return injected;
  int fd = -1;
  const int inherited = InheritedDescriptor(m_targetName);
  if (inherited >= 0) {
    fd = ::fcntl(inherited, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return errno;
    m_directFd = fd;
    return OpenStaging();
  }
  constexpr int Flags = O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
  do {
    fd = ::openat(m_folderFd, m_leaf.c_str(), Flags | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  // A FIFO without a reader: a shell's redirection waits for one, and so
  // does a program that may wait; a window's thread may not.
  if (fd < 0 && errno == ENXIO && s_waitsForReader.load()) {
    do {
      fd = ::openat(m_folderFd, m_leaf.c_str(), Flags);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) return errno;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || S_ISREG(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : S_ISREG(status.st_mode) ? EEXIST : errno;
    ::close(fd);
    return error;
  }
  // Written as a blocking descriptor: a slow reader slows the write.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  m_directFd = fd;
  return OpenStaging();
}

bool CReplacingFile::IsSameTarget(const CReplacingFile& other) const {
  if (m_method == Method::Direct || other.m_method == Method::Direct) return false;
  if (m_folderFd < 0 || other.m_folderFd < 0) return false;
  struct stat mine {};
  struct stat theirs {};
  if (m_oldFileFd >= 0 && other.m_oldFileFd >= 0 && ::fstat(m_oldFileFd, &mine) == 0 &&
      ::fstat(other.m_oldFileFd, &theirs) == 0 && mine.st_dev == theirs.st_dev &&
      mine.st_ino == theirs.st_ino) {
    return true;
  }
  if (::fstat(m_folderFd, &mine) != 0 || ::fstat(other.m_folderFd, &theirs) != 0) return false;
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino && m_leaf == other.m_leaf;
}

void CReplacingFile::Commit() {
  CReplacingFile* self = this;
  CommitAll(std::span<CReplacingFile* const>(&self, 1));
}

void CReplacingFile::CommitAll(std::span<CReplacingFile* const> files) {
  // Renames can be undone, an in-place rewrite can be undone from memory,
  // bytes handed to a device cannot: that is the order.
  std::vector<CReplacingFile*> order(files.begin(), files.end());
  std::stable_sort(order.begin(), order.end(), [](const CReplacingFile* a, const CReplacingFile* b) {
    return static_cast<int>(a->m_method) < static_cast<int>(b->m_method);
  });
  auto discardAll = [&] {
    for (CReplacingFile* file : order) file->Discard();
  };

  // The bytes of every new file that the system holds set out for the
  // device together, so that the syncs below wait for transfers already
  // under way instead of starting one after another. Only a start: the syncs
  // are still what makes each file durable, and what fails if it cannot be.
  for (CReplacingFile* file : order) {
    if (file->m_open && file->m_method == Method::Replace)
      ::sync_file_range(file->m_file.GetHandle(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  try {
    for (CReplacingFile* file : order) {
      if (!file->m_open) file->Fail(EBADF);
      file->PrepareNewFile();
    }
  } catch (const CFileException&) {
    discardAll();
    throw;
  }

  // From the first rename to the last folder sync, a Ctrl-C waits: the set
  // is then either all new or, after a failure, all old.
  CInterruptBlock block;
  // Another run's commit onto the same folders waits for this one's end, so
  // that a set is never mixed and what one run keeps or removes is never
  // another's. Folders are locked in one order, one descriptor each.
  std::vector<std::pair<std::pair<dev_t, ino_t>, int>> folders;
  for (CReplacingFile* file : order) {
    struct stat status {};
    if (file->m_method == Method::Direct || !file->m_folderLockable ||
        ::fstat(file->m_folderFd, &status) != 0)
      continue;
    folders.push_back({{status.st_dev, status.st_ino}, file->m_folderFd});
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                folders.end());
  std::vector<std::unique_ptr<FolderLock>> locks;
  for (const auto& folder : folders) locks.push_back(std::make_unique<FolderLock>(folder.second));

  const bool inASet = order.size() > 1;
  try {
    for (CReplacingFile* file : order) file->PutInPlace(inASet);
    std::vector<std::string> synced;
    for (CReplacingFile* file : order) {
      if (file->m_method != Method::Replace) continue;
      if (std::find(synced.begin(), synced.end(), file->m_folder) != synced.end()) continue;
      synced.push_back(file->m_folder);
      // The new name is only durable once the folder is.
      if (int injected = CFileFaults::CountCall(FileOp::Sync)) file->Fail(injected);
      // A folder we may not read cannot be synced; the rename stands.
      if (!file->m_folderLockable) continue;
      if (::fsync(file->m_folderFd) != 0 && errno != EINVAL && errno != EROFS) file->Fail(errno);
    }
  } catch (const CFileException&) {
    for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->RollBack();
    discardAll();
    throw;
  }
  for (CReplacingFile* file : order) {
    // The old file's second name; a failure to remove it loses nothing, and
    // a later run removes it.
    if (!file->m_backupLeaf.empty()) ::unlinkat(file->m_folderFd, file->m_backupLeaf.c_str(), 0);
    file->m_backupLeaf.clear();
    file->m_kept = Kept::None;
    file->m_temporaryLeaf.clear();
    file->m_placed = false;
    file->CloseAll();
  }
  locks.clear();
  if (void (*notice)(const std::string&) = s_inPlaceNotice.load()) {
    for (CReplacingFile* file : order)
      if (file->m_method == Method::InPlace) notice(file->m_targetName);
  }
}

// Everything that can fail before a target changes: the new file is synced
// with the old file's permissions; an in-place target's old bytes are read.
void CReplacingFile::PrepareNewFile() {
  switch (m_method) {
    case Method::Replace: {
      const int fd = m_file.GetHandle();
      if (m_targetExisted) {
        if (::geteuid() == 0) {
          if (::fchown(fd, m_oldStatus.st_uid, m_oldStatus.st_gid) != 0 && !KeepsNoModes(errno)) Fail(errno);
        } else {
          // Keeping the group works when the user belongs to it.
          [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), m_oldStatus.st_gid);
        }
      }
      // After the owner: changing the owner clears set-id bits.
      const mode_t mode = m_targetExisted ? m_oldStatus.st_mode & 07777 : NewFileMode();
      if (::fchmod(fd, mode) != 0 && !KeepsNoModes(errno)) Fail(errno);
      // Kept open, and so locked, until it has its name.
      m_file.Sync();
      break;
    }
    case Method::InPlace:
      m_file.Flush();
      ReadOldBytes();
      break;
    case Method::Direct:
      m_file.Flush();
      break;
  }
}

void CReplacingFile::ReadOldBytes() {
  m_target.Seek(0, CFile::begin);
  m_oldBytes = m_target.ReadToEnd(MaxOldBytes + 1);
  if (m_oldBytes.size() > MaxOldBytes) Fail(EFBIG);
}

// Called under the folder's lock: whatever file is at the name now is the
// one kept, not the one Open saw.
void CReplacingFile::KeepOldFile(bool inASet) {
  m_oldAtName = false;
  struct stat current {};
  if (::fstatat(m_folderFd, m_leaf.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return;  // nothing to keep: a roll back removes the new file
    Fail(errno);
  }
  if (S_ISDIR(current.st_mode)) Fail(EISDIR);
  m_oldAtName = true;
  // A second name: the old file stays where it is until the rename.
  int error = EEXIST;
  for (int attempt = 0; attempt < NameAttempts && error == EEXIST; ++attempt) {
    m_backupLeaf = HiddenLeaf(m_leaf);
    error = CFileFaults::CountCall(FileOp::Link);
    if (error == 0 && ::linkat(m_folderFd, m_leaf.c_str(), m_folderFd, m_backupLeaf.c_str(), 0) != 0)
      error = errno;
  }
  if (error == 0) {
    m_kept = Kept::Linked;
    return;
  }
  m_backupLeaf.clear();
  if (error == ENOENT) {
    m_oldAtName = false;  // gone meanwhile, in a folder that takes no lock
    return;
  }
  if (!HasNoHardLinks(error)) Fail(error);
  // Without hard links, one file alone needs nothing kept: one rename
  // replaces it, and the name never stands empty.
  if (!inASet) return;
  // The new file and the old one swap names in one step: the old file is
  // reachable at every instant.
  error = CFileFaults::CountCall(FileOp::Exchange);
  if (error == 0 &&
      ::renameat2(m_folderFd, m_temporaryLeaf.c_str(), m_folderFd, m_leaf.c_str(), RENAME_EXCHANGE) != 0)
    error = errno;
  if (error == 0) {
    m_kept = Kept::Exchanged;
    m_placed = true;
    m_backupLeaf = m_temporaryLeaf;
    return;
  }
  if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) Fail(error);
  // Neither (FAT through FUSE): a copy of the old bytes is made first.
  error = EEXIST;
  for (int attempt = 0; attempt < NameAttempts && error == EEXIST; ++attempt) {
    m_backupLeaf = HiddenLeaf(m_leaf);
    error = CopyOldFile(m_backupLeaf);
  }
  if (error != 0) {
    m_backupLeaf.clear();
    Fail(error);
  }
  m_kept = Kept::Copied;
}

int CReplacingFile::CopyOldFile(const std::string& copyName) {
  const int from = ::openat(m_folderFd, m_leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return errno;
  const int to =
      ::openat(m_folderFd, copyName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (to < 0) {
    const int error = errno;
    ::close(from);
    return error;
  }
  int error = 0;
  std::vector<unsigned char> chunk(CopyChunk);
  for (;;) {
    const ssize_t got = ::read(from, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    if ((error = WriteAll(to, chunk.data(), static_cast<std::size_t>(got)))) break;
  }
  struct stat status {};
  if (error == 0 && ::fstat(from, &status) == 0 && ::fchmod(to, status.st_mode & 07777) != 0 &&
      !KeepsNoModes(errno))
    error = errno;
  if (error == 0 && ::fsync(to) != 0 && errno != EINVAL) error = errno;
  ::close(from);
  if (::close(to) != 0 && error == 0) error = errno;
  if (error != 0) ::unlinkat(m_folderFd, copyName.c_str(), 0);
  return error;
}

void CReplacingFile::PutInPlace(bool inASet) {
  switch (m_method) {
    case Method::Replace: {
      KeepOldFile(inASet);
      if (m_kept != Kept::Exchanged) {
        int error = CFileFaults::CountCall(FileOp::Rename);
        if (error == 0 && ::renameat(m_folderFd, m_temporaryLeaf.c_str(), m_folderFd, m_leaf.c_str()) != 0)
          error = errno;
        if (error != 0) Fail(error);  // the roll back puts the old file back
      }
      m_placed = true;
      CInterruptCleanup::Unregister(m_cleanupSlot);
      m_cleanupSlot = -1;
      m_temporaryLeaf.clear();
      break;
    }
    case Method::InPlace: {
      // From the first byte on, the roll back puts the old bytes back. One
      // write of the whole file: the fewer calls, the smaller the time in
      // which a kill leaves it torn.
      m_placed = true;
      const std::string bytes = StagedBytes();
      m_target.Seek(0, CFile::begin);
      if (!bytes.empty()) m_target.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
      m_target.SetLength(bytes.size());
      m_target.Sync();
      break;
    }
    case Method::Direct: {
      m_placed = true;
      CopyStaged([this](const unsigned char* chunk, unsigned size) {
        if (int injected = CFileFaults::CountCall(FileOp::Write)) Fail(injected);
        if (int error = WriteAll(m_directFd, chunk, size)) Fail(error);
      });
      const int fd = m_directFd;
      m_directFd = -1;
      if (::close(fd) != 0 && errno != EINTR) Fail(errno);
      break;
    }
  }
}

void CReplacingFile::RollBack() noexcept {
  switch (m_method) {
    case Method::Replace:
      switch (m_kept) {
        case Kept::Linked:
        case Kept::Copied:
          if (m_placed) {
            ::renameat(m_folderFd, m_backupLeaf.c_str(), m_folderFd, m_leaf.c_str());
          } else {
            ::unlinkat(m_folderFd, m_backupLeaf.c_str(), 0);
          }
          break;
        case Kept::Exchanged:
          // Swapped back, the new file is under the second name and goes.
          if (::renameat2(m_folderFd, m_backupLeaf.c_str(), m_folderFd, m_leaf.c_str(), RENAME_EXCHANGE) ==
              0) {
            ::unlinkat(m_folderFd, m_backupLeaf.c_str(), 0);
          } else {
            ::renameat(m_folderFd, m_backupLeaf.c_str(), m_folderFd, m_leaf.c_str());
          }
          break;
        case Kept::None:
          // A file replaced without a second name stays replaced.
          if (m_placed && !m_oldAtName) {
            // There was no old file: the new one goes, unless another
            // program has put its own file there since.
            struct stat status {};
            if (::fstatat(m_folderFd, m_leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                status.st_ino == m_newInode) {
              ::unlinkat(m_folderFd, m_leaf.c_str(), 0);
            }
          }
          break;
      }
      m_backupLeaf.clear();
      m_kept = Kept::None;
      break;
    case Method::InPlace:
      if (m_placed) {
        try {
          m_target.Seek(0, CFile::begin);
          if (!m_oldBytes.empty())
            m_target.Write(m_oldBytes.data(), static_cast<unsigned>(m_oldBytes.size()));
          m_target.SetLength(m_oldBytes.size());
          m_target.Sync();
        } catch (const CFileException&) {
          // Nothing more can be done; the caller reports the first failure.
        }
      }
      break;
    case Method::Direct:
      break;  // what a device or FIFO took cannot be taken back
  }
  m_placed = false;
}

std::string CReplacingFile::StagedBytes() {
  // The writer may have gone back to fill in a header: the length is the
  // file's, not the last position.
  const std::uint64_t length = m_file.Seek(0, CFile::end);
  if (length > MaxOldBytes) Fail(EFBIG);
  m_file.Seek(0, CFile::begin);
  std::string bytes = m_file.ReadToEnd(static_cast<std::size_t>(length));
  if (bytes.size() != length) Fail(EIO);  // the staged bytes are shorter than written
  return bytes;
}

std::uint64_t CReplacingFile::CopyStaged(const std::function<void(const unsigned char*, unsigned)>& put) {
  const std::uint64_t length = m_file.Seek(0, CFile::end);
  m_file.Seek(0, CFile::begin);
  std::vector<unsigned char> chunk(CopyChunk);
  for (std::uint64_t done = 0; done < length;) {
    const unsigned got = m_file.Read(chunk.data(), CopyChunk);
    if (got == 0) Fail(EIO);  // the staged bytes are shorter than written
    put(chunk.data(), got);
    done += got;
  }
  return length;
}

void CReplacingFile::CloseFolder() noexcept {
  if (m_folderFd >= 0) ::close(m_folderFd);
  m_folderFd = -1;
  if (m_oldFileFd >= 0) ::close(m_oldFileFd);
  m_oldFileFd = -1;
  m_folderLockable = false;
}

void CReplacingFile::CloseAll() noexcept {
  try {
    m_file.Close();
  } catch (const CFileException&) {
    // The file goes away anyway.
  }
  try {
    m_target.Close();
  } catch (const CFileException&) {
  }
  if (m_directFd >= 0) ::close(m_directFd);
  m_directFd = -1;
  CInterruptCleanup::Unregister(m_cleanupSlot);
  m_cleanupSlot = -1;
  m_oldBytes.clear();
  m_oldBytes.shrink_to_fit();
  CloseFolder();
  m_open = false;
  if (m_entered) CInterruptCleanup::Leave();
  m_entered = false;
}

void CReplacingFile::Discard() {
  if (!m_temporaryLeaf.empty()) {
    try {
      m_file.Close();
    } catch (const CFileException&) {
    }
    // Nothing more can be done when it fails; the caller reports the
    // failure that led here, and a later run removes the leftover.
    if (CFileFaults::CountCall(FileOp::Remove) == 0) ::unlinkat(m_folderFd, m_temporaryLeaf.c_str(), 0);
    m_temporaryLeaf.clear();
  }
  CloseAll();
}
