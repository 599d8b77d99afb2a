// CFile: a file with user-space buffering on POSIX descriptors.
//
// The buffer exists for callers that read a few bytes at a time and seek back,
// as the first BDF reader did for every line (the tests keep it): with it, such
// a line costs a copy and a pointer move, not two system calls. A read of the
// buffer's size or more goes straight to the system. Every result (bytes read,
// positions, the file's final content) is exactly what an unbuffered file would
// give; Flush hands pending bytes to the system.
//
// Open reports failure by its result, with the details in the
// CFileException the caller passes, as MFC's CFile::Open does. Every failure
// after Open throws CFileException with the system's reason and the file's
// name: an input's when the file was opened for reading only, an output's
// when for writing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FileException.h"

// The operations the fault seam can make fail.
enum class FileOp { Open, Read, Write, Seek, Flush, GetPosition, Sync, Rename, Remove, Link, Count_ };

// Test seam: counts every CFile operation of the process and can make the n-th
// call (1-based) of one operation fail with a chosen errno. A failing Open
// returns false; every other operation throws CFileException. Instead of
// failing, the n-th call can run an action first (a test that must interrupt
// the program at an exact point of a write).
// What the seam has counted and what it is to make fail.
struct CFileFaultPlan {
  unsigned calls[static_cast<unsigned>(FileOp::Count_)] = {};
  bool armed = false;
  FileOp op = FileOp::Read;
  unsigned nth = 0;
  int osError = 0;
  void (*action)() = nullptr;
};

class CFileFaults {
 public:
  static void FailNth(FileOp op, unsigned n, int osError);
  // Runs `action` when the n-th call of `op` begins; the call then goes on.
  static void ActOnNth(FileOp op, unsigned n, void (*action)());
  static void Reset();  // forgets the armed fault and zeroes the counters
  static unsigned CallCount(FileOp op);

 private:
  friend class CFile;
  friend class CReplacingFile;
  // Seen by CFile's inline paths, so that counting a call costs an increment.
  static inline CFileFaultPlan s_plan;
  // Counts the call and answers the errno it must fail with, or 0.
  static int CountCall(FileOp op) {
    unsigned calls = ++s_plan.calls[static_cast<unsigned>(op)];
    if (!s_plan.armed || s_plan.op != op || calls != s_plan.nth) return 0;
    if (s_plan.action) {
      s_plan.action();
      return 0;
    }
    return s_plan.osError;
  }
};

// Whether two names reach the same regular file (the same device and inode,
// through any links). Devices, FIFOs and names that do not exist are never
// the same file: writing one never destroys what the other would read.
bool IsSameFile(const std::string& first, const std::string& second);

class CFile {
 public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    modeCreate = 0x1000,     // create, or empty an existing file
    modeCreateNew = 0x2000,  // create a file that must not exist yet; never follows a link
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile();
  ~CFile();  // closes the file; an error while closing is dropped here
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // False when the file cannot be opened; `pError`, when given, receives the
  // failure (errno, the file, an input's or an output's by `openFlags`). A
  // folder is never opened.
  bool Open(const std::string& fileName, unsigned openFlags, CFileException* pError = nullptr);
  // Takes over an open descriptor (closing the file held before); `fileName`
  // is the name its failures carry, an output's unless it is open for
  // reading only.
  void Attach(int fd, const std::string& fileName);

  // Bytes read, fewer than `count` only at the end of the file, 0 there.
  unsigned Read(void* buffer, unsigned count) {
    // Small reads, such as 255 bytes per line, come from here: a copy out of the
    // buffer, with no call into the rest of the class.
    if (!CFileFaults::s_plan.armed && !m_dirty && m_bufferLength != 0 && m_position >= m_bufferStart &&
        m_position + count <= m_bufferStart + m_bufferLength) {
      ++CFileFaults::s_plan.calls[static_cast<unsigned>(FileOp::Read)];
      std::memcpy(buffer, m_buffer.data() + (m_position - m_bufferStart), count);
      m_position += count;
      return count;
    }
    return ReadThroughBuffer(buffer, count);
  }
  void Write(const void* buffer, unsigned count);
  // Returns the new position. A position before the start throws (EINVAL).
  std::uint64_t Seek(std::int64_t offset, SeekPosition from) {
    // A seek back after such a read only moves the position.
    if (!CFileFaults::s_plan.armed && from == current && m_fd >= 0 && offset <= 0 &&
        static_cast<std::uint64_t>(-offset) <= m_position) {
      ++CFileFaults::s_plan.calls[static_cast<unsigned>(FileOp::Seek)];
      m_position -= static_cast<std::uint64_t>(-offset);
      return m_position;
    }
    return SeekAnywhere(offset, from);
  }
  void Flush();
  std::uint64_t GetPosition();
  // Flushes, then makes the content durable (fsync).
  void Sync();
  // Flushes and closes; throws when the pending bytes cannot be written.
  void Close();
  // Flushes, then cuts or extends the file to `length` bytes. Counted and
  // failed by the fault seam as a write.
  void SetLength(std::uint64_t length);

  bool IsOpen() const { return m_fd >= 0; }
  int GetHandle() const { return m_fd; }
  const std::string& GetFilePath() const { return m_strFileName; }
  // The name that failures carry from now on: a file written under a
  // temporary name reports the name the user knows.
  void SetFilePath(const std::string& fileName) { m_strFileName = fileName; }

  static void Rename(const std::string& oldName, const std::string& newName);
  static void Remove(const std::string& fileName);

 private:
  unsigned ReadThroughBuffer(void* buffer, unsigned count);
  std::uint64_t SeekAnywhere(std::int64_t offset, SeekPosition from);
  void FlushPending();
  void FlushPendingCounted();
  void Fail(int osError) const;
  void Check(FileOp op) const;

  int m_fd = -1;
  std::string m_strFileName;
  CFileException::What m_what = CFileException::What::input;  // what its failures keep from being done
  std::uint64_t m_position = 0;                               // the logical position the caller sees
  // The buffer holds either bytes read from [m_bufferStart, +m_bufferLength)
  // or, when m_dirty, bytes to be written there.
  std::vector<unsigned char> m_buffer;
  std::uint64_t m_bufferStart = 0;
  std::size_t m_bufferLength = 0;
  bool m_dirty = false;
  // Where a read last found the end of the file. A reader that asks for 255
  // bytes per line would otherwise ask the system again for every line of a
  // file's last 255 bytes; any write forgets it.
  static constexpr std::uint64_t NoEndSeen = ~std::uint64_t{0};
  std::uint64_t m_endSeen = NoEndSeen;
};
