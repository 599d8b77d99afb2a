#include "File.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace {

// Small writes gather up to this much before they go to the system; a
// larger one goes straight there.
constexpr std::size_t WriteBufferSize = 64 * 1024;
constexpr std::size_t ReadChunkSize = 64 * 1024;

}  // namespace

void CFileFaults::FailNth(FileOp op, unsigned n, int osError) {
  s_plan.armed = true;
  s_plan.op = op;
  s_plan.nth = n;
  s_plan.osError = osError;
}

void CFileFaults::ActOnNth(FileOp op, unsigned n, void (*action)()) {
  FailNth(op, n, 0);
  s_plan.action = action;
}

void CFileFaults::FailEvery(FileOp op, int osError) {
  s_plan.unsupported[static_cast<unsigned>(op)] = osError;
}

void CFileFaults::Reset() {
  s_plan = CFileFaultPlan{};
}

unsigned CFileFaults::CallCount(FileOp op) {
  return s_plan.calls[static_cast<unsigned>(op)];
}

bool IsSameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  if (first.empty() || second.empty()) return false;
  if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
  return S_ISREG(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsStandardOutput(const std::string& name) {
  struct stat out {};
  if (::fstat(STDOUT_FILENO, &out) != 0) return false;
  struct stat named {};
  if (::stat(name.c_str(), &named) != 0) return false;
  if (named.st_dev != out.st_dev || named.st_ino != out.st_ino) return false;
  // A regular file of that name is replaced by a new one: standard output
  // keeps the old file, and what goes there never mixes with the output.
  // Through /dev/stdout or /dev/fd/N the bytes go into the descriptor itself.
  if (!S_ISREG(named.st_mode)) return true;
  return name == "/dev/stdout" || name.rfind("/dev/fd/", 0) == 0 || name.rfind("/proc/self/fd/", 0) == 0;
}

int WriteAll(int fd, const void* bytes, std::size_t size, std::int64_t offset) {
  const auto* in = static_cast<const unsigned char*>(bytes);
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = offset == AtDescriptorPosition
                            ? ::write(fd, in + done, size - done)
                            : ::pwrite(fd, in + done, size - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

int WriteAll(int fd, std::span<const std::span<const std::uint8_t>> pieces, std::int64_t offset) {
  // The system takes at most IOV_MAX pieces a call, and may take fewer
  // bytes than asked: the call goes on from the first byte not taken.
  constexpr std::size_t PiecesPerCall = 1024;
  iovec vectors[PiecesPerCall];
  std::size_t next = 0;     // the first piece not yet in `vectors`
  std::size_t skipped = 0;  // bytes of that piece already written
  std::int64_t written = 0;
  while (next < pieces.size()) {
    std::size_t count = 0;
    for (std::size_t piece = next; piece < pieces.size() && count < PiecesPerCall; ++piece) {
      const std::size_t from = piece == next ? skipped : 0;
      if (pieces[piece].size() == from) continue;
      vectors[count++] = {const_cast<std::uint8_t*>(pieces[piece].data()) + from,
                          pieces[piece].size() - from};
    }
    if (count == 0) break;
    const ssize_t put = offset == AtDescriptorPosition ? ::writev(fd, vectors, static_cast<int>(count))
                                                       : ::pwritev(fd, vectors, static_cast<int>(count),
                                                                   static_cast<off_t>(offset + written));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += put;
    for (auto taken = static_cast<std::size_t>(put); next < pieces.size();) {
      const std::size_t left = pieces[next].size() - skipped;
      if (taken < left) {
        skipped += taken;
        break;
      }
      taken -= left;
      ++next;
      skipped = 0;
    }
  }
  return 0;
}

CFile::CFile() = default;

CFile::~CFile() {
  try {
    Close();
  } catch (const CFileException&) {
    // A destructor cannot report; callers that care call Close themselves.
  }
}

bool CFile::Open(const std::string& fileName, unsigned openFlags, CFileException* pError) {
  const bool writes = (openFlags & 0x3) != modeRead || (openFlags & (modeCreate | modeCreateNew)) != 0;
  const CFileException::What what = writes ? CFileException::What::output : CFileException::What::input;
  auto refuse = [&](int error) {
    if (pError) *pError = CFileException(error, fileName, what);
    errno = error;
    return false;
  };
  if (IsOpen()) {
    try {
      Close();
    } catch (const CFileException&) {
    }
  }
  if (int injected = CFileFaults::CountCall(FileOp::Open)) return refuse(injected);

  int flags = O_CLOEXEC;
  switch (openFlags & 0x3) {
    case modeWrite:
      flags |= O_WRONLY;
      break;
    case modeReadWrite:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
      break;
  }
  if (openFlags & modeCreateNew) {
    flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
  } else if (openFlags & modeCreate) {
    flags |= O_CREAT | O_TRUNC;
  } else {
    // A FIFO given as a file name must not block the program in open().
    flags |= O_NONBLOCK;
  }
  int fd = ::open(fileName.c_str(), flags, 0666);
  if (fd < 0) return refuse(errno);

  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    return refuse(error);
  }
  if (flags & O_NONBLOCK) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // A FIFO read before its writer came would end at once, empty: it is read
  // once the writer has written or gone, as cat reads one. Until a writer
  // came, the system reports no hang-up.
  if (S_ISFIFO(status.st_mode) && (flags & O_ACCMODE) == O_RDONLY) {
    pollfd ready{fd, POLLIN, 0};
    while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
  }

  Attach(fd, fileName);
  m_what = what;
  return true;
}

void CFile::Attach(int fd, const std::string& fileName) {
  if (IsOpen()) {
    try {
      Close();
    } catch (const CFileException&) {
    }
  }
  m_fd = fd;
  m_strFileName = fileName;
  const int access = ::fcntl(fd, F_GETFL);
  m_what = access >= 0 && (access & O_ACCMODE) == O_RDONLY ? CFileException::What::input
                                                           : CFileException::What::output;
  m_position = 0;
  m_pending.clear();
  m_pendingStart = 0;
}

void CFile::Fail(int osError) const {
  throw CFileException(osError, m_strFileName, m_what);
}

void CFile::Check(FileOp op) const {
  if (int injected = CFileFaults::CountCall(op)) Fail(injected);
}

unsigned CFile::Read(void* buffer, unsigned count) {
  Check(FileOp::Read);
  if (!IsOpen()) Fail(EBADF);
  FlushPendingCounted();
  auto* out = static_cast<unsigned char*>(buffer);
  unsigned done = 0;
  while (done < count) {
    ssize_t got = ::pread(m_fd, out + done, count - done, static_cast<off_t>(m_position));
    // A pipe, a FIFO or a terminal has no position: it is read in order.
    if (got < 0 && errno == ESPIPE) got = ::read(m_fd, out + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (got == 0) break;
    done += static_cast<unsigned>(got);
    m_position += static_cast<std::uint64_t>(got);
  }
  return done;
}

std::string CFile::ReadToEnd(std::size_t maxBytes) {
  return ReadAll<std::string>(maxBytes);
}

std::vector<std::uint8_t> CFile::ReadBytesToEnd(std::size_t maxBytes) {
  return ReadAll<std::vector<std::uint8_t>>(maxBytes);
}

template <typename Bytes>
Bytes CFile::ReadAll(std::size_t maxBytes) {
  Bytes bytes;
  // A regular file says how long it is: its bytes and the one byte more
  // that finds their end get their room at once, not in doublings that
  // copy what was read so far and leave the string near twice the file.
  // Only a hint: a file that grew meanwhile is read on in chunks.
  std::size_t expected = 0;
  struct stat status {};
  if (IsOpen() && ::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uint64_t>(status.st_size) >= m_position) {
    const std::uint64_t rest = static_cast<std::uint64_t>(status.st_size) - m_position;
    expected = static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, rest + 1));
    bytes.reserve(expected);
  }
  for (;;) {
    std::size_t wanted = std::min(ReadChunkSize, maxBytes - bytes.size());
    if (bytes.size() < expected) wanted = std::min(wanted, expected - bytes.size());
    if (wanted == 0) break;
    const std::size_t kept = bytes.size();
    bytes.resize(kept + wanted);
    const unsigned got = Read(bytes.data() + kept, static_cast<unsigned>(wanted));
    bytes.resize(kept + got);
    if (got == 0) break;
  }
  return bytes;
}

void CFile::Write(const void* buffer, unsigned count) {
  Check(FileOp::Write);
  if (!IsOpen()) Fail(EBADF);
  if (count == 0) return;
  if (!m_pending.empty() &&
      (m_pendingStart + m_pending.size() != m_position || m_pending.size() + count > WriteBufferSize)) {
    FlushPendingCounted();
  }
  const auto* in = static_cast<const unsigned char*>(buffer);
  if (count >= WriteBufferSize) {
    if (int error = WriteAll(m_fd, in, count, static_cast<std::int64_t>(m_position))) Fail(error);
    m_position += count;
    return;
  }
  if (m_pending.empty()) m_pendingStart = m_position;
  m_pending.insert(m_pending.end(), in, in + count);
  m_position += count;
}

void CFile::Write(std::span<const std::span<const std::uint8_t>> pieces) {
  Check(FileOp::Write);
  if (!IsOpen()) Fail(EBADF);
  std::size_t count = 0;
  for (std::span<const std::uint8_t> piece : pieces) count += piece.size();
  if (count == 0) return;
  // Small writes gather in the buffer as single Writes do.
  if (count < WriteBufferSize) {
    if (!m_pending.empty() &&
        (m_pendingStart + m_pending.size() != m_position || m_pending.size() + count > WriteBufferSize)) {
      FlushPendingCounted();
    }
    if (m_pending.empty()) m_pendingStart = m_position;
    for (std::span<const std::uint8_t> piece : pieces)
      m_pending.insert(m_pending.end(), piece.begin(), piece.end());
    m_position += count;
    return;
  }
  FlushPendingCounted();
  if (int error = WriteAll(m_fd, pieces, static_cast<std::int64_t>(m_position))) Fail(error);
  m_position += count;
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from) {
  Check(FileOp::Seek);
  if (!IsOpen()) Fail(EBADF);
  std::int64_t base = 0;
  if (from == current) {
    base = static_cast<std::int64_t>(m_position);
  } else if (from == end) {
    FlushPendingCounted();
    struct stat status {};
    if (::fstat(m_fd, &status) != 0) Fail(errno);
    base = status.st_size;
  }
  if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0) {
    Fail(EINVAL);
  }
  m_position = static_cast<std::uint64_t>(base + offset);
  return m_position;
}

// A flush that the caller did not ask for by name (before a sync, a close, a
// read or a seek to the end) is where buffered bytes really meet the disk:
// the fault seam fails it as a flush. A failed flush drops its bytes, as
// FlushPending does.
void CFile::FlushPendingCounted() {
  if (m_pending.empty()) return;
  if (int injected = CFileFaults::CountCall(FileOp::Flush)) {
    m_pending.clear();
    Fail(injected);
  }
  FlushPending();
}

void CFile::FlushPending() {
  if (m_pending.empty()) return;
  // Whatever happens, these bytes are handed over once: a failed flush must
  // not be retried by Close or the destructor.
  std::vector<unsigned char> pending;
  pending.swap(m_pending);
  const int error = WriteAll(m_fd, pending.data(), pending.size(), static_cast<std::int64_t>(m_pendingStart));
  // The room stays for the next writes.
  pending.clear();
  m_pending.swap(pending);
  if (error != 0) Fail(error);
}

void CFile::Flush() {
  Check(FileOp::Flush);
  if (!IsOpen()) Fail(EBADF);
  FlushPending();
}

std::uint64_t CFile::GetPosition() {
  Check(FileOp::GetPosition);
  if (!IsOpen()) Fail(EBADF);
  return m_position;
}

void CFile::Sync() {
  Check(FileOp::Sync);
  if (!IsOpen()) Fail(EBADF);
  FlushPendingCounted();
  if (::fsync(m_fd) != 0) Fail(errno);
}

void CFile::Close() {
  if (!IsOpen()) return;
  int error = 0;
  try {
    FlushPendingCounted();
  } catch (const CFileException& e) {
    error = e.m_lOsError;
  }
  if (::close(m_fd) != 0 && error == 0) error = errno;
  m_fd = -1;
  m_pending.clear();
  m_pending.shrink_to_fit();
  if (error != 0) Fail(error);
}

void CFile::SetLength(std::uint64_t length) {
  Check(FileOp::Write);
  if (!IsOpen()) Fail(EBADF);
  FlushPendingCounted();
  if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) Fail(EFBIG);
  while (::ftruncate(m_fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) Fail(errno);
  }
}

void CFile::Rename(const std::string& oldName, const std::string& newName) {
  constexpr auto output = CFileException::What::output;
  if (int injected = CFileFaults::CountCall(FileOp::Rename)) throw CFileException(injected, oldName, output);
  if (::rename(oldName.c_str(), newName.c_str()) != 0) throw CFileException(errno, oldName, output);
}

void CFile::Remove(const std::string& fileName) {
  constexpr auto output = CFileException::What::output;
  if (int injected = CFileFaults::CountCall(FileOp::Remove)) throw CFileException(injected, fileName, output);
  if (::unlink(fileName.c_str()) != 0) throw CFileException(errno, fileName, output);
}
