// LoadBdf on small files that each show one rule of the reader, on a real
// 12-dot font, and on its failure paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bdf/GlyphStore.h"
#include "framework/AfxCore.h"
#include "framework/File.h"
#include "res/Resource.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SeekBackBdfReader.h"

namespace {

using Rows = std::array<std::uint16_t, GlyphRowCount>;

// Equality is memberwise, so comparing two vectors of these checks the number of glyphs, their
// order, their codes and their rows in one step.
struct Glyph {
  std::uint16_t code;
  Rows rows;
  bool operator==(const Glyph&) const = default;
};

// gtest finds this operator through the argument's type and uses it when a comparison fails, so a
// mismatch prints as one line of hex per glyph instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Glyph& glyph) {
  // The longest text is a blank and four hex digits, since code and rows are 16 bits wide; with
  // the closing NUL that takes 6 of the 8 bytes.
  char text[8];
  std::snprintf(text, sizeof text, "%04X", glyph.code);
  out << "\n  " << text << ":";
  for (std::uint16_t row : glyph.rows) {
    std::snprintf(text, sizeof text, " %04X", row);
    out << text;
  }
  return out;
}

// The store as the driver walks it, each row read back high byte first.
std::vector<Glyph> Walk(const CGlyphStore& store) {
  std::vector<Glyph> glyphs;
  for (const GlyphBitmap& bitmap : store) {
    Glyph glyph{bitmap.code, {}};
    for (unsigned row = 0; row < GlyphRowCount; ++row) {
      // Row r lies in bytes 2r and 2r+1. Both are promoted to int before the shift, so 0xFF and
      // 0xF0 give 0xFFF0 and no high bits are lost.
      glyph.rows[row] = static_cast<std::uint16_t>(bitmap.rows[2 * row] << 8 | bitmap.rows[2 * row + 1]);
    }
    glyphs.push_back(glyph);
  }
  return glyphs;
}

// Twelve distinct rows, so that a shifted or lost row shows.
constexpr Rows Diagonal = {0x8000, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400,
                           0x0200, 0x0100, 0x0080, 0x0040, 0x0020, 0x0010};
constexpr Rows Filled = {0xFFF0, 0xFFF0, 0xFFF0, 0xFFF0, 0xFFF0, 0xFFF0,
                         0xFFF0, 0xFFF0, 0xFFF0, 0xFFF0, 0xFFF0, 0xFFF0};

// Each row becomes four upper case digits and an LF, five characters in all. Callers count on that
// width: substr(15) drops three rows, and substr(0, 59) drops just the last LF of twelve. `count`
// may not exceed GlyphRowCount, because the index is not checked.
std::string RowLines(const Rows& rows, unsigned count = GlyphRowCount) {
  std::string text;
  char line[8];
  for (unsigned i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "%04X\n", rows[i]);
    text += line;
  }
  return text;
}

// One glyph as a BDF font writes it; `encodingLine` is left out when empty.
std::string GlyphRecord(const std::string& encodingLine, const std::string& rowLines) {
  // `rowLines` goes in unchanged, so the caller decides how many rows the glyph has. With fewer
  // than twelve, the ENCHDAR line that follows is taken as a row.
  std::string text = "STARTCHAR g\n";
  if (!encodingLine.empty()) text += encodingLine + "\n";
  return text + "SWIDTH 960 0\nDWIDTH 12 0\nBBX 12 12 0 -2\nBITMAP\n" + rowLines + "ENDCHAR\n";
}

// No line here starts with "ENCODING " or equals BITMAP, so a glyph after it still begins with
// code 0. The CHARS count stays 1 however many glyphs a test appends, and the tests expect all of
// them to load.
const std::string Header =
    "STARTFONT 2.1\nFONT -Test-Fixed-Medium-R-Normal--12-120-75-75-C-120-JISX0208.1990-0\n"
    "SIZE 12 75 75\nFONTBOUNDINGBOX 12 12 0 -2\nSTARTPROPERTIES 2\nCHARSET_ENCODING \"0\"\n"
    "DEFAULT_CHAR 8481\nENDPROPERTIES\nCHARS 1\n";

// `rows` is a copy, so the shared constants stay as they are and calls can be nested to change
// several rows.
Rows With(Rows rows, unsigned index, std::uint16_t value) {
  rows[index] = value;
  return rows;
}

// Records every message box; restores the previous presenter afterwards.
class LoadBdfTest : public testing::Test {
 protected:
  // Fault settings and call counts are reached through static functions, not through the fixture,
  // so they are reset on both sides of a test; otherwise a planned failure or a count could reach
  // the next one.
  void SetUp() override { CFileFaults::Reset(); }
  void TearDown() override { CFileFaults::Reset(); }

  // A new store for each call keeps glyphs of an earlier case out of the result. The check is an
  // EXPECT because gtest's ASSERT macros need a function that returns void.
  std::vector<Glyph> Load(const std::string& content) {
    CGlyphStore store;
    EXPECT_TRUE(store.LoadBdf(m_dir.Write("font.bdf", content)));
    return Walk(store);
  }

  // The same content through a pipe, which cannot seek, as the shell hands
  // one over (/dev/fd/N); its start, as LoadBdf hands it back, in `head`.
  std::vector<Glyph> LoadFromPipe(const std::string& content, std::string* head = nullptr) {
    // ends[0] is the read end, which LoadBdf opens by its /dev/fd name, and ends[1] is the write
    // end, which belongs to the writer thread and is closed there.
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // A pipe holds a limited number of bytes, so writing a long content before loading would block
    // with nobody reading. The thread lets both sides run together, and its close of the write end
    // is what gives the reader an end of file.
    std::thread writer([&] {
      for (std::size_t done = 0; done < content.size();) {
        // A write to a pipe may take fewer bytes than offered, so `done` moves on by what was
        // accepted and the rest is offered again.
        const ssize_t put = ::write(ends[1], content.data() + done, content.size() - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
      }
      ::close(ends[1]);
    });
    CGlyphStore store;
    // An exception that left this function while the thread was still joinable would end the whole
    // program through std::terminate. Here it becomes a test failure, and the close and join below
    // still run.
    try {
      EXPECT_TRUE(store.LoadBdf("/dev/fd/" + std::to_string(ends[0]), nullptr, head));
    } catch (const CFileException& failure) {
      ADD_FAILURE() << failure.GetErrorMessage();
    }
    ::close(ends[0]);  // a writer left with bytes stops
    // The join has to come after the read end is closed. If the load stopped early, the writer may
    // be blocked on a full pipe, and joining first would wait for it without end.
    writer.join();
    return Walk(store);
  }

  // gtest builds a new fixture object for each test, so scratch files and recorded message boxes
  // are not carried from one test to another.
  ScratchDir m_dir;
  MessageBoxRecorder m_messages;
};

struct FileCase {
  const char* name;
  // A std::string with its own length, because some contents hold NUL bytes that would cut a C
  // string short.
  std::string content;
  std::vector<Glyph> expected;
};

TEST_F(LoadBdfTest, FileCases) {
  // The literal is split after the first \0 because "\05" would be read as one octal escape.
  // Traced: code 6, BITMAP, a line that is empty because it starts with NUL, then F for row
  // 0x000F; the case adds eleven more rows.
  static const char WithNuls[] =
      "ENCODING 6\0"
      "5\nBITMAP\0junk\n\0FFF\nF\0FF\n";
  // 254 blanks and one digit make 255 bytes, so the digit is the last byte of the cut line. A
  // digit put right after it is passed over: with "F" appended the row is 0x0001, not 0x001F.
  const std::string row255 = std::string(254, ' ') + "1";  // a row line cut exactly at the read size
  // Row numbers follow strtoul at 32 bits and keep their low 16: 12345 gives 0x2345, -10 gives
  // 0xFFFFFFF0 and so 0xFFF0, and 123456789ab saturates to 0xFFFF. Empty lines in a bitmap are
  // skipped, but a line of blanks is a row of value 0. In the cut comment case "COMMENT " and 247
  // dots fill 255 bytes, the X is passed over, and BITMAP starts a new line.
  const FileCase cases[] = {
      {"empty file", "", {}},
      {"header without BITMAP", Header + "STARTCHAR g\nENCODING 65\nENDCHAR\nENDFONT\n", {}},
      {"one glyph",
       Header + GlyphRecord("ENCODING 8481", RowLines(Diagonal)) + "ENDFONT\n",
       {{0x2121, Diagonal}}},
      {"rows: 6-dot, 12-dot, more than 16 bits, C library hex rules",
       GlyphRecord("ENCODING 65",
                   "F8\nFFF0\n12345\n0x1F\n-10\n 7f\n-123456789ab\n123456789ab\nzz\n+a\n0x\n"
                   "8000 and text\n"),
       {{65,
         {0x00F8, 0xFFF0, 0x2345, 0x001F, 0xFFF0, 0x007F, 0xFFFF, 0xFFFF, 0x0000, 0x000A, 0x0000, 0x8000}}}},
      {"lower and mixed case records",
       "encoding 65\nbitmap\n" + RowLines(Diagonal) + "EnCoDiNg 66\nBitMap\n" + RowLines(Filled),
       {{65, Diagonal}, {66, Filled}}},
      {"tab after ENCODING is not the record: the code stays",
       GlyphRecord("ENCODING 65", RowLines(Diagonal)) + GlyphRecord("ENCODING\t66", RowLines(Filled)),
       {{65, Filled}}},
      {"ENCODING without its blank, or after a blank, is not the record",
       GlyphRecord("ENCODING 65", RowLines(Diagonal)) + GlyphRecord("ENCODING66", RowLines(Filled)) +
           GlyphRecord(" ENCODING 67", RowLines(Diagonal)),
       {{65, Diagonal}}},
      {"BITMAP with anything around it is not the record",
       "ENCODING 65\nBITMAP \n" + RowLines(Diagonal) + "BITMAP\t\n" + RowLines(Diagonal) + " BITMAP\n" +
           RowLines(Diagonal) + "BITMAPS\n" + RowLines(Diagonal) + "BITMA\n" + RowLines(Diagonal),
       {}},
      {"11 rows: ENDCHAR is the twelfth, read as hex E",
       GlyphRecord("ENCODING 65", RowLines(Diagonal, 11)) + GlyphRecord("ENCODING 66", RowLines(Filled)),
       {{65, With(Diagonal, 11, 0x000E)}, {66, Filled}}},
      {"13 rows: the thirteenth is ignored",
       GlyphRecord("ENCODING 65", RowLines(Diagonal) + "FFFF\n") +
           GlyphRecord("ENCODING 66", RowLines(Filled)),
       {{65, Diagonal}, {66, Filled}}},
      {"9 rows take the next glyph's lines, ENCODING among them",
       GlyphRecord("ENCODING 65", RowLines(Diagonal, 9)) + "STARTCHAR h\nENCODING 66\nSWIDTH 960 0\n",
       // ENDCHAR -> E, STARTCHAR -> 0 (S is no digit), ENCODING 66 -> E; so the code is still 65.
       {{65, With(With(With(Diagonal, 9, 0x000E), 10, 0x0000), 11, 0x000E)}}},
      {"file ending inside a bitmap drops that glyph",
       GlyphRecord("ENCODING 65", RowLines(Diagonal)) + "STARTCHAR h\nENCODING 66\nBITMAP\n" +
           RowLines(Filled, 11),
       {{65, Diagonal}}},
      {"last row without a line end",
       "ENCODING 65\nBITMAP\n" + RowLines(Diagonal).substr(0, 59),
       {{65, Diagonal}}},
      {"300-character row line: 255 bytes, one skipped, the rest a new line",
       "ENCODING 65\nBITMAP\n" + row255 + "F" + std::string(40, ' ') + "ABCD\n" + RowLines(Diagonal, 10),
       {{65,
         {0x0001, 0xABCD, 0x8000, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x0040}}}},
      {"256 bytes then LF: the 256th is skipped, the LF gives an empty line",
       "ENCODING 65\nBITMAP\n" + row255 + "2\n" + RowLines(Diagonal, 11),
       {{65,
         {0x0001, 0x8000, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x0040, 0x0020}}}},
      {"the tail of a cut comment line is a line of its own",
       "ENCODING 65\nCOMMENT " + std::string(247, '.') + "XBITMAP\n" + RowLines(Diagonal),
       {{65, Diagonal}}},
      {"empty and blank lines inside a bitmap",
       "ENCODING 65\nBITMAP\n\n\r\n" + RowLines(Diagonal, 3) + "\n\n   \n" +
           RowLines(Diagonal, 11).substr(15),
       {{65,
         {0x8000, 0x4000, 0x2000, 0x0000, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x0040, 0x0020}}}},
      {"NUL ends a line early; a line starting with NUL is empty",
       std::string(WithNuls, sizeof WithNuls - 1) + RowLines(Diagonal, 11),
       {{6,
         {0x000F, 0x8000, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x0040, 0x0020}}}},
      {"repeated code: the last glyph wins",
       GlyphRecord("ENCODING 65", RowLines(Diagonal)) + GlyphRecord("ENCODING 66", RowLines(Diagonal)) +
           GlyphRecord("ENCODING 65", RowLines(Filled)),
       {{65, Filled}, {66, Diagonal}}},
      {"a glyph without ENCODING takes the code before it",
       GlyphRecord("ENCODING 70", RowLines(Diagonal)) + GlyphRecord("", RowLines(Filled)),
       {{70, Filled}}},
      {"BITMAP before any ENCODING gets code 0",
       Header + GlyphRecord("", RowLines(Diagonal)) + GlyphRecord("ENCODING 65", RowLines(Filled)),
       {{0, Diagonal}, {65, Filled}}},
      {"codes walk in unsigned order",
       GlyphRecord("ENCODING -1", RowLines(Diagonal)) + GlyphRecord("ENCODING 32768", RowLines(Filled)) +
           GlyphRecord("ENCODING 32767", RowLines(Diagonal)) + GlyphRecord("ENCODING 32", RowLines(Filled)),
       {{0x0020, Filled}, {0x7FFF, Diagonal}, {0x8000, Filled}, {0xFFFF, Diagonal}}},
      {"properties that resemble the records",
       "STARTPROPERTIES 2\nCHARSET_ENCODING \"0\"\nENCODINGS 77\nBITMAP_FORMAT 1\nENDPROPERTIES\n" +
           GlyphRecord("ENCODING 65", RowLines(Diagonal)),
       {{65, Diagonal}}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.content), c.expected);
    std::string head;
    // The second run expects the same glyphs from an input that cannot seek, so line ends have to
    // be found without moving back in the file.
    EXPECT_EQ(LoadFromPipe(c.content, &head), c.expected) << "through a pipe";
    // These contents are short enough for the head to be the entire input; for longer files it
    // stops at BdfHeadBytes.
    EXPECT_EQ(head, c.content);
  }
  EXPECT_TRUE(m_messages.Texts().empty());
}

struct EncodingCase {
  const char* text;  // after "ENCODING "
  std::uint16_t code;
};

// The number after "ENCODING " is read as a 32-bit strtoul would, then cut to
// its low 16 bits: saturation and negation happen at 32 bits, not 64.
TEST_F(LoadBdfTest, EncodingNumbers) {
  // Worked numbers: 65601 is 0x10041, whose low 16 bits are 0x0041; -65601 is 0xFFFEFFBF modulo
  // 2^32, which leaves 0xFFBF. Text without a usable number still sets the code, to 0.
  const EncodingCase cases[] = {
      {"65", 0x0041},
      {"-1", 0xFFFF},
      {"65601", 0x0041},
      {"65536", 0x0000},
      {"4294967295", 0xFFFF},
      {"4294967296", 0xFFFF},            // saturates; a 64-bit reading would give 0
      {"4295032897", 0xFFFF},            // 2^32 + 65601 saturates too, not 0x0041
      {"99999999999999999999", 0xFFFF},  // beyond even 64 bits
      {"-4294967295", 0x0001},           // negated modulo 2^32
      {"-4294967296", 0xFFFF},           // too large before the sign counts
      {"-65601", 0xFFBF},
      {"-0", 0x0000},
      {"+66", 0x0042},
      {"  67", 0x0043},
      {"\t68", 0x0044},
      {"69abc", 0x0045},
      {"0x46", 0x0000},  // decimal: the x ends the number
      {"abc", 0x0000},
      {"", 0x0000},
      {"- 5", 0x0000},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(std::string("ENCODING ") + c.text);
    // Exactly one glyph is expected, so a line that was not taken as the record would show only
    // where the expected code is not 0, the code a load starts with.
    EXPECT_EQ(Load(std::string("ENCODING ") + c.text + "\nBITMAP\n" + RowLines(Diagonal)),
              (std::vector<Glyph>{{c.code, Diagonal}}));
  }
}

// Works on LF text only: a CR already present would be kept and end up beside the new line end.
std::string ReplaceLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += lineEnd;
    else
      out += c;
  }
  return out;
}

// A CR alone ends a line, and the extra empty lines made by CR LF or doubled ends are skipped even
// between rows. That is why all four spellings must give the same glyphs.
TEST_F(LoadBdfTest, LineEndsGiveTheSameStore) {
  std::string text = Header;
  // Odd codes get Diagonal and even ones Filled, so a glyph that received its neighbour's rows
  // would show. A record here is 141 bytes, which makes 84,600 bytes of glyphs, more than 65,536.
  for (int code = 0x2121; code < 0x2121 + 600; ++code) {
    text += GlyphRecord("ENCODING " + std::to_string(code), RowLines(code % 2 ? Diagonal : Filled));
  }
  text += "ENDFONT\n";
  std::vector<Glyph> withLf = Load(text);
  // Pins the reference first; without it, loads that all came out empty would compare equal below.
  ASSERT_EQ(withLf.size(), 600u);
  for (const char* lineEnd : {"\r\n", "\r", "\n\n", "\r\n\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(lineEnd)));
    EXPECT_EQ(Load(ReplaceLineEnds(text, lineEnd)), withLf);
  }
}

// ---------------------------------------------------------------------------
// Failures.

// The reader shows nothing: it hands back the failure with string 3, and
// whoever asked tells the user.
TEST_F(LoadBdfTest, OpenFailureEmptiesTheStoreAndHandsBackString3) {
  const struct {
    const char* name;
    std::string fileName;
  } cases[] = {
      {"missing file", m_dir / "absent.bdf"},
      {"folder", m_dir.Path().string()},
      {"empty name", ""},
  };
  // The store is filled from this file before each failing load, so the test sees that a failed
  // open removes old glyphs and does not merely leave an empty store empty.
  std::string good = m_dir.Write("good.bdf", GlyphRecord("ENCODING 65", RowLines(Diagonal)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CGlyphStore store;
    ASSERT_TRUE(store.LoadBdf(good));
    ASSERT_EQ(store.size(), 1u);
    m_messages.Clear();
    // Taken after the good load and before the failing one, so a descriptor left open by the
    // failure makes the last check differ. The folder case matters here, since Linux lets a folder
    // be opened for reading.
    int before = OpenDescriptorCount();
    CFileException failure;
    EXPECT_FALSE(store.LoadBdf(c.fileName, &failure));
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.begin(), store.end());
    EXPECT_EQ(failure.m_nIDPrompt, unsigned{IDS_BDF_OPEN_FAILED});
    // GetMessage().text is the prompt alone; GetErrorMessage, checked in the next test, puts the
    // file name before it and the system's error text after it.
    EXPECT_EQ(failure.GetMessage().text, "BDFファイルのオープンに失敗しました。");
    EXPECT_EQ(failure.m_what, CFileException::What::input);
    EXPECT_EQ(failure.m_strFileName, c.fileName);
    EXPECT_NE(failure.m_lOsError, 0);
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(OpenDescriptorCount(), before);
  }
}

TEST_F(LoadBdfTest, InjectedOpenFailureHandsBackString3) {
  std::string good = m_dir.Write("good.bdf", GlyphRecord("ENCODING 65", RowLines(Diagonal)));
  CGlyphStore store;
  ASSERT_TRUE(store.LoadBdf(good));
  // The load above has already counted at least one open, so the failure is set for the current
  // count plus one, which is the next open.
  CFileFaults::FailNth(FileOp::Open, CFileFaults::CallCount(FileOp::Open) + 1, EMFILE);
  CFileException failure;
  EXPECT_FALSE(store.LoadBdf(good, &failure));
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(failure.GetErrorMessage(),
            good + ": BDFファイルのオープンに失敗しました。 (Too many open files)");
  EXPECT_TRUE(m_messages.Texts().empty());
}

// A file of several of the reader's reads: glyphs behind a comment block of
// `commentBytes`, so that the failing read can lie before, among or after them.
std::string ManyReadsFont(std::size_t commentBytes) {
  // A comment line is 8 + 55 + 1 = 64 bytes. For 300000 the loop writes 4688 lines, 300,032 bytes,
  // so the size is reached or passed by less than one line.
  std::string text = Header;
  for (std::size_t lines = 0; lines * 64 < commentBytes; ++lines)
    text += "COMMENT " + std::string(55, '.') + "\n";
  // Twenty glyphs with codes 1 to 20 follow the comments, and the test checks for that number
  // after a clean load.
  for (int code = 1; code <= 20; ++code)
    text += GlyphRecord("ENCODING " + std::to_string(code), RowLines(Filled));
  return text + "ENDFONT\n";
}

TEST_F(LoadBdfTest, ReadFailureThrowsAndClosesTheFile) {
  std::string name = m_dir.Write("font.bdf", ManyReadsFont(300000));
  // A clean load counts the reads, and shows that lines are found without
  // moving the file position back.
  CFileFaults::Reset();
  {
    CGlyphStore store;
    ASSERT_TRUE(store.LoadBdf(name));
    ASSERT_EQ(store.size(), 20u);
  }
  // Includes the read that returned nothing at the end of the file, which is why this same number
  // serves below as the index of the last read to fail.
  const unsigned reads = CFileFaults::CallCount(FileOp::Read);
  ASSERT_GE(reads, 3u) << "the file should take several reads";
  // Zero seeks means the reader keeps the bytes beyond a line end for the next line instead of
  // stepping back, and this is also what lets it read a pipe.
  EXPECT_EQ(CFileFaults::CallCount(FileOp::Seek), 0u);

  // The last case fails after every glyph has been read and still expects an exception, so a load
  // whose end was not confirmed does not count as complete. Its EINTR is expected to come out as
  // the error, not to lead to another try.
  const struct {
    const char* name;
    unsigned nth;
    int osError;
  } cases[] = {
      {"first read", 1, EIO},
      {"a later read", 2, EIO},
      {"the read that finds the end", reads, EINTR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls are counted from the last reset, so this makes `nth` relative to the load that
    // follows.
    CFileFaults::Reset();
    CFileFaults::FailNth(FileOp::Read, c.nth, c.osError);
    CGlyphStore store;
    int before = OpenDescriptorCount();
    try {
      // Unlike a failed open, which returns false, a failed read throws. Reaching the next line
      // therefore means that the failure was lost.
      store.LoadBdf(name);
      ADD_FAILURE() << "LoadBdf did not throw";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_lOsError, c.osError);
      EXPECT_EQ(e.m_strFileName, name);
      EXPECT_EQ(e.m_what, CFileException::What::input);
      EXPECT_EQ(e.m_nIDPrompt, 0u) << "the framework gives a file error that ends a command its text";
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_TRUE(m_messages.Texts().empty()) << "the exception is left to the front end";
  }
}

// No font comes near MaxBdfInputBytes; a longer input, or a device that never
// ends, stops the load with the file's exception once that much has been read.
TEST_F(LoadBdfTest, InputBeyondTheSizeLimitThrowsFileTooLarge) {
  // The files are a glyph and then zeros up to their size, sparse: to the
  // reader, NUL lines of 255 bytes and the one passed over.
  const struct {
    const char* name;
    const char* file;    // a scratch file's name, or a device
    std::uint64_t size;  // of the scratch file
    bool tooLarge;
  } cases[] = {
      {"/dev/zero", nullptr, 0, true},
      {"exactly the limit", "limit.bdf", MaxBdfInputBytes, false},
      {"one byte more", "beyond.bdf", MaxBdfInputBytes + 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string fileName = "/dev/zero";
    if (c.file) {
      fileName = m_dir.Write(c.file, GlyphRecord("ENCODING 65", RowLines(Diagonal)));
      // Growing a file this way fills it with zeros without writing them, so the size costs little
      // disk space and the glyph at the start stays as written.
      std::filesystem::resize_file(fileName, c.size);
    }
    CGlyphStore store;
    int before = OpenDescriptorCount();
    if (!c.tooLarge) {
      EXPECT_TRUE(store.LoadBdf(fileName));
      // The tail of zeros adds nothing, because a line that starts with NUL counts as empty, and
      // the one glyph in front is still complete.
      EXPECT_EQ(Walk(store), (std::vector<Glyph>{{65, Diagonal}}));
    } else {
      try {
        store.LoadBdf(fileName);
        ADD_FAILURE() << "LoadBdf did not throw";
      } catch (const CFileException& e) {
        // The limit is reported like any other file error, with EFBIG as the system error and the
        // file's name, so callers need no separate path for it.
        EXPECT_EQ(e.m_lOsError, EFBIG);
        EXPECT_EQ(e.m_strFileName, fileName);
        EXPECT_NE(e.GetErrorMessage().find("too large"), std::string::npos) << e.GetErrorMessage();
      }
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
    if (c.file) std::filesystem::remove(fileName);
  }
  EXPECT_TRUE(m_messages.Texts().empty());
}

// ---------------------------------------------------------------------------
// Real data: the Shinonome 12-dot JIS X 0208 font, converted from its PCF.

// A plain reading of a well-formed BDF file, independent of the reader.
std::map<std::uint16_t, Rows> ReadWellFormedBdf(const std::string& text) {
  // Works with less than the reader accepts: LF line ends, records in upper case and twelve proper
  // hex rows after BITMAP. std::stoul throws on a line without a number, so this is fit for a
  // converted font and not for the random files.
  std::map<std::uint16_t, Rows> glyphs;
  std::istringstream in(text);
  std::string line;
  unsigned long code = 0;
  while (std::getline(in, line)) {
    // rfind with position 0 tests for a prefix, and 9 is the length of "ENCODING ".
    // CHARSET_ENCODING does not match, as the word is not at the start of the line.
    if (line.rfind("ENCODING ", 0) == 0) code = std::stoul(line.substr(9));
    if (line != "BITMAP") continue;
    Rows rows{};
    for (std::uint16_t& row : rows) {
      std::getline(in, line);
      row = static_cast<std::uint16_t>(std::stoul(line, nullptr, 16));
    }
    // A repeated code overwrites the earlier entry, the same rule as in the store, so the two can
    // be compared directly.
    glyphs[static_cast<std::uint16_t>(code)] = rows;
  }
  return glyphs;
}

TEST_F(LoadBdfTest, ShinonomeFontInLfAndCrLf) {
  const char* font = "/usr/share/fonts/X11/misc/shnmk12.pcf.gz";
  std::string bdfName = m_dir / "shnmk12.bdf";
  // The font is converted at run time, so the test needs both pcf2bdf and the installed font;
  // without either it fails here with the program's own error text.
  const child_test::ProgramEnd pcf2bdf = child_test::RunProgram({"pcf2bdf", "-o", bdfName, font});
  ASSERT_EQ(pcf2bdf.exitStatus, 0) << "pcf2bdf " << font << ": " << pcf2bdf.err
                                   << " (scripts/install-deps installs both)";
  std::string text = ReadFileText(bdfName);
  // The lower bounds on size and glyph count stop a conversion that gave almost nothing from
  // passing as a match.
  ASSERT_GT(text.size(), 500000u);

  std::map<std::uint16_t, Rows> expected = ReadWellFormedBdf(text);
  ASSERT_GT(expected.size(), 6000u);
  std::vector<Glyph> expectedWalk;
  // The map runs through its codes in ascending unsigned order, which is the order of the store's
  // walk, so no sorting is needed.
  for (const auto& [code, rows] : expected) expectedWalk.push_back({code, rows});

  CGlyphStore store;
  ASSERT_TRUE(store.LoadBdf(bdfName));
  EXPECT_EQ(Walk(store), expectedWalk);
  EXPECT_EQ(Load(ReplaceLineEnds(text, "\r\n")), expectedWalk);
}

// ---------------------------------------------------------------------------
// Any bytes give a store and true. Files of records, rows, long lines, NUL,
// CR and LF in random order, several buffers long, against a model of the
// reader that works on the whole file in memory.

std::uint32_t ModelNumber(const std::string& text, int base) {
  std::size_t i = 0;
  // strchr also finds the NUL that closes the set, so without the first test a NUL in the text
  // would count as a member.
  auto isOneOf = [](const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; };
  while (i < text.size() && isOneOf(" \t\n\v\f\r", text[i])) ++i;
  bool negative = false;
  // Either sign is stepped over, but just a minus is remembered. A second sign or a blank after it
  // is no digit, so "- 5" ends as 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const char* digits = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
  bool prefix = text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0;
  // The prefix is skipped only when a hex digit follows. "0x" alone keeps its 0 as the number and
  // stops at the x, which gives 0.
  if (base == 16 && prefix && i + 2 < text.size() && isOneOf(digits, text[i + 2])) i += 2;
  std::size_t end = i;
  while (end < text.size() && isOneOf(digits, text[end])) ++end;
  if (end == i) return 0;
  // strtoull sets errno on overflow but does not clear it on success, so an older ERANGE would
  // look like a number that is too large.
  errno = 0;
  unsigned long long magnitude = std::strtoull(text.substr(i, end - i).c_str(), nullptr, base);
  // Saturation comes before the sign: -4294967296 gives 0xFFFFFFFF and is not negated, while
  // -4294967295 still fits and becomes 1.
  if (errno == ERANGE || magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  auto value = static_cast<std::uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

// Runs over the file with three pieces of state: the current code, whether a bitmap is open, and
// the next row. The code outlives its glyph, so a glyph without ENCODING takes the one before it,
// and a bitmap still open at the end is dropped.
std::vector<Glyph> ModelLoad(const std::string& file) {
  std::map<std::uint16_t, Rows> glyphs;
  bool inBitmap = false;
  unsigned row = 0;
  std::uint32_t code = 0;
  Rows rows{};
  for (std::size_t at = 0; at < file.size();) {
    std::string chunk = file.substr(at, 255);
    // Without a line end in the chunk find_first_of gives npos, and the minimum turns that into
    // the chunk's size.
    std::size_t length = std::min(chunk.find_first_of("\r\n"), chunk.size());
    // The extra 1 passes over the line end or, after a full chunk without one, the 256th byte,
    // whatever it is. After CR LF the LF then forms an empty line, which is skipped below.
    at += length + 1;
    std::string line = chunk.substr(0, length);
    // Cut at the NUL after the line end has been found, so what follows the NUL is consumed with
    // its line and does not become a line of its own.
    line = line.substr(0, line.find('\0'));
    if (line.empty()) continue;
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Checked before the records, since inside a bitmap any line that is not empty is a row. After
    // eleven rows ENDCHAR becomes the twelfth, with value 0x000E.
    if (inBitmap) {
      rows[row++] = static_cast<std::uint16_t>(ModelNumber(line, 16));
      if (row == GlyphRowCount) {
        // Stored when the twelfth row is in and not before. `rows` needs no clearing between
        // glyphs, because all twelve entries have been written again by then.
        glyphs[static_cast<std::uint16_t>(code)] = rows;
        inBitmap = false;
      }
    } else if (upper == "BITMAP") {
      inBitmap = true;
      row = 0;
    } else if (upper.rfind("ENCODING ", 0) == 0) {
      // Kept at 32 bits and cut to 16 when a glyph is stored; the number is read from the line
      // itself, not from its upper case copy.
      code = ModelNumber(line.substr(9), 10);
    }
  }
  std::vector<Glyph> walk;
  for (const auto& [c, r] : glyphs) walk.push_back({c, r});
  return walk;
}

// Ten of the sixteen choices write a row line and the other six the disturbances, so bitmaps are
// often completed but hit by odd input. The result may pass `size` by part of the last piece.
std::string RandomBdfBytes(std::mt19937& random, std::size_t size) {
  static const char* const pieces[] = {
      "BITMAP ", "bitmap", "ENCODING ",  "encoding ", "ENCODING\t", "-",  "+",
      "0x",      " ",      "4294967296", "65601",     "ENDCHAR",    "zz",
  };
  static const char* const lineEnds[] = {"\n", "\r\n", "\r"};
  std::string bytes;
  while (bytes.size() < size) {
    switch (random() % 16) {
      case 0:
        // Runs of 200 to 599 digits fall on both sides of the 255-byte cut and may leave a tail
        // that is a line of its own.
        bytes += std::string(200 + random() % 400, static_cast<char>('0' + random() % 10));
        break;
      case 1:
        bytes += static_cast<char>(random());
        break;
      case 2:
        bytes += '\0';
        break;
      case 3:
        // Added without a line end, so the next piece joins the same line and makes near misses,
        // such as BITMAP with a digit behind it.
        bytes += pieces[random() % std::size(pieces)];
        break;
      case 4:
        bytes += "BITMAP";
        bytes += lineEnds[random() % 3];
        break;
      case 5:
        // The shift of 0 to 31 bits spreads the codes over all magnitudes, negative ones included,
        // where unshifted values would nearly all be large.
        bytes += "ENCODING " + std::to_string(static_cast<int>(random()) >> (random() % 32));
        bytes += lineEnds[random() % 3];
        break;
      default: {
        char row[16];
        // The width is a minimum of 1 to 6 digits and the value has up to 24 bits, so rows longer
        // than four digits occur and have to be cut to their low 16 bits.
        std::snprintf(row, sizeof row, "%0*X", 1 + static_cast<int>(random() % 6),
                      static_cast<unsigned>(random() & 0xFFFFFF));
        bytes += row;
        bytes += lineEnds[random() % 3];
      }
    }
  }
  return bytes;
}

TEST_F(LoadBdfTest, RandomBytesMatchTheModel) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The standard fixes the sequence of mt19937, so a seed named in a failure gives the same
    // numbers again.
    std::mt19937 random(seed);
    std::string bytes = RandomBdfBytes(random, 150000 + random() % 100000);
    std::vector<Glyph> expected = ModelLoad(bytes);
    EXPECT_GT(expected.size(), 50u) << "the generator should make glyphs";
    EXPECT_EQ(Load(bytes), expected);
  }
}

// ---------------------------------------------------------------------------
// The reader that takes each line with a 255-byte read and a seek back, held
// against LoadBdf where LoadBdf's own reads of the file end: inside a row, a
// record, a CR LF pair, a line cut at 255 bytes and its passed-over byte.

std::vector<Glyph> FromSeekBack(const seek_back::Walked& walked) {
  // Pairs the bytes high first, exactly as Walk does, so results of the two readers can be
  // compared as the same type.
  std::vector<Glyph> glyphs;
  for (const auto& [code, bytes] : walked) {
    Glyph glyph{code, {}};
    for (unsigned row = 0; row < GlyphRowCount; ++row)
      glyph.rows[row] = static_cast<std::uint16_t>(bytes[2 * row] << 8 | bytes[2 * row + 1]);
    glyphs.push_back(glyph);
  }
  return glyphs;
}

// Gives the reference result for a file on disk. It takes a file name and not a content, so that
// both readers open the very same file.
std::vector<Glyph> LoadBySeekingBack(const std::string& fileName) {
  seek_back::Glyphs glyphs;
  EXPECT_TRUE(seek_back::LoadBdf(fileName, glyphs));
  return FromSeekBack(seek_back::InCodeOrder(glyphs));
}

TEST_F(LoadBdfTest, LinesAcrossTheReadsMatchTheSeekBackReader) {
  // Lines of every kind, CR LF and NUL among them, and a 300-byte row line.
  const std::string piece = "ENCODING 4660\r\nBITMAP\r\n" + std::string(254, ' ') + "1F" +
                            std::string(44, '0') + "\n" + RowLines(Diagonal, 5) +
                            std::string(
                                "1\0"
                                "2\r",
                                4) +
                            "+0x7f\r\n" + RowLines(Filled, 4) + "encoding 65601\nbitmap\n" +
                            RowLines(Diagonal);
  std::string name = m_dir / "font.bdf";
  unsigned compared = 0;
  for (std::size_t boundary : {std::size_t{1} << 16, std::size_t{2} << 16}) {
    // A filler of glyphs, then the piece from every offset to the boundary.
    std::string filler = Header;
    // The loop ends with at least boundary - piece.size() bytes, so the resize below cuts the
    // filler, perhaps inside a record. That does no harm, as both readers get the same bytes. The
    // modulo keeps the codes within 16 bits.
    while (filler.size() + piece.size() < boundary)
      filler += GlyphRecord("ENCODING " + std::to_string(filler.size() % 60000), RowLines(Filled));
    filler.resize(boundary - piece.size() - 1, '\n');
    // At shift 0 the piece ends one byte before the boundary, and at the last shift it starts
    // right on it, so in between the boundary passes through every byte of the piece.
    for (std::size_t shift = 0; shift <= piece.size() + 1; ++shift) {
      std::string text = filler + std::string(shift, '\n') + piece + "ENDFONT\n";
      m_dir.Write("font.bdf", text);
      std::vector<Glyph> expected = LoadBySeekingBack(name);
      ASSERT_FALSE(expected.empty());
      CGlyphStore store;
      ASSERT_TRUE(store.LoadBdf(name));
      // ASSERT stops at the first difference, since neighbouring shifts would probably fail as
      // well and repeat long glyph lists.
      ASSERT_EQ(Walk(store), expected) << "the piece " << shift << " bytes later, boundary " << boundary;
      ++compared;
    }
  }
  // Each boundary takes piece.size() + 2 shifts, so a full run makes 2 * piece.size() + 4
  // comparisons.
  EXPECT_GT(compared, 2 * piece.size());
}

// Real 6-dot and 12-dot fonts, whose glyphs are twelve rows of two or four
// digits, and the same with each glyph's rows disturbed in one of the ways a
// font may write them.
TEST_F(LoadBdfTest, RealFontsMatchTheSeekBackReader) {
  const struct {
    const char* name;
    const char* pcf;
  } fonts[] = {
      {"6-dot Shinonome", "/usr/share/fonts/X11/misc/shnm6x12r.pcf.gz"},
      {"12-dot Shinonome", "/usr/share/fonts/X11/misc/shnmk12.pcf.gz"},
  };
  // Each turns the first row line of every glyph into another spelling.
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Some spellings
    // change the value: for FFF0 the shorter row gives 0xFF0, the NUL leaves F, and the g leaves
    // FFF. Lower case, CR LF, the blank line and the prefix keep it.
    std::string (*respell)(const std::string& row);
  } respellings[] = {
      {"as written", [](const std::string& row) { return row; }},
      {"CR LF", [](const std::string& row) { return row + "\r"; }},
      {"lower case",
       [](const std::string& row) {
         std::string lower = row;
         for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return lower;
       }},
      {"one digit more", [](const std::string& row) { return "1" + row; }},
      {"one digit less", [](const std::string& row) { return row.substr(1); }},
      {"a blank line before", [](const std::string& row) { return "\n" + row; }},
      {"a NUL in place of a digit",
       [](const std::string& row) { return row.substr(0, 1) + std::string(1, '\0') + row.substr(2); }},
      {"a letter past F in place of the last digit",
       [](const std::string& row) { return row.substr(0, row.size() - 1) + "g"; }},
      {"a prefix", [](const std::string& row) { return "0x" + row; }},
  };
  for (const auto& font : fonts) {
    std::string bdfName = m_dir / "font.bdf";
    const child_test::ProgramEnd pcf2bdf = child_test::RunProgram({"pcf2bdf", "-o", bdfName, font.pcf});
    ASSERT_EQ(pcf2bdf.exitStatus, 0) << "pcf2bdf " << font.pcf << ": " << pcf2bdf.err
                                     << " (scripts/install-deps installs both)";
    const std::string text = ReadFileText(bdfName);
    for (const auto& respelling : respellings) {
      SCOPED_TRACE(std::string(font.name) + ", first rows " + respelling.name);
      std::string changed;
      std::istringstream in(text);
      bool firstRow = false;
      for (std::string line; std::getline(in, line);) {
        changed += (firstRow ? respelling.respell(line) : line) + "\n";
        // Set after the line has been written, so it describes the line before the next one:
        // BITMAP itself is copied as it is and just the row after it is respelled.
        firstRow = line == "BITMAP";
      }
      std::string name = m_dir.Write("changed.bdf", changed);
      std::vector<Glyph> expected = LoadBySeekingBack(name);
      // The bound has to hold for the smaller font and for all spellings, as none of them removes
      // a row.
      ASSERT_GT(expected.size(), 90u);
      CGlyphStore store;
      ASSERT_TRUE(store.LoadBdf(name));
      EXPECT_EQ(Walk(store), expected);
    }
  }
}

TEST_F(LoadBdfTest, RandomBytesMatchTheSeekBackReader) {
  for (unsigned seed : {11u, 12u, 13u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The files run from 200,000 to about 300,000 bytes, beyond both boundaries used in the test
    // of shifted lines.
    std::string name = m_dir.Write("font.bdf", RandomBdfBytes(random, 200000 + random() % 100000));
    std::vector<Glyph> expected = LoadBySeekingBack(name);
    EXPECT_GT(expected.size(), 50u) << "the generator should make glyphs";
    CGlyphStore store;
    std::string head;
    ASSERT_TRUE(store.LoadBdf(name, nullptr, &head));
    EXPECT_EQ(Walk(store), expected);
    // A bare EXPECT_TRUE keeps a mismatch to this message, where EXPECT_EQ would print both byte
    // strings.
    EXPECT_TRUE(head == ReadFileText(name).substr(0, BdfHeadBytes)) << "the head is the file's start";
    EXPECT_EQ(LoadFromPipe(ReadFileText(name)), expected) << "through a pipe";
  }
}

// ---------------------------------------------------------------------------
// The store: walked both ways in code order, found by code, and holding only
// the last file's glyphs.

TEST_F(LoadBdfTest, StoreWalksBothWaysAndHoldsOnlyTheLastFile) {
  CGlyphStore store;
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(store.begin(), store.end());
  EXPECT_EQ(store.Find(0), nullptr);

  // Given out of order on purpose, with both ends of the range, the two codes around 0x8000 that a
  // signed comparison would misplace, and three neighbours from 0x003F to 0x0041.
  const std::uint16_t firstCodes[] = {0xFFFF, 0x0000, 0x0040, 0x003F, 0x0041, 0x7FFF, 0x8000, 0x2121};
  std::string first;
  // The first row of each glyph is its own code, so a lookup that returned another glyph's rows
  // would show.
  for (std::uint16_t code : firstCodes)
    first += GlyphRecord("ENCODING " + std::to_string(code), RowLines(With(Filled, 0, code)));
  ASSERT_TRUE(store.LoadBdf(m_dir.Write("first.bdf", first)));

  std::vector<std::uint16_t> ascending(std::begin(firstCodes), std::end(firstCodes));
  std::sort(ascending.begin(), ascending.end());
  std::vector<std::uint16_t> forward, backward;
  for (const GlyphBitmap& glyph : store) forward.push_back(glyph.code);
  // The end iterator refers to no glyph, so it is decremented before it is read. Inserting at the
  // front turns the backward walk into ascending order again.
  for (auto at = store.end(); at != store.begin();) backward.insert(backward.begin(), (--at)->code);
  EXPECT_EQ(forward, ascending);
  EXPECT_EQ(backward, ascending);
  EXPECT_EQ(store.size(), ascending.size());
  for (std::uint16_t code : ascending) {
    SCOPED_TRACE(code);
    const std::uint8_t* rows = store.Find(code);
    // ASSERT, because the next line reads through the pointer.
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[0] << 8 | rows[1], code);
  }
  // These absent codes lie right beside stored ones, so a search that settled for the nearest
  // glyph would be caught.
  for (std::uint16_t code : {0x0001, 0x003E, 0x0042, 0x7FFE, 0x8001, 0xFFFE})
    EXPECT_EQ(store.Find(code), nullptr);

  // A second file in the same store: nothing of the first is left.
  ASSERT_TRUE(store.LoadBdf(m_dir.Write("second.bdf", GlyphRecord("ENCODING 64", RowLines(Diagonal)))));
  // Code 64 was in the first file too, with Filled rows, so this also shows that its old rows were
  // replaced.
  EXPECT_EQ(Walk(store), (std::vector<Glyph>{{0x0040, Diagonal}}));
  EXPECT_EQ(store.Find(0xFFFF), nullptr);
  EXPECT_EQ(store.Find(0x0000), nullptr);
  EXPECT_EQ(std::prev(store.end())->code, 0x0040);
  EXPECT_EQ(std::next(store.begin()), store.end());
}

}  // namespace
