// CFile: a file on a POSIX descriptor. Reads go straight to the system, at
// the file's own position (pread): every reader of the program takes its
// bytes in large chunks. Writes wait in a buffer until a flush, a sync, a
// close, or a read or a seek from the end needs them on the file, so that a
// failed write shows where a caller looks for it. Every result (bytes read,
// positions, the file's final content) is exactly what an unbuffered file
// would give; Flush hands pending bytes to the system.
//
// Open reports failure by its result, with the details in the
// CFileException the caller passes, as MFC's CFile::Open does. Every failure
// after Open throws CFileException with the system's reason and the file's
// name: an input's when the file was opened for reading only, an output's
// when for writing.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "FileException.h"

// The operations the fault seam can make fail.
// Exchange is the swap of a new file with the old one under its name
// (renameat2 with RENAME_EXCHANGE).
enum class FileOp {
  Open,
  Read,
  Write,
  Seek,
  Flush,
  GetPosition,
  Sync,
  Rename,
  Remove,
  Link,
  Exchange,
  Count_
};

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
  // An operation the file system does not have: every call fails with this
  // errno (0: none does).
  int unsupported[static_cast<unsigned>(FileOp::Count_)] = {};
};

class CFileFaults {
 public:
  static void FailNth(FileOp op, unsigned n, int osError);
  // Runs `action` when the n-th call of `op` begins; the call then goes on.
  static void ActOnNth(FileOp op, unsigned n, void (*action)());
  // Every call of `op` fails with `osError`, as on a file system without it;
  // beside one armed fault.
  static void FailEvery(FileOp op, int osError);
  static void Reset();  // forgets the armed fault and zeroes the counters
  static unsigned CallCount(FileOp op);

 private:
  friend class CFile;
  friend class CReplacingFile;
  static inline CFileFaultPlan s_plan;
  // Counts the call and answers the errno it must fail with, or 0.
  static int CountCall(FileOp op) {
    unsigned calls = ++s_plan.calls[static_cast<unsigned>(op)];
    if (int unsupported = s_plan.unsupported[static_cast<unsigned>(op)]) return unsupported;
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

// Whether output written to the file `name` lands on standard output,
// however it is named: /dev/stdout, /dev/fd/1, or the device or pipe that
// standard output is. A program's own status lines then go to standard error.
bool IsStandardOutput(const std::string& name);

// Hands all `size` bytes to the system: at `offset` in the file (pwrite), or,
// with no offset, at the descriptor's own position (write), as a device, a
// FIFO or an appending descriptor takes them. Goes on after an interrupted
// or short write; answers 0, or the errno of the call that failed.
constexpr std::int64_t AtDescriptorPosition = -1;
int WriteAll(int fd, const void* bytes, std::size_t size, std::int64_t offset = AtDescriptorPosition);
// The same for pieces one after another, handed to the system together
// (pwritev, or writev at the descriptor's position).
int WriteAll(int fd, std::span<const std::span<const std::uint8_t>> pieces,
             std::int64_t offset = AtDescriptorPosition);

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

  // Bytes read, fewer than `count` only at the end of the file, 0 there. A
  // pipe, FIFO or terminal is read in order, whatever the position says.
  unsigned Read(void* buffer, unsigned count);
  // The bytes from the position to the end of the file, but no more than
  // `maxBytes`: a caller with a bound asks for one byte more than it allows,
  // and a result that long says the file is longer. The one reader of whole
  // files, in chunks of 64 KiB.
  std::string ReadToEnd(std::size_t maxBytes = std::string().max_size());
  // The same, as bytes: for a caller that keeps them as such, no second
  // copy of a whole file.
  std::vector<std::uint8_t> ReadBytesToEnd(std::size_t maxBytes = std::vector<std::uint8_t>().max_size());
  void Write(const void* buffer, unsigned count);
  // Writes the pieces one after another, as one Write of them joined would,
  // without joining them: large pieces go to the system in one gathering
  // call (pwritev). Counted and failed by the fault seam as one write.
  void Write(std::span<const std::span<const std::uint8_t>> pieces);
  // Returns the new position. A position before the start throws (EINVAL).
  std::uint64_t Seek(std::int64_t offset, SeekPosition from);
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
  template <typename Bytes>
  Bytes ReadAll(std::size_t maxBytes);
  void FlushPending();
  void FlushPendingCounted();
  void Fail(int osError) const;
  void Check(FileOp op) const;

  int m_fd = -1;
  std::string m_strFileName;
  CFileException::What m_what = CFileException::What::input;  // what its failures keep from being done
  std::uint64_t m_position = 0;                               // the logical position the caller sees
  // Bytes written since the last flush, for [m_pendingStart, +size).
  std::vector<unsigned char> m_pending;
  std::uint64_t m_pendingStart = 0;
};
