// CFile against an unbuffered oracle: the same calls on a second copy of the
// file through plain read/write/lseek must give the same bytes, positions and
// final content. Then the failure paths: the fault seam, real errors, Open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "framework/File.h"
#include "tests/support/ScratchDir.h"

namespace {

// Drives CFile through random scripts, a seek-back line reader, bounded whole-file reads, injected
// faults, real system errors and a table of Open cases. In the first two, an OracleRun performs
// each call twice, once through CFile and once on a raw descriptor, then compares results and
// positions; the test looks at the recorded failure only at the end. The fault tests instead arm a
// numbered call in the static CFileFaults state, which outlives a single test and so is reset
// around each one. The remaining tests need no seam: they use /dev/full, wrong access modes and
// folders, and count open descriptors to show that nothing leaks.
std::string RandomBytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// One CFile and one raw descriptor on two files that start with the same
// content. Every operation is done on both and the results compared; the
// first difference is recorded and makes every later call a no-op.
class OracleRun {
 public:
  // Both copies are on disk before either side is opened, so a create flag has existing content to
  // empty on both. A failed open is recorded like any other difference, which turns the later
  // operations into no-ops instead of running them on a bad descriptor.
  OracleRun(const ScratchDir& dir, const std::string& initialContent, unsigned openFlags)
      : m_bufferedName(dir.Write("buffered", initialContent)),
        m_oracleName(dir.Write("oracle", initialContent)) {
    // Only reading and read-write are mapped. There is no O_WRONLY branch, so a script that opened
    // CFile for writing only would not have a matching oracle.
    int rawFlags = (openFlags & CFile::modeReadWrite) ? O_RDWR : O_RDONLY;
    if (openFlags & CFile::modeCreate) rawFlags |= O_CREAT | O_TRUNC;
    m_oracle = ::open(m_oracleName.c_str(), rawFlags, 0666);
    if (m_oracle < 0) Mismatch("oracle open failed");
    if (!m_file.Open(m_bufferedName, openFlags)) Mismatch("CFile::Open failed");
  }
  // Only the raw descriptor needs closing by hand; m_file closes itself when the members are
  // destroyed after this body.
  ~OracleRun() {
    if (m_oracle >= 0) ::close(m_oracle);
  }

  bool Failed() const { return m_failure.has_value(); }
  // Call this only when Failed() is true, because dereferencing an empty optional is undefined.
  const std::string& Failure() const { return *m_failure; }

  // Returns the bytes CFile delivered, not the oracle's, so a caller that steers by them, as the
  // line reader does, follows CFile's view of the file. A count of 0 skips the raw loop and both
  // sides are empty.
  std::string Read(unsigned count) {
    if (Failed()) return {};
    std::string buffered(count, '\0');
    unsigned got = m_file.Read(buffered.data(), count);
    buffered.resize(got);
    std::string expected(count, '\0');
    std::size_t done = 0;
    // A raw read may deliver fewer bytes than asked before the end of the file, so it is repeated
    // until the count is reached or it returns 0 or an error. Without the loop a legal short read
    // would look like a difference.
    while (done < count) {
      ssize_t n = ::read(m_oracle, expected.data() + done, count - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    expected.resize(done);
    if (buffered != expected) {
      Mismatch("Read(" + std::to_string(count) + ") gave " + std::to_string(got) + " bytes, oracle " +
               std::to_string(done) + (got == done ? " (contents differ)" : ""));
    }
    ComparePositions("Read");
    return buffered;
  }

  void Write(const std::string& bytes) {
    if (Failed()) return;
    m_file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    std::size_t done = 0;
    // A raw write may also be partial, hence the loop. For an empty string it makes no system
    // call, while CFile::Write is still called with size 0 and must leave the position alone.
    while (done < bytes.size()) {
      ssize_t n = ::write(m_oracle, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return Mismatch("oracle write failed");
      done += static_cast<std::size_t>(n);
    }
    ComparePositions("Write");
  }

  // The same bytes as one gathered write of the pieces `cuts` makes of them.
  void WriteGathered(const std::string& bytes, const std::vector<std::size_t>& cuts) {
    // The cuts are end offsets into the bytes and must be ascending and no larger than the size,
    // since cut - from is unsigned and would wrap. For 10 bytes, cuts 3, 3, 7 give pieces of 3, 0,
    // 4 and 3 bytes.
    if (Failed()) return;
    std::vector<std::span<const std::uint8_t>> pieces;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      pieces.emplace_back(data + from, cut - from);
      from = cut;
    }
    // The rest after the last cut is added even when it is empty, so n cuts make n + 1 pieces and
    // no cuts make a single piece of everything.
    pieces.emplace_back(data + from, bytes.size() - from);
    m_file.Write(pieces);
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(m_oracle, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return Mismatch("oracle write failed");
      done += static_cast<std::size_t>(n);
    }
    ComparePositions("Write of " + std::to_string(pieces.size()) + " pieces");
  }

  void Seek(std::int64_t offset, CFile::SeekPosition from) {
    if (Failed()) return;
    // This table and the whence table below are indexed by the SeekPosition value, so they depend
    // on begin, current and end being 0, 1 and 2.
    static const char* const names[] = {"begin", "current", "end"};
    std::string call = "Seek(" + std::to_string(offset) + ", " + names[from] + ")";
    std::optional<std::uint64_t> buffered;
    // A refused seek is a legitimate result: EINVAL leaves the optional empty, to be matched
    // against a failing lseek. A different errno is a difference at once.
    try {
      buffered = m_file.Seek(offset, from);
    } catch (const CFileException& e) {
      if (e.m_lOsError != EINVAL) return Mismatch(call + " threw errno " + std::to_string(e.m_lOsError));
    }
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t raw = ::lseek(m_oracle, offset, whence[from]);
    std::optional<std::uint64_t> expected;
    if (raw >= 0) expected = static_cast<std::uint64_t>(raw);
    // Two empty optionals compare equal, so a seek to before the start passes when both sides
    // refuse it. The position check below then also shows that the refused seek moved neither
    // side.
    if (buffered != expected) {
      return Mismatch(call + " gave " + (buffered ? std::to_string(*buffered) : "a failure") + ", oracle " +
                      (expected ? std::to_string(*expected) : "a failure"));
    }
    ComparePositions(call);
  }

  // After a flush the buffered file on disk holds everything written so far.
  void Flush() {
    if (Failed()) return;
    m_file.Flush();
    // The files are read back by name, so bytes still held in CFile's buffer would be missing
    // here. The oracle needs no flush because its writes went straight to the system.
    if (ReadFileText(m_bufferedName) != ReadFileText(m_oracleName)) {
      Mismatch("file content after Flush differs");
    }
    ComparePositions("Flush");
  }

  void CloseAndCompare() {
    if (Failed()) return;
    // Only CFile is closed; the oracle descriptor stays open until the destructor. No position is
    // compared afterwards, since the file that would answer is gone.
    m_file.Close();
    if (ReadFileText(m_bufferedName) != ReadFileText(m_oracleName)) {
      Mismatch("file content after Close differs");
    }
  }

  // Asks CFile directly and does not look at Failed(), so it has to be called before
  // CloseAndCompare.
  std::uint64_t Position() { return m_file.GetPosition(); }

 private:
  void ComparePositions(const std::string& after) {
    std::uint64_t buffered = m_file.GetPosition();
    // Seeking by 0 from the current position reports the raw offset without moving it.
    auto expected = static_cast<std::uint64_t>(::lseek(m_oracle, 0, SEEK_CUR));
    if (buffered != expected) {
      Mismatch("position after " + after + " is " + std::to_string(buffered) + ", oracle " +
               std::to_string(expected));
    }
  }
  void Mismatch(const std::string& what) {
    // Keeps the first difference only. Read, for example, compares positions even after its bytes
    // differed, and that later message must not hide the cause.
    if (!m_failure) m_failure = what;
  }

  std::string m_bufferedName;
  std::string m_oracleName;
  CFile m_file;
  int m_oracle = -1;
  std::optional<std::string> m_failure;
};

// Sizes around the 255-byte line read and the 64 KiB write buffer, so that
// writes fall inside, across and beyond it.
unsigned PickSize(std::mt19937& random, bool forWrite) {
  static const unsigned sizes[] = {0, 1, 2, 7, 255, 256, 4095, 65535, 65536, 65537, 100000};
  // Reads take a listed size one time in 4, writes one time in 32. Four of the 11 sizes are 65535
  // or more, so roughly one write in 88 is that large, which limits how fast the file grows.
  if (random() % (forWrite ? 32 : 4) == 0) return sizes[random() % std::size(sizes)];
  return random() % (forWrite ? 600 : 3000);
}

// The seed fixes the initial content, the choice of calls, their sizes and their offsets, so a
// failing script repeats exactly.
struct RandomScript {
  const char* name;
  unsigned seed;
  std::size_t initialSize;
  unsigned openFlags;
  int steps;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RandomScript. Without it the parameter would be printed as raw bytes.
void PrintTo(const RandomScript& script, std::ostream* out) {
  *out << script.name;
}

class CFileOracleTest : public testing::TestWithParam<RandomScript> {};

TEST_P(CFileOracleTest, RandomCallsMatchUnbufferedFile) {
  const RandomScript& script = GetParam();
  ScratchDir dir;
  std::mt19937 random(script.seed);
  // The generator that makes the initial content also drives the script. Adding or removing a draw
  // anywhere changes all calls that follow it for that seed.
  OracleRun run(dir, RandomBytes(random, script.initialSize), script.openFlags);
  int step = 0;
  // The increment still runs after the call that failed, so the reported step count includes that
  // call.
  for (; step < script.steps && !run.Failed(); ++step) {
    // This bounds the absolute seeks only and is not the current file length. It reaches 200000
    // bytes past the initial size, so some targets lie beyond the end.
    std::int64_t size = static_cast<std::int64_t>(script.initialSize) + 200000;
    // Of the 16 values, 0 to 4 read, 5 to 7 write and 8 writes gathered; 14 may flush and the rest
    // seek.
    unsigned pick = random() % 16;
    if (pick < 5) {
      run.Read(PickSize(random, false));
    } else if (pick < 8) {
      run.Write(RandomBytes(random, PickSize(random, true)));
    } else if (pick == 8) {
      // Cut anywhere, empty pieces too: a few pieces, or thousands of tiny
      // ones, more than one system call takes.
      const std::string bytes = RandomBytes(random, PickSize(random, true));
      std::vector<std::size_t> cuts;
      const bool tiny = random() % 2 == 0;
      for (std::size_t at = 0; bytes.size() > 0;) {
        // Tiny steps are 0 to 40 bytes, 20 on average, so 100000 bytes give about 5000 pieces,
        // well over the 1024 that Linux accepts in one writev. A step of 0 repeats the previous
        // cut and makes an empty piece.
        at += tiny ? random() % 41 : random() % (bytes.size() + 1);
        // The offset never decreases and is dropped once it passes the end, which keeps the cuts
        // within the range and order that WriteGathered needs.
        if (at > bytes.size()) break;
        cuts.push_back(at);
        if (!tiny && cuts.size() == 4) break;
      }
      std::sort(cuts.begin(), cuts.end());
      run.WriteGathered(bytes, cuts);
    } else if (pick < 11) {
      // Mostly small moves, backwards and forwards, as a reader does.
      run.Seek(static_cast<std::int64_t>(random() % 2000) - 1500, CFile::current);
    } else if (pick == 11) {
      // Offsets run from -70000 to 69999, far enough to leave a 64 KiB window in either direction.
      run.Seek(static_cast<std::int64_t>(random() % (2 * 70000)) - 70000, CFile::current);
    } else if (pick == 12) {
      // The subtraction puts the ten lowest draws at -10 to -1, which both sides must refuse. With
      // an initial size of 0 the targets are -10 to 199989.
      run.Seek(static_cast<std::int64_t>(random() % size) - 10, CFile::begin);
    } else if (pick == 13) {
      // Offsets run from -2000 to 999 around the end. While the file is shorter than 2000 bytes,
      // some of them fall before the start and must fail.
      run.Seek(static_cast<std::int64_t>(random() % 3000) - 2000, CFile::end);
    } else if (pick == 14) {
      // Each flush compares both whole files; a few hundred are enough.
      if (random() % 4 == 0) run.Flush();
    } else {
      // Past the end, where a later write leaves a hole.
      run.Seek(static_cast<std::int64_t>(random() % 5000), CFile::end);
    }
  }
  run.CloseAndCompare();
  // The streamed text is evaluated only when the expectation fails, so Failure() is not called on
  // an empty optional.
  EXPECT_FALSE(run.Failed()) << script.name << ", after " << step << " calls: " << run.Failure();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CFileOracleTest,
    testing::Values(RandomScript{"created empty", 1, 0, CFile::modeCreate | CFile::modeReadWrite, 3000},
                    RandomScript{"existing 200 KB", 2, 200000, CFile::modeReadWrite, 3000},
                    RandomScript{"existing 70 KB", 3, 70000, CFile::modeReadWrite, 3000},
                    RandomScript{"existing 1 byte", 4, 1, CFile::modeReadWrite, 3000},
                    RandomScript{"existing 300 KB, long run", 5, 300000, CFile::modeReadWrite, 8000}),
    [](const testing::TestParamInfo<RandomScript>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so the script names
      // with spaces cannot serve. The seeds must differ, or two tests would get the same name.
      return "Seed" + std::to_string(info.param.seed);
    });

// The first BDF reader's pattern, which the seek-back reader of the tests
// keeps: read 255 bytes, then seek back to just past the first line end.
// Lines of every length, some longer than 255 bytes, over 300 KB.
TEST(CFileOracleLineReader, ReadAndSeekBackMatchesUnbufferedFile) {
  std::mt19937 random(11);
  std::string text;
  while (text.size() < 300000) {
    std::size_t length = random() % 8 == 0 ? random() % 600 : random() % 40;
    // The characters run from '!' to 'z' (33 to 122), so a line's body never contains a line end
    // by accident.
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('!' + random() % 90);
    static const char* const ends[] = {"\n", "\r\n", "\r"};
    text += ends[random() % 3];
  }
  ScratchDir dir;
  OracleRun run(dir, text, CFile::modeRead | CFile::shareDenyWrite);
  int lines = 0;
  for (;;) {
    std::string got = run.Read(255);
    if (got.empty() || run.Failed()) break;
    std::size_t length = got.find_first_of("\r\n");
    // With no line end in the chunk the seek below becomes +1 and skips one byte. The text always
    // ends with a line end, so at least one byte follows such a chunk and the skip cannot pass the
    // end.
    if (length == std::string::npos) length = got.size();
    // Moves to just after the first line end byte: 255 bytes read with the end at index 40 give 40
    // + 1 - 255 = -214, so the next read starts 41 bytes further on. Of "\r\n" only the first byte
    // is consumed, and the "\n" then counts as an empty line. Each round advances by at least one
    // byte, so the loop ends.
    run.Seek(static_cast<std::int64_t>(length) + 1 - static_cast<std::int64_t>(got.size()), CFile::current);
    ++lines;
  }
  // Taken before the close, while CFile can still answer.
  std::uint64_t stoppedAt = run.Position();
  run.CloseAndCompare();
  EXPECT_FALSE(run.Failed()) << "after " << lines << " lines: " << run.Failure();
  EXPECT_EQ(stoppedAt, text.size()) << "stopped before the end";
}

// The one reader of whole files: from the position on, across chunks, and
// held to its bound, with bytes still waiting to be written among them.
TEST(CFileReadToEnd, ReadsFromThePositionUpToTheBound) {
  std::mt19937 random(21);
  // Three full 64 KiB stretches and a tail of 100 bytes, 196708 in all, so that reading to the end
  // has to cross several boundaries and finish on a partial one.
  const std::string content = RandomBytes(random, 3 * 65536 + 100);
  struct Case {
    const char* what;
    std::uint64_t from;
    std::size_t maxBytes;
    std::size_t expectedLength;
  };
  const Case cases[] = {
      {"the whole file", 0, std::string().max_size(), content.size()},
      {"from the middle of a chunk", 70000, std::string().max_size(), content.size() - 70000},
      {"a bound inside the second chunk", 0, 65537, 65537},
      {"a bound one byte past the end", 0, content.size() + 1, content.size()},
      {"a bound at the end", 0, content.size(), content.size()},
      {"at the end", content.size(), 10, 0},
      {"past the end", content.size() + 5, 10, 0},
      {"a bound of nothing", 0, 0, 0},
  };
  ScratchDir dir;
  const std::string name = dir.Write("whole", content);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFile file;
    ASSERT_TRUE(file.Open(name, CFile::modeRead));
    file.Seek(static_cast<std::int64_t>(c.from), CFile::begin);
    const std::string bytes = file.ReadToEnd(c.maxBytes);
    ASSERT_EQ(bytes.size(), c.expectedLength);
    // The start is clamped because substr throws when it lies past the end, as in the case at size
    // + 5. EXPECT_TRUE on the comparison keeps a failure from printing the binary content.
    EXPECT_TRUE(bytes == content.substr(std::min<std::size_t>(c.from, content.size()), c.expectedLength));
    // A read from past the end delivers nothing and must leave the position where the seek put it,
    // not pull it back to the end.
    EXPECT_EQ(file.GetPosition(), c.from + c.expectedLength);
    // The same bytes, kept as bytes.
    file.Seek(static_cast<std::int64_t>(c.from), CFile::begin);
    const std::vector<std::uint8_t> kept = file.ReadBytesToEnd(c.maxBytes);
    EXPECT_TRUE(std::string(kept.begin(), kept.end()) == bytes);
    EXPECT_EQ(file.GetPosition(), c.from + c.expectedLength);
  }
  CFile file;
  ASSERT_TRUE(file.Open(name, CFile::modeReadWrite));
  file.Seek(10, CFile::begin);
  file.Write("pending", 7);
  file.Seek(0, CFile::begin);
  // The 7 bytes written at offset 10 replace bytes 10 to 16, so the original content resumes at
  // 17.
  EXPECT_TRUE(file.ReadToEnd() == content.substr(0, 10) + "pending" + content.substr(17));
  // Waiting bytes past the end make the file longer than the length it
  // gave when the reading began: they are read all the same.
  const std::string longer = RandomBytes(random, 1000);
  file.Seek(0, CFile::end);
  file.Write(longer.data(), static_cast<unsigned>(longer.size()));
  file.Seek(65536, CFile::begin);
  // From 65536 on, 131172 original bytes are followed by the 1000 new ones. The earlier "pending"
  // lies before that start and does not affect the comparison.
  EXPECT_TRUE(file.ReadToEnd() == content.substr(65536) + longer);
}

// ---------------------------------------------------------------------------
// The fault seam.

class CFileFaultTest : public testing::Test {
 protected:
  // Armed faults and call counts are static, so they are cleared on both sides of a test; TearDown
  // runs even when an ASSERT left the test early.
  void SetUp() override { CFileFaults::Reset(); }
  void TearDown() override { CFileFaults::Reset(); }
  ScratchDir m_dir;
};

// The call is a plain function pointer, so the lambdas in the table cannot capture anything.
struct FaultCase {
  const char* name;
  FileOp op;
  void (*call)(CFile&);
};

// Each entry must perform its operation exactly once per call, because the test arms the second
// call and later expects a count of 3.
const FaultCase FaultCases[] = {
    {"Read", FileOp::Read,
     [](CFile& f) {
       char b[4];
       f.Read(b, sizeof b);
     }},
    {"Write", FileOp::Write, [](CFile& f) { f.Write("abcd", 4); }},
    {"Seek", FileOp::Seek, [](CFile& f) { f.Seek(1, CFile::current); }},
    {"Flush", FileOp::Flush, [](CFile& f) { f.Flush(); }},
    {"GetPosition", FileOp::GetPosition, [](CFile& f) { f.GetPosition(); }},
    {"Sync", FileOp::Sync, [](CFile& f) { f.Sync(); }},
};

TEST_F(CFileFaultTest, NthCallThrowsWithErrnoAndFileNameOnce) {
  const int errors[] = {EIO, ENOSPC, EACCES};
  int which = 0;
  for (const FaultCase& c : FaultCases) {
    SCOPED_TRACE(c.name);
    int osError = errors[which++ % std::size(errors)];
    std::string name = m_dir.Write("faulty", "0123456789");
    CFile file;
    ASSERT_TRUE(file.Open(name, CFile::modeReadWrite));
    // Resetting after the open makes the numbering start with the calls below, whatever the setup
    // did.
    CFileFaults::Reset();
    CFileFaults::FailNth(c.op, 2, osError);

    EXPECT_NO_THROW(c.call(file));
    try {
      c.call(file);
      ADD_FAILURE() << "the second call did not throw";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_lOsError, osError);
      EXPECT_EQ(e.m_strFileName, name);
      std::string message = e.GetErrorMessage();
      EXPECT_NE(message.find(name), std::string::npos) << message;
      EXPECT_NE(message.find(std::strerror(osError)), std::string::npos) << message;
    }
    EXPECT_NO_THROW(c.call(file)) << "the fault fires only once";
    // The call that threw is counted as well: one success, one failure, one success.
    EXPECT_EQ(CFileFaults::CallCount(c.op), 3u);
    CFileFaults::Reset();
  }
}

TEST_F(CFileFaultTest, FailingOpenReturnsFalseWithErrno) {
  std::string name = m_dir.Write("present", "x");
  CFileFaults::FailNth(FileOp::Open, 1, EACCES);
  int before = OpenDescriptorCount();
  CFile file;
  CFileException failure;
  EXPECT_FALSE(file.Open(name, CFile::modeRead, &failure));
  EXPECT_EQ(failure.m_lOsError, EACCES);
  EXPECT_EQ(failure.m_strFileName, name);
  EXPECT_FALSE(file.IsOpen());
  // The failed open must not keep a descriptor.
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_TRUE(file.Open(name, CFile::modeRead)) << "the second open is not armed";
}

// A failure after the open is an input's when the file was opened for
// reading only, an output's otherwise; renaming and removing change files.
TEST_F(CFileFaultTest, FailuresSayWhetherAnInputOrAnOutputFailed) {
  using What = CFileException::What;
  std::string name = m_dir.Write("file", "0123456789");
  char byte = 0;
  struct Case {
    const char* name;
    unsigned flags;
    FileOp op;
    // A std::function rather than a pointer, since several of the calls capture the file name or
    // the byte to read into.
    std::function<void(CFile&)> call;
    What what;
  };
  const Case cases[] = {
      {"read of a file opened for reading", CFile::modeRead, FileOp::Read,
       [&](CFile& file) { file.Read(&byte, 1); }, What::input},
      {"seek in a file opened for reading", CFile::modeRead, FileOp::Seek,
       [](CFile& file) { file.Seek(2, CFile::begin); }, What::input},
      {"read of a file opened for writing too", CFile::modeReadWrite, FileOp::Read,
       [&](CFile& file) { file.Read(&byte, 1); }, What::output},
      {"write", CFile::modeReadWrite, FileOp::Write, [](CFile& file) { file.Write("x", 1); }, What::output},
      {"sync", CFile::modeReadWrite, FileOp::Sync, [](CFile& file) { file.Sync(); }, What::output},
      {"rename", CFile::modeRead, FileOp::Rename, [&](CFile&) { CFile::Rename(name, name + ".moved"); },
       What::output},
      {"remove", CFile::modeRead, FileOp::Remove, [&](CFile&) { CFile::Remove(name); }, What::output},
  };
  // The rename and remove cases must fail without touching the file: later rounds, and the
  // descriptor part below, open it again under the same name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFile file;
    ASSERT_TRUE(file.Open(name, c.flags));
    CFileFaults::Reset();
    CFileFaults::FailNth(c.op, 1, EIO);
    try {
      c.call(file);
      ADD_FAILURE() << "no failure";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_what, c.what);
      EXPECT_EQ(e.m_strFileName, name);
    }
    CFileFaults::Reset();
  }
  // A descriptor taken over is an input's when it is open for reading only.
  for (const auto& [access, what] : {std::pair{O_RDONLY, What::input}, std::pair{O_RDWR, What::output}}) {
    CFile file;
    // Attach is given no open flags, so the input or output answer can come only from the access
    // mode of the descriptor itself.
    file.Attach(::open(name.c_str(), access | O_CLOEXEC), name);
    CFileFaults::FailNth(FileOp::Read, 1, EIO);
    try {
      file.Read(&byte, 1);
      ADD_FAILURE() << "no failure";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_what, what);
    }
    CFileFaults::Reset();
  }
}

TEST_F(CFileFaultTest, RenameAndRemoveThrowWithTheirFileName) {
  std::string name = m_dir.Write("victim", "x");
  CFileFaults::FailNth(FileOp::Rename, 1, EXDEV);
  try {
    CFile::Rename(name, m_dir / "moved");
    ADD_FAILURE() << "Rename did not throw";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_lOsError, EXDEV);
    EXPECT_EQ(e.m_strFileName, name);
  }
  CFileFaults::FailNth(FileOp::Remove, 1, EPERM);
  try {
    CFile::Remove(name);
    ADD_FAILURE() << "Remove did not throw";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_lOsError, EPERM);
  }
  // Neither failed call may have changed anything, so the file is still there for the real
  // removal.
  EXPECT_TRUE(std::filesystem::exists(name));
  CFileFaults::Reset();
  EXPECT_NO_THROW(CFile::Remove(name));
  EXPECT_FALSE(std::filesystem::exists(name));
}

// ---------------------------------------------------------------------------
// Failures the system itself reports.

TEST(CFileSystemErrors, WriteToFullDeviceThrowsOnFlushAndClose) {
  CFile file;
  ASSERT_TRUE(file.Open("/dev/full", CFile::modeWrite));
  // Three bytes fit in the write buffer, so this succeeds although the device refuses all data;
  // the error appears when the flush hands them over.
  file.Write("abc", 3);
  try {
    file.Flush();
    ADD_FAILURE() << "Flush did not throw";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_lOsError, ENOSPC);
    EXPECT_EQ(e.m_strFileName, "/dev/full");
  }
  // Bytes are written again so that Close has something to hand over and fail on. It must report
  // that error and still release the file.
  file.Write("abc", 3);
  EXPECT_THROW(file.Close(), CFileException);
  EXPECT_FALSE(file.IsOpen());
}

// A gathered write large enough to go straight to the system fails there,
// with the system's reason and the file's name.
TEST(CFileSystemErrors, GatheredWriteToFullDeviceThrowsAtOnce) {
  CFile file;
  ASSERT_TRUE(file.Open("/dev/full", CFile::modeWrite));
  const std::vector<std::uint8_t> bytes(100000, 0x5A);
  const std::span<const std::uint8_t> all(bytes);
  // The pieces are views of 3, 70000 and 29997 bytes. Their total exceeds the 64 KiB buffer, so
  // the error comes from Write itself, without a flush.
  const std::span<const std::uint8_t> pieces[] = {all.first(3), all.subspan(3, 70000), all.subspan(70003)};
  try {
    file.Write(pieces);
    ADD_FAILURE() << "Write did not throw";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_lOsError, ENOSPC);
    EXPECT_EQ(e.m_strFileName, "/dev/full");
  }
}

TEST(CFileSystemErrors, DestructorClosesAndDropsACloseError) {
  int before = OpenDescriptorCount();
  {
    CFile file;
    ASSERT_TRUE(file.Open("/dev/full", CFile::modeWrite));
    // Leaves bytes that cannot be written when the scope ends. An exception leaving the destructor
    // would terminate the program, so reaching the last check shows that the error was dropped.
    file.Write("abc", 3);
    EXPECT_GT(OpenDescriptorCount(), before);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(CFileSystemErrors, ReadOnWriteOnlyFileThrowsEbadf) {
  ScratchDir dir;
  std::string name = dir.Write("w", "content");
  CFile file;
  ASSERT_TRUE(file.Open(name, CFile::modeWrite));
  char buffer[4];
  try {
    file.Read(buffer, sizeof buffer);
    ADD_FAILURE() << "Read did not throw";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_lOsError, EBADF);
    EXPECT_EQ(e.m_strFileName, name);
  }
}

TEST(CFileSystemErrors, SeekBeforeStartThrowsAndKeepsPosition) {
  ScratchDir dir;
  CFile file;
  ASSERT_TRUE(file.Open(dir.Write("s", "0123456789"), CFile::modeRead));
  file.Seek(4, CFile::begin);
  // From 4, a move of -5 gives -1, and -11 from the end of 10 bytes also gives -1: both just miss
  // the start.
  EXPECT_THROW(file.Seek(-5, CFile::current), CFileException);
  EXPECT_THROW(file.Seek(-11, CFile::end), CFileException);
  EXPECT_EQ(file.GetPosition(), 4u);
  char c;
  // Reading a byte shows that the real read offset stayed at 4, not merely the reported one.
  ASSERT_EQ(file.Read(&c, 1), 1u);
  EXPECT_EQ(c, '4');
}

TEST(CFileLifetime, DestructorClosesAndHandsOverPendingBytes) {
  ScratchDir dir;
  std::string name = dir / "out";
  int before = OpenDescriptorCount();
  {
    CFile file;
    ASSERT_TRUE(file.Open(name, CFile::modeCreate | CFile::modeReadWrite));
    file.Write("pending", 7);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_EQ(ReadFileText(name), "pending");
}

TEST(CFileLifetime, ReopeningClosesThePreviousFile) {
  ScratchDir dir;
  std::string first = dir / "first";
  int before = OpenDescriptorCount();
  CFile file;
  ASSERT_TRUE(file.Open(first, CFile::modeCreate | CFile::modeReadWrite));
  file.Write("one", 3);
  ASSERT_TRUE(file.Open(dir.Write("second", "two"), CFile::modeRead));
  // Exactly one more descriptor than at the start: the first file's was released and only the
  // second is held.
  EXPECT_EQ(OpenDescriptorCount(), before + 1);
  EXPECT_EQ(ReadFileText(first), "one");
  char buffer[8];
  EXPECT_EQ(std::string(buffer, file.Read(buffer, sizeof buffer)), "two");
}

// ---------------------------------------------------------------------------
// Open.

struct OpenCase {
  const char* name;
  const char* target;  // under the scratch folder; "" is the folder itself
  bool existsBefore;   // a file "present" holding "old" is always there
  unsigned flags;
  int expectedError;         // 0: opens
  // Compared only when the open succeeds, so the failing cases leave it null.
  const char* contentAfter;  // of the target when it opened
};

const OpenCase OpenCases[] = {
    {"missing file for reading", "absent", false, CFile::modeRead, ENOENT, nullptr},
    {"folder for reading", "", true, CFile::modeRead, EISDIR, nullptr},
    {"folder for read-write", "", true, CFile::modeReadWrite, EISDIR, nullptr},
    {"folder to create", "", true, CFile::modeCreate | CFile::modeReadWrite, EISDIR, nullptr},
    {"missing parent folder", "none/file", false, CFile::modeCreate | CFile::modeReadWrite, ENOENT, nullptr},
    {"existing file for reading", "present", true, CFile::modeRead | CFile::shareDenyWrite, 0, "old"},
    {"existing file emptied", "present", true,
     CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, 0, ""},
    {"new file created", "fresh", false, CFile::modeCreate | CFile::modeReadWrite, 0, ""},
    {"create-new over an existing file", "present", true, CFile::modeCreateNew | CFile::modeReadWrite, EEXIST,
     nullptr},
};

TEST(CFileOpen, Cases) {
  for (const OpenCase& c : OpenCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Write("present", "old");
    std::string target = *c.target ? dir / c.target : dir.Path().string();
    int before = OpenDescriptorCount();
    CFile file;
    CFileException failure;
    bool opened = file.Open(target, c.flags, &failure);
    const int osError = failure.m_lOsError;
    if (c.expectedError != 0) {
      EXPECT_FALSE(opened);
      EXPECT_FALSE(file.IsOpen());
      EXPECT_EQ(osError, c.expectedError) << std::strerror(osError);
      EXPECT_EQ(failure.m_strFileName, target);
      // A file opened for reading only is an input; any other, an output.
      EXPECT_EQ(failure.m_what,
                c.flags == CFile::modeRead ? CFileException::What::input : CFileException::What::output);
      EXPECT_EQ(OpenDescriptorCount(), before);
      // A refused open must not have emptied the file, as with create-new over "present". The
      // folder cases also exist beforehand but have no text to read, hence the check for a regular
      // file.
      if (c.existsBefore && std::filesystem::is_regular_file(target)) {
        EXPECT_EQ(ReadFileText(target), "old");
      }
    } else {
      ASSERT_TRUE(opened) << std::strerror(osError);
      EXPECT_EQ(file.GetFilePath(), target);
      EXPECT_EQ(file.GetPosition(), 0u);
      // Read by name while CFile still has it open, which shows that emptying or creating takes
      // effect at the open, not at the close.
      EXPECT_EQ(ReadFileText(target), c.contentAfter);
    }
  }
}

}  // namespace
