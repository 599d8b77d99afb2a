#include "ReplacingFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "InterruptCleanup.h"

namespace {

// A target name near the 255-byte limit still leaves room for the
// temporary's dots and random letters.
constexpr std::size_t NameBytesKept = 200;
constexpr int RandomLetters = 12;
constexpr int NameAttempts = 100;
// What POSIX allows a chain of links before ELOOP.
constexpr int MaxLinkHops = 40;
// Kept in memory while a file is rewritten in place. A font, a picture or a
// BDF file is a few MB at most; a target beyond this is refused rather than
// rewritten without a way back.
constexpr std::size_t MaxOldBytes = std::size_t{256} << 20;
constexpr unsigned CopyChunk = 64 * 1024;

// The folder of `path` ("" for the working folder) and its last name ("" for
// "name/").
std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

std::string NameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Letters that no one can guess ahead: a planted file with the right name
// would have to be there before the name exists.
std::string RandomPart() {
  static constexpr char Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  unsigned char bytes[RandomLetters];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    std::random_device device;
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device());
  }
  std::string part;
  for (unsigned char byte : bytes) part += Alphabet[byte % (sizeof Alphabet - 1)];
  return part;
}

std::string HiddenNameBeside(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / ("." + name.substr(0, NameBytesKept) + "." + RandomPart()))
      .string();
}

// The end of a chain of symbolic links: the file an editor would change.
// A name that does not exist (or a dangling link's last name) is where the
// new file goes.
int ResolveLinks(const std::string& name, std::string* resolved) {
  std::string path = name;
  for (int hop = 0; hop <= MaxLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno != ENOENT) return errno;
      *resolved = path;
      return 0;
    }
    if (!S_ISLNK(status.st_mode)) {
      *resolved = path;
      return 0;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0) return errno;
    if (length == 0) return ENOENT;
    if (static_cast<std::size_t>(length) >= sizeof target) return ENAMETOOLONG;
    // A relative target is taken from the link's folder; an absolute one
    // replaces the whole path.
    path = (std::filesystem::path(FolderOf(path)) / std::string(target, static_cast<std::size_t>(length)))
               .string();
  }
  return ELOOP;
}

// In a folder with the sticky bit (/tmp), only the file's owner, the
// folder's owner or root may rename over a file: a writable file of another
// user there can only be written in place.
bool StickyFolderRefusesRename(const std::string& folder, const struct stat& target) {
  const uid_t user = ::geteuid();
  if (user == 0 || target.st_uid == user) return false;
  struct stat status {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0) return false;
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

}  // namespace

CReplacingFile::CReplacingFile(std::string targetName) : m_targetName(std::move(targetName)) {}

CReplacingFile::~CReplacingFile() {
  Discard();
}

void CReplacingFile::Fail(int osError) const {
  throw CFileException(osError, m_targetName, CFileException::What::output);
}

int CReplacingFile::Plan() {
  m_method = Method::Replace;
  m_targetExisted = false;
  m_oldStatus = {};
  if (m_targetName.empty()) return ENOENT;

  // What the name reaches, through every link: a device, a FIFO or a
  // terminal (also behind a link such as /dev/stdout) is written into.
  struct stat reached {};
  const int inherited = InheritedDescriptor(m_targetName);
  if (inherited >= 0) {
    if (::fstat(inherited, &reached) != 0) return EBADF;  // not open: nothing to write into
    if (S_ISDIR(reached.st_mode)) return EISDIR;
    const int flags = ::fcntl(inherited, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return EBADF;
    m_method = Method::Direct;
    m_resolvedName = m_targetName;
    m_folder.clear();
    return 0;
  }
  if (::stat(m_targetName.c_str(), &reached) == 0) {
    if (S_ISDIR(reached.st_mode)) return EISDIR;
    if (!S_ISREG(reached.st_mode)) {
      if (::faccessat(AT_FDCWD, m_targetName.c_str(), W_OK, AT_EACCESS) != 0) return errno;
      m_method = Method::Direct;
      m_resolvedName = m_targetName;
      m_folder.clear();
      return 0;
    }
  } else if (errno != ENOENT) {
    return errno;
  }

  if (int error = ResolveLinks(m_targetName, &m_resolvedName)) return error;
  m_folder = FolderOf(m_resolvedName);
  if (NameOf(m_resolvedName).empty()) return EISDIR;  // "name/" can only be a folder

  struct stat old {};
  if (::lstat(m_resolvedName.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) return EISDIR;
    if (!S_ISREG(old.st_mode)) return EEXIST;  // changed under us since the look above
    // The user's own rights decide, as an open for writing would.
    if (::faccessat(AT_FDCWD, m_resolvedName.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    m_targetExisted = true;
    m_oldStatus = old;
    if (StickyFolderRefusesRename(m_folder, old)) m_method = Method::InPlace;
  } else if (errno != ENOENT) {
    return errno;
  }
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
    CloseAll();
    if (pError) *pError = CFileException(error, m_targetName, CFileException::What::output);
    return false;
  }
  m_open = true;
  return true;
}

int CReplacingFile::CreateTemporary() {
  const std::string name = NameOf(m_resolvedName);
  int error = EEXIST;
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    std::string candidate = HiddenNameBeside(m_folder, name);
    // The name is kept for a signal's clean-up before the file can exist.
    CInterruptBlock block;
    const int slot = CInterruptCleanup::Register(candidate);
    CFileException failure;
    if (m_file.Open(candidate, CFile::modeCreateNew | CFile::modeReadWrite | CFile::shareExclusive,
                    &failure)) {
      m_temporaryName = std::move(candidate);
      m_cleanupSlot = slot;
      m_file.SetFilePath(m_targetName);
      struct stat status {};
      if (::fstat(m_file.GetHandle(), &status) == 0) m_newInode = status.st_ino;
      return 0;
    }
    CInterruptCleanup::Unregister(slot);
    // A name already taken, perhaps by a killed run's leftover, is passed
    // over and never opened.
    error = failure.m_lOsError;
    if (error != EEXIST) return error;
  }
  return error;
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
  // Read as well as written: the old bytes must be kept to be put back.
  CFileException failure;
  if (!m_target.Open(m_resolvedName, CFile::modeReadWrite | CFile::shareExclusive, &failure))
    return failure.m_lOsError;
  m_target.SetFilePath(m_targetName);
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
  do {
    // Blocking, as a shell's redirection: a FIFO waits for its reader.
    fd = ::open(m_targetName.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || S_ISREG(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : S_ISREG(status.st_mode) ? EEXIST : errno;
    ::close(fd);
    return error;
  }
  m_directFd = fd;
  return OpenStaging();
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
  try {
    for (CReplacingFile* file : order) file->PutInPlace();
    std::vector<std::string> synced;
    for (CReplacingFile* file : order) {
      if (file->m_method != Method::Replace) continue;
      if (std::find(synced.begin(), synced.end(), file->m_folder) != synced.end()) continue;
      synced.push_back(file->m_folder);
      // The new name is only durable once the folder is.
      if (int injected = CFileFaults::CountCall(FileOp::Sync)) file->Fail(injected);
      const std::string folder = file->m_folder.empty() ? "." : file->m_folder;
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      // A folder we may not read cannot be synced; the rename stands.
      if (fd < 0) continue;
      const int synced_ = ::fsync(fd);
      const int error = errno;
      ::close(fd);
      if (synced_ != 0 && error != EINVAL && error != EROFS) file->Fail(error);
    }
  } catch (const CFileException&) {
    for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->RollBack();
    discardAll();
    throw;
  }
  for (CReplacingFile* file : order) {
    // The old file's second name; a failure to remove it loses nothing.
    if (!file->m_backupName.empty()) ::unlink(file->m_backupName.c_str());
    file->m_backupName.clear();
    file->m_temporaryName.clear();
    file->m_placed = false;
    file->CloseAll();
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
          if (::fchown(fd, m_oldStatus.st_uid, m_oldStatus.st_gid) != 0) Fail(errno);
        } else {
          // Keeping the group works when the user belongs to it.
          [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), m_oldStatus.st_gid);
        }
        // After the owner: changing the owner clears set-id bits.
        if (::fchmod(fd, m_oldStatus.st_mode & 07777) != 0) Fail(errno);
      }
      m_file.Sync();
      m_file.Close();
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

void CReplacingFile::PutInPlace() {
  switch (m_method) {
    case Method::Replace: {
      if (m_targetExisted) {
        // The old file stays reachable under a second name until the whole
        // set is in place.
        int error = EEXIST;
        for (int attempt = 0; attempt < NameAttempts && error == EEXIST; ++attempt) {
          m_backupName = HiddenNameBeside(m_folder, NameOf(m_resolvedName));
          error = CFileFaults::CountCall(FileOp::Link);
          if (error == 0 && ::link(m_resolvedName.c_str(), m_backupName.c_str()) != 0) error = errno;
        }
        if (error != 0) {
          m_backupName.clear();
          if (error != EPERM && error != EMLINK && error != EOPNOTSUPP && error != ENOSYS) Fail(error);
          // A file system without hard links (or a file with too many): the
          // old file moves aside instead.
          m_backupName = HiddenNameBeside(m_folder, NameOf(m_resolvedName));
          error = CFileFaults::CountCall(FileOp::Rename);
          if (error == 0 && ::rename(m_resolvedName.c_str(), m_backupName.c_str()) != 0) error = errno;
          if (error != 0) {
            m_backupName.clear();
            Fail(error);
          }
          m_movedAside = true;
        }
      }
      int error = CFileFaults::CountCall(FileOp::Rename);
      if (error == 0 && ::rename(m_temporaryName.c_str(), m_resolvedName.c_str()) != 0) error = errno;
      if (error != 0) Fail(error);  // the roll back puts the old file back
      m_placed = true;
      CInterruptCleanup::Unregister(m_cleanupSlot);
      m_cleanupSlot = -1;
      m_temporaryName.clear();
      break;
    }
    case Method::InPlace:
      // From the first byte on, the roll back puts the old bytes back.
      m_placed = true;
      m_target.Seek(0, CFile::begin);
      m_target.SetLength(
          CopyStaged([this](const unsigned char* chunk, unsigned size) { m_target.Write(chunk, size); }));
      m_target.Sync();
      break;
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
      if (!m_backupName.empty()) {
        if (m_placed || m_movedAside) {
          ::rename(m_backupName.c_str(), m_resolvedName.c_str());
        } else {
          ::unlink(m_backupName.c_str());
        }
      } else if (m_placed) {
        // There was no old file: the new one goes, unless another program
        // has put its own file there since.
        struct stat status {};
        if (::lstat(m_resolvedName.c_str(), &status) == 0 && status.st_ino == m_newInode) {
          ::unlink(m_resolvedName.c_str());
        }
      }
      m_backupName.clear();
      m_movedAside = false;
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

std::uint64_t CReplacingFile::CopyStaged(const std::function<void(const unsigned char*, unsigned)>& put) {
  // The writer may have gone back to fill in a header: the length is the
  // file's, not the last position.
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
  m_open = false;
  if (m_entered) CInterruptCleanup::Leave();
  m_entered = false;
}

void CReplacingFile::Discard() {
  if (!m_temporaryName.empty()) {
    try {
      m_file.Close();
    } catch (const CFileException&) {
    }
    try {
      CFile::Remove(m_temporaryName);
    } catch (const CFileException&) {
      // Nothing more can be done; the caller reports the failure that led here.
    }
    m_temporaryName.clear();
  }
  CloseAll();
}
