#include "File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Large enough that a line reader's 255-byte look-ahead and seek back stay
// inside it for hundreds of lines; small enough to be nothing in memory. The
// BDF reader's chunks are this size, so that they bypass the buffer.
constexpr std::size_t BufferSize = 64 * 1024;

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
  m_buffer.resize(BufferSize);
  m_bufferStart = 0;
  m_bufferLength = 0;
  m_dirty = false;
  m_endSeen = NoEndSeen;
}

void CFile::Fail(int osError) const {
  throw CFileException(osError, m_strFileName, m_what);
}

void CFile::Check(FileOp op) const {
  if (int injected = CFileFaults::CountCall(op)) Fail(injected);
}

unsigned CFile::ReadThroughBuffer(void* buffer, unsigned count) {
  Check(FileOp::Read);
  if (!IsOpen()) Fail(EBADF);
  if (m_dirty) FlushPendingCounted();
  auto* out = static_cast<unsigned char*>(buffer);
  // A small read that runs past the end of a full buffer refills it from the
  // read's own start, so that a reader's seek back lands inside the new
  // buffer instead of costing a second refill.
  std::uint64_t bufferEnd = m_bufferStart + m_bufferLength;
  if (count < BufferSize && m_bufferLength == BufferSize && m_position >= m_bufferStart &&
      m_position < bufferEnd && m_position + count > bufferEnd) {
    m_bufferLength = 0;
  }
  unsigned done = 0;
  while (done < count) {
    if (m_position >= m_bufferStart && m_position < m_bufferStart + m_bufferLength) {
      std::size_t offset = m_position - m_bufferStart;
      std::size_t n = std::min<std::size_t>(count - done, m_bufferLength - offset);
      std::memcpy(out + done, m_buffer.data() + offset, n);
      done += n;
      m_position += n;
      continue;
    }
    if (m_position >= m_endSeen) break;
    std::size_t wanted = count - done;
    bool direct = wanted >= BufferSize;
    unsigned char* target = direct ? out + done : m_buffer.data();
    ssize_t got = ::pread(m_fd, target, direct ? wanted : BufferSize, static_cast<off_t>(m_position));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (got == 0) {
      m_endSeen = m_position;
      break;
    }
    if (direct) {
      done += got;
      m_position += got;
      if (static_cast<std::size_t>(got) < wanted) m_endSeen = m_position;
    } else {
      m_bufferStart = m_position;
      m_bufferLength = static_cast<std::size_t>(got);
      if (m_bufferLength < BufferSize) m_endSeen = m_position + m_bufferLength;
    }
  }
  return done;
}

void CFile::Write(const void* buffer, unsigned count) {
  Check(FileOp::Write);
  if (!IsOpen()) Fail(EBADF);
  if (count == 0) return;
  m_endSeen = NoEndSeen;
  if (!m_dirty) {
    m_bufferLength = 0;  // bytes cached for reading may be overwritten now
  } else if (m_bufferStart + m_bufferLength != m_position || m_bufferLength + count > BufferSize) {
    FlushPendingCounted();
  }
  const auto* in = static_cast<const unsigned char*>(buffer);
  if (count >= BufferSize) {
    std::size_t done = 0;
    while (done < count) {
      ssize_t put = ::pwrite(m_fd, in + done, count - done, static_cast<off_t>(m_position + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        Fail(errno);
      }
      done += static_cast<std::size_t>(put);
    }
    m_position += count;
    return;
  }
  if (!m_dirty) {
    m_bufferStart = m_position;
    m_bufferLength = 0;
    m_dirty = true;
  }
  std::memcpy(m_buffer.data() + m_bufferLength, in, count);
  m_bufferLength += count;
  m_position += count;
}

std::uint64_t CFile::SeekAnywhere(std::int64_t offset, SeekPosition from) {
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
  if (!m_dirty) return;
  if (int injected = CFileFaults::CountCall(FileOp::Flush)) {
    m_dirty = false;
    m_bufferLength = 0;
    Fail(injected);
  }
  FlushPending();
}

void CFile::FlushPending() {
  if (!m_dirty) return;
  // Whatever happens, these bytes are handed over once: a failed flush must
  // not be retried by Close or the destructor.
  m_dirty = false;
  std::size_t length = m_bufferLength;
  m_bufferLength = 0;
  std::size_t done = 0;
  while (done < length) {
    ssize_t put =
        ::pwrite(m_fd, m_buffer.data() + done, length - done, static_cast<off_t>(m_bufferStart + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    done += static_cast<std::size_t>(put);
  }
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
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  m_bufferLength = 0;
  if (error != 0) Fail(error);
}

void CFile::SetLength(std::uint64_t length) {
  Check(FileOp::Write);
  if (!IsOpen()) Fail(EBADF);
  FlushPendingCounted();
  m_bufferLength = 0;
  m_endSeen = NoEndSeen;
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
