// WriteFile: the file layout, the checksums, and that a failure never loses
// or damages a font already at the target.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>

#include "BuiltTables.h"
#include "framework/File.h"
#include "res/Resource.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScratchDir.h"

namespace {

using Inspect = BuiltTables;

constexpr std::uint32_t WholeFileSum = 0xB1B0AFBA;

std::uint32_t Be32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return GetBe32(&bytes.at(at));
}

struct DirectoryRecord {
  std::string tag;
  std::uint32_t checksum;
  std::uint32_t offset;
  std::uint32_t length;
};

DirectoryRecord RecordAt(const std::vector<std::uint8_t>& file, unsigned index) {
  const std::size_t at = 12 + 16 * index;
  return {std::string(reinterpret_cast<const char*>(&file.at(at)), 4), Be32At(file, at + 4),
          Be32At(file, at + 8), Be32At(file, at + 12)};
}

std::vector<std::uint8_t> TableBytes(const std::vector<std::uint8_t>& file, const DirectoryRecord& record) {
  return std::vector<std::uint8_t>(file.begin() + record.offset,
                                   file.begin() + record.offset + record.length);
}

// Distinct bitmaps for a spread of codes, so that two conversions differ.
void AddSomeGlyphs(CTtfBuilder& builder, unsigned seed) {
  std::mt19937 random(seed);
  const std::uint16_t codes[] = {0x20, 0x41, 0x7E, 0xA0, 0xDF, 0x8140, 0x889F, 0x9FFC, 0xE040, 0xFCFC};
  for (std::uint16_t code : codes) {
    std::uint8_t rows[24];
    for (std::uint8_t& byte : rows) byte = static_cast<std::uint8_t>(random());
    builder.AddGlyph(code, rows);
  }
}

class TtfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { CFileFaults::Reset(); }
  void TearDown() override { CFileFaults::Reset(); }

  // A fresh conversion with no glyph, written to `path`; a failure goes to
  // m_failure.
  bool WriteEmptyFont(const std::string& path) {
    m_builder.Prepare();
    m_failure = CFileException();
    return m_builder.WriteFile(path, &m_failure);
  }

  // The failure that the writer hands back, and no message box: the writer
  // shows nothing itself.
  void ExpectFailure(unsigned nIDPrompt, const std::string& path, int osError) {
    EXPECT_EQ(m_failure.m_what, CFileException::What::output);
    EXPECT_EQ(m_failure.m_nIDPrompt, nIDPrompt);
    EXPECT_EQ(m_failure.m_strFileName, path) << "the font as it was asked for";
    if (osError != 0) {
      EXPECT_EQ(m_failure.m_lOsError, osError);
    }
    EXPECT_NE(m_failure.m_lOsError, 0) << "the system's reason";
    EXPECT_TRUE(m_messages.Texts().empty());
  }

  ScratchDir m_folder;
  MessageBoxRecorder m_messages;
  CTtfBuilder m_builder;
  CFileException m_failure;
};

class EmptyFontTest : public TtfWriterTest {
 protected:
  void SetUp() override {
    TtfWriterTest::SetUp();
    ASSERT_TRUE(WriteEmptyFont(m_folder.File("zelmio12.ttf")));
    m_file = ReadWholeFile(m_folder.File("zelmio12.ttf"));
  }
  std::vector<std::uint8_t> m_file;
};

TEST_F(EmptyFontTest, SucceedsSilently) {
  EXPECT_TRUE(m_messages.Texts().empty());
  EXPECT_EQ(m_failure.m_nIDPrompt, 0u) << "no failure handed back";
  EXPECT_EQ(m_folder.Entries(), std::set<std::string>{"zelmio12.ttf"});
}

TEST_F(EmptyFontTest, OffsetTableAndLength) {
  EXPECT_EQ(FontFileLength, 299124u);
  ASSERT_EQ(m_file.size(), FontFileLength);
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(m_file.begin(), m_file.begin() + 12)),
            "00 01 00 00 00 0D 00 80 00 03 00 50");
}

struct LayoutCase {
  const char* tag;
  std::uint32_t offset;
  std::uint32_t length;
};

// In record order, ascending tags; the tables lie in the file in another order.
const LayoutCase LayoutCases[] = {
    {"EBDT", 94648, 204475}, {"EBLC", 93948, 216}, {"EBSC", 94164, 484}, {"OS/2", 412, 86},
    {"cmap", 1144, 1282},    {"head", 220, 54},    {"hhea", 276, 36},    {"hmtx", 2428, 45760},
    {"maxp", 348, 32},       {"name", 500, 642},   {"post", 380, 32},    {"vhea", 312, 36},
    {"vmtx", 48188, 45760},
};

TEST_F(EmptyFontTest, DirectoryRecordsHoldTheFixedLayout) {
  ASSERT_EQ(m_file.size(), FontFileLength);
  for (unsigned index = 0; index < std::size(LayoutCases); ++index) {
    const LayoutCase& c = LayoutCases[index];
    SCOPED_TRACE(c.tag);
    const DirectoryRecord record = RecordAt(m_file, index);
    EXPECT_EQ(record.tag, c.tag);
    EXPECT_EQ(record.offset, c.offset);
    EXPECT_EQ(record.length, c.length);
  }
}

TEST_F(EmptyFontTest, TablesAreFollowedByZeroPaddingOnly) {
  ASSERT_EQ(m_file.size(), FontFileLength);
  // Between the directory (220 bytes) and the first table nothing is needed.
  std::vector<bool> covered(m_file.size(), false);
  std::fill(covered.begin(), covered.begin() + 220, true);
  for (unsigned index = 0; index < std::size(LayoutCases); ++index) {
    const DirectoryRecord record = RecordAt(m_file, index);
    SCOPED_TRACE(record.tag);
    EXPECT_EQ(record.offset % 4, 0u);
    std::fill(covered.begin() + record.offset, covered.begin() + record.offset + record.length, true);
  }
  for (std::size_t at = 0; at < m_file.size(); ++at) {
    if (!covered[at]) {
      EXPECT_EQ(m_file[at], 0) << "padding byte at " << at;
    }
  }
  // 2 bytes after head, OS/2, name and cmap, 1 after EBDT: 9 in all.
  EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 9);
}

TEST_F(EmptyFontTest, ChecksumsMatchTheTablesInTheFile) {
  ASSERT_EQ(m_file.size(), FontFileLength);
  for (unsigned index = 0; index < std::size(LayoutCases); ++index) {
    const DirectoryRecord record = RecordAt(m_file, index);
    SCOPED_TRACE(record.tag);
    std::vector<std::uint8_t> table = TableBytes(m_file, record);
    // head's record sums the table as it was before checkSumAdjustment.
    if (record.tag == "head") std::fill(table.begin() + 8, table.begin() + 12, 0);
    EXPECT_EQ(record.checksum, TableChecksum(table));
  }
  EXPECT_EQ(RecordAt(m_file, 6).checksum, 0x01DD2D8Eu) << "hhea";
  EXPECT_EQ(RecordAt(m_file, 4).checksum, 0x66C3426Bu) << "cmap";
}

TEST_F(EmptyFontTest, WholeFileSumsToTheMagicValue) {
  ASSERT_EQ(m_file.size(), FontFileLength);
  EXPECT_EQ(TableChecksum(m_file), WholeFileSum);
}

// The file holds the builder's serialisation, and writing it changed
// nothing the next serialisation reads.
TEST_F(EmptyFontTest, FileIsTheSerialisationAndWritingLeavesTheBuilderAsItWas) {
  EXPECT_TRUE(m_builder.Serialise() == m_file);
}

// Three writes in a row, with and without glyphs placed in between, each give
// the font a fresh builder with the same glyphs gives.
TEST_F(TtfWriterTest, RepeatedWritesGiveTheRightFontEachTime) {
  struct Step {
    const char* name;
    unsigned glyphSeed;  // 0: no glyphs placed before this write
  };
  const Step steps[] = {{"first write, no glyphs", 0},
                        {"second write, unchanged", 0},
                        {"third write, glyphs placed", 3},
                        {"fourth write, unchanged", 0}};
  m_builder.Prepare();
  std::vector<unsigned> seedsSoFar;
  std::vector<std::uint8_t> previous;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.glyphSeed != 0) {
      AddSomeGlyphs(m_builder, step.glyphSeed);
      seedsSoFar.push_back(step.glyphSeed);
    }
    ASSERT_TRUE(m_builder.WriteFile(m_folder.File("zelmio12.ttf")));
    const std::vector<std::uint8_t> file = ReadWholeFile(m_folder.File("zelmio12.ttf"));

    CTtfBuilder fresh;
    fresh.Prepare();
    for (unsigned seed : seedsSoFar) AddSomeGlyphs(fresh, seed);
    ASSERT_TRUE(fresh.WriteFile(m_folder.File("fresh.ttf")));
    EXPECT_EQ(file.size(), FontFileLength);
    EXPECT_EQ(TableChecksum(file), WholeFileSum);
    EXPECT_TRUE(file == ReadWholeFile(m_folder.File("fresh.ttf")));
    if (!previous.empty()) {
      EXPECT_EQ(file == previous, step.glyphSeed == 0);
    }
    previous = file;
  }
}

TEST_F(TtfWriterTest, LayoutDoesNotDependOnTheGlyphs) {
  m_builder.Prepare();
  AddSomeGlyphs(m_builder, 1);
  ASSERT_TRUE(m_builder.WriteFile(m_folder.File("glyphs.ttf")));
  const std::vector<std::uint8_t> file = ReadWholeFile(m_folder.File("glyphs.ttf"));
  ASSERT_EQ(file.size(), FontFileLength);
  EXPECT_EQ(TableChecksum(file), WholeFileSum);
  for (unsigned index = 0; index < std::size(LayoutCases); ++index) {
    SCOPED_TRACE(LayoutCases[index].tag);
    EXPECT_EQ(RecordAt(file, index).offset, LayoutCases[index].offset);
    EXPECT_EQ(RecordAt(file, index).length, LayoutCases[index].length);
  }
}

TEST_F(TtfWriterTest, SecondConversionEqualsAFreshBuilder) {
  m_builder.Prepare();
  AddSomeGlyphs(m_builder, 1);
  ASSERT_TRUE(m_builder.WriteFile(m_folder.File("first.ttf")));
  m_builder.Prepare();
  AddSomeGlyphs(m_builder, 2);
  ASSERT_TRUE(m_builder.WriteFile(m_folder.File("second.ttf")));

  CTtfBuilder fresh;
  fresh.Prepare();
  AddSomeGlyphs(fresh, 2);
  ASSERT_TRUE(fresh.WriteFile(m_folder.File("fresh.ttf")));

  const std::vector<std::uint8_t> second = ReadWholeFile(m_folder.File("second.ttf"));
  EXPECT_EQ(second.size(), FontFileLength);
  EXPECT_TRUE(second == ReadWholeFile(m_folder.File("fresh.ttf")));
  EXPECT_FALSE(second == ReadWholeFile(m_folder.File("first.ttf")));
}

TEST_F(TtfWriterTest, PathWithoutFolderWritesIntoTheWorkingFolder) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(m_folder.Path());
  const bool written = WriteEmptyFont("zelmio12.ttf");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(written);
  EXPECT_EQ(m_folder.Entries(), std::set<std::string>{"zelmio12.ttf"});
  EXPECT_EQ(ReadWholeFile(m_folder.File("zelmio12.ttf")).size(), FontFileLength);
}

struct UmaskCase {
  mode_t umask;
  mode_t mode;
};

TEST_F(TtfWriterTest, NameAtTheLengthLimitIsWritten) {
  const std::string name = std::string(251, 'z') + ".ttf";
  EXPECT_TRUE(WriteEmptyFont(m_folder.File(name)));
  EXPECT_EQ(m_folder.Entries(), std::set<std::string>{name});
}

// A new font gets what the umask leaves of 0666; a replaced font keeps its
// own mode, whatever the umask.
TEST_F(TtfWriterTest, NewFontTakesTheUmaskAndAReplacedFontKeepsItsMode) {
  const std::string target = m_folder.File("zelmio12.ttf");
  for (const UmaskCase& c : {UmaskCase{022, 0644}, UmaskCase{027, 0640}, UmaskCase{0, 0666}}) {
    for (mode_t oldMode : {mode_t{0}, mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
      SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.umask << ", old mode 0" << oldMode);
      std::filesystem::remove(target);
      if (oldMode != 0) {
        WriteWholeFile(target, std::vector<std::uint8_t>(5000, 0x5A));
        ASSERT_EQ(::chmod(target.c_str(), oldMode), 0);
      }
      const mode_t previous = ::umask(c.umask);
      const bool written = WriteEmptyFont(target);
      ::umask(previous);
      ASSERT_TRUE(written);

      const std::vector<std::uint8_t> file = ReadWholeFile(target);
      EXPECT_EQ(file.size(), FontFileLength);
      EXPECT_EQ(TableChecksum(file), WholeFileSum);
      struct stat status {};
      ASSERT_EQ(::stat(target.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, oldMode != 0 ? oldMode : c.mode);
      EXPECT_EQ(m_folder.Entries(), std::set<std::string>{"zelmio12.ttf"});
    }
  }
}

// A name already taken by another file is passed over, never reused.
TEST_F(TtfWriterTest, TakenTemporaryNameIsRetried) {
  CFileFaults::FailNth(FileOp::Open, 1, EEXIST);
  EXPECT_TRUE(WriteEmptyFont(m_folder.File("zelmio12.ttf")));
  EXPECT_EQ(CFileFaults::CallCount(FileOp::Open), 2u);
  EXPECT_TRUE(m_messages.Texts().empty());
  EXPECT_EQ(m_folder.Entries(), std::set<std::string>{"zelmio12.ttf"});
}

struct CreateFailureCase {
  const char* name;
  std::string (*path)(const ScratchDir& folder);
};

const CreateFailureCase CreateFailureCases[] = {
    {"folder that does not exist", [](const ScratchDir& f) { return f.File("missing/zelmio12.ttf"); }},
    {"parent is a regular file",
     [](const ScratchDir& f) {
       WriteWholeFile(f.File("plain"), {1, 2, 3});
       return f.File("plain/zelmio12.ttf");
     }},
    {"path names a folder", [](const ScratchDir& f) { return f.Path().string() + "/"; }},
};

TEST_F(TtfWriterTest, FileThatCannotBeCreatedGivesTheCreateMessage) {
  for (const CreateFailureCase& c : CreateFailureCases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.path(m_folder);
    const std::set<std::string> before = m_folder.Entries();
    EXPECT_FALSE(WriteEmptyFont(path));
    ExpectFailure(IDS_TTF_CREATE_FAILED, path, 0);
    EXPECT_EQ(m_folder.Entries(), before);
  }
}

// Run as nobody, whom a folder of root's without write permission stops.
TEST_F(TtfWriterTest, FolderWithoutWritePermissionGivesTheCreateMessage) {
  const std::filesystem::path locked = m_folder.Path() / "locked";
  std::filesystem::create_directory(locked);
  ASSERT_EQ(::chmod(m_folder.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  // The child's report: empty, or the first check that failed.
  const std::string report = child_test::RunAsNobody([&]() -> std::string {
    if (WriteEmptyFont((locked / "zelmio12.ttf").string())) return "written";
    if (m_failure.m_nIDPrompt != IDS_TTF_CREATE_FAILED || m_failure.m_lOsError != EACCES) {
      return "another failure";
    }
    if (!m_messages.Texts().empty()) return "a message box";
    return "";
  });
  ::chmod(locked.c_str(), 0755);
  EXPECT_EQ(report, "");
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST_F(TtfWriterTest, RefusedOpenGivesTheCreateMessage) {
  CFileFaults::FailNth(FileOp::Open, 1, EACCES);
  EXPECT_FALSE(WriteEmptyFont(m_folder.File("zelmio12.ttf")));
  ExpectFailure(IDS_TTF_CREATE_FAILED, m_folder.File("zelmio12.ttf"), EACCES);
  EXPECT_TRUE(m_folder.Entries().empty());
}

const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::Write:
      return "Write";
    case FileOp::Read:
      return "Read";
    case FileOp::Seek:
      return "Seek";
    case FileOp::Flush:
      return "Flush";
    case FileOp::GetPosition:
      return "GetPosition";
    case FileOp::Sync:
      return "Sync";
    case FileOp::Rename:
      return "Rename";
    case FileOp::Open:
      return "Open";
    case FileOp::Remove:
      return "Remove";
    default:
      return "other";
  }
}

}  // namespace

// Shows a failing case's operation by name.
void PrintTo(FileOp op, std::ostream* out) {
  *out << OpName(op);
}

namespace {

class WriteFailureTest : public TtfWriterTest, public ::testing::WithParamInterface<FileOp> {
 protected:
  // How often one clean WriteFile calls the operation.
  unsigned CleanRunCalls(FileOp op) {
    CFileFaults::Reset();
    EXPECT_TRUE(WriteEmptyFont(m_folder.File("clean.ttf")));
    const unsigned calls = CFileFaults::CallCount(op);
    CFileFaults::Reset();
    std::filesystem::remove(m_folder.File("clean.ttf"));
    m_messages.Clear();
    return calls;
  }

  void ExpectWriteFailureAt(FileOp op, unsigned n, const std::string& target) {
    m_messages.Clear();
    m_builder.Prepare();
    CFileFaults::Reset();
    CFileFaults::FailNth(op, n, EIO);
    m_failure = CFileException();
    EXPECT_FALSE(m_builder.WriteFile(target, &m_failure));
    CFileFaults::Reset();
    ExpectFailure(IDS_TTF_WRITE_FAILED, target, EIO);
  }
};

// Every call of the operation, failing in turn, is a write failure that
// leaves the folder exactly as it was.
TEST_P(WriteFailureTest, EveryCallFailingLeavesTheFolderAsItWas) {
  const FileOp op = GetParam();
  const unsigned calls = CleanRunCalls(op);
  ASSERT_GE(calls, 1u) << OpName(op) << " is never called";
  const std::string target = m_folder.File("zelmio12.ttf");

  std::vector<std::uint8_t> oldFont(70000);
  std::mt19937 random(7);
  for (std::uint8_t& byte : oldFont) byte = static_cast<std::uint8_t>(random());
  WriteWholeFile(target, oldFont);
  for (unsigned n = 1; n <= calls; ++n) {
    SCOPED_TRACE(testing::Message() << OpName(op) << " call " << n << " of " << calls << ", existing font");
    ExpectWriteFailureAt(op, n, target);
    EXPECT_TRUE(ReadWholeFile(target) == oldFont);
    EXPECT_EQ(m_folder.Entries(), std::set<std::string>{"zelmio12.ttf"});
  }

  std::filesystem::remove(target);
  for (unsigned n = 1; n <= calls; ++n) {
    SCOPED_TRACE(testing::Message() << OpName(op) << " call " << n << " of " << calls << ", no font yet");
    ExpectWriteFailureAt(op, n, target);
    EXPECT_TRUE(m_folder.Entries().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(FileOps, WriteFailureTest,
                         ::testing::Values(FileOp::Write, FileOp::Sync, FileOp::Rename),
                         [](const testing::TestParamInfo<FileOp>& info) { return OpName(info.param); });

// The whole font goes to the file in one write and one sync, is renamed into
// place once, and nothing is read back or repositioned.
TEST_F(TtfWriterTest, OneWriteOneSyncOneRenameAndNoReadBack) {
  m_builder.Prepare();
  CFileFaults::Reset();
  ASSERT_TRUE(m_builder.WriteFile(m_folder.File("zelmio12.ttf")));
  struct CallCase {
    FileOp op;
    unsigned calls;
  };
  // Two syncs: the new file, then the folder that holds its new name. No
  // old font, so nothing is kept under a second name (no link).
  const CallCase cases[] = {{FileOp::Open, 1},   {FileOp::Write, 1},       {FileOp::Sync, 2},
                            {FileOp::Rename, 1}, {FileOp::Read, 0},        {FileOp::Seek, 0},
                            {FileOp::Flush, 0},  {FileOp::GetPosition, 0}, {FileOp::Remove, 0},
                            {FileOp::Link, 0}};
  for (const CallCase& c : cases) {
    EXPECT_EQ(CFileFaults::CallCount(c.op), c.calls) << OpName(c.op);
  }
}

// The serialisation takes any list of tables: the directory comes out in tag
// order with the offset table's search fields for the count, each table at
// the next multiple of 4 in the order given, and the whole file sums to the
// magic value through head's checkSumAdjustment.
TEST(SerialiseFontTest, LaysOutAnyListOfTables) {
  HeadTable head{};
  head.magicNumber = 0x5F0F3CF5;
  const std::vector<std::uint8_t> last = {1, 2, 3, 4, 5};
  const std::vector<std::uint8_t> first = {0xA0, 0xB0, 0xC0};
  const FontTable tables[] = {
      {MakeTag("head"), {BytesOf(head)}},
      {MakeTag("zzzz"), {std::span<const std::uint8_t>(last).first(2), std::span(last).subspan(2)}},
      {MakeTag("AAAA"), {std::span<const std::uint8_t>(first)}},
  };
  const std::vector<std::uint8_t> file = SerialiseFont(tables);
  ASSERT_EQ(file.size(), 128u);
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(file.begin(), file.begin() + 12)),
            "00 01 00 00 00 03 00 20 00 01 00 10");

  struct RecordCase {
    const char* tag;
    std::uint32_t offset;
    std::uint32_t length;
  };
  const RecordCase cases[] = {{"AAAA", 124, 3}, {"head", 60, 54}, {"zzzz", 116, 5}};
  const FontTables font(file);
  ASSERT_EQ(font.Records().size(), 3u);
  for (unsigned index = 0; index < 3; ++index) {
    const RecordCase& c = cases[index];
    SCOPED_TRACE(c.tag);
    const FontTableRecord record = font.Records()[index];
    EXPECT_EQ(record.tag, c.tag);
    EXPECT_EQ(record.offset, c.offset);
    EXPECT_EQ(record.length, c.length);
    std::vector<std::uint8_t> table = font.Table(c.tag);
    if (record.tag == "head") std::fill(table.begin() + 8, table.begin() + 12, 0);
    EXPECT_EQ(record.checksum, TableChecksum(table));
  }
  EXPECT_EQ(Hex(font.Table("zzzz")), "01 02 03 04 05");
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(file.begin() + 121, file.begin() + 124)), "00 00 00");
  EXPECT_EQ(TableChecksum(file), WholeFileSum);
}

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return bytes;
}

// The file is written from its pieces: the tables' own bytes, not copies
// (save head, which takes checkSumAdjustment, and what is laid out in
// place), with the directory and the padding between them; joined, they are
// the serialised font.
TEST(SerialiseFontTest, PiecesAreTheTablesOwnBytes) {
  HeadTable head{};
  head.magicNumber = 0x5F0F3CF5;
  const std::vector<std::uint8_t> large = Pattern(5001);
  const std::vector<std::uint8_t> odd = {7, 8, 9};
  const FontTable tables[] = {
      {MakeTag("head"), {BytesOf(head)}},
      {MakeTag("larg"), {std::span<const std::uint8_t>(large)}},
      {MakeTag("odd "),
       {std::span<const std::uint8_t>(odd), {2, [](std::uint8_t* place) { place[1] = 0xEE; }}}},
  };
  const CFontFileLayout layout(tables);
  const std::vector<std::uint8_t> file = SerialiseFont(tables);
  EXPECT_TRUE(layout.JoinedBytes() == file);
  EXPECT_EQ(layout.FileLength(), file.size());
  std::size_t length = 0;
  bool largeInPlace = false;
  for (std::span<const std::uint8_t> piece : layout.Pieces()) {
    length += piece.size();
    largeInPlace |= piece.data() == large.data() && piece.size() == large.size();
    EXPECT_NE(piece.data(), reinterpret_cast<const std::uint8_t*>(&head)) << "head is summed, then adjusted";
  }
  EXPECT_EQ(length, file.size());
  EXPECT_TRUE(largeInPlace) << "a table's bytes are written from where they are";
  EXPECT_EQ(Hex(FontTables(file).Table("odd ")), "07 08 09 00 EE");
  EXPECT_EQ(TableChecksum(file), WholeFileSum);
}

struct ChecksumCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint32_t expected;
};

TEST(OpenTypeChecksumTest, SumsBigEndianWordsCompletingTheLastWithZeros) {
  const std::vector<std::uint8_t> long_ = Pattern(2995);
  // Bytes of 0xFF fill every place's sum fastest: past 4096 bytes, the sums
  // run on beyond what one round of 16-byte blocks may gather.
  const std::vector<std::uint8_t> ones(16 * 600 + 7, 0xFF);
  const std::vector<std::uint8_t> longer = Pattern(16 * 1000 + 13);
  const ChecksumCase cases[] = {
      {"6 bytes, last word completed with zeros", {1, 2, 3, 4, 5, 6}, 0x06080304},
      {"5 bytes", {1, 2, 3, 4, 5}, 0x06020304},
      {"empty", {}, 0},
      {"sum wraps modulo 2^32", std::vector<std::uint8_t>(8, 0xFF), 0xFFFFFFFE},
      {"a long odd length against the test's own sum", long_, TableChecksum(long_)},
      {"bytes of 0xFF beyond 256 blocks of 16", ones, TableChecksum(ones)},
      {"a pattern beyond 256 blocks of 16", longer, TableChecksum(longer)},
  };
  for (const ChecksumCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenTypeChecksum(c.bytes), c.expected);
  }
}

// A table's pieces may end anywhere in a word: summed piece by piece, cut at
// every pair of points (empty pieces too), the sum is that of the bytes
// joined.
TEST(OpenTypeChecksumTest, PiecesCutAnywhereSumAsTheirBytesJoined) {
  const std::vector<std::uint8_t> bytes = Pattern(23);
  const std::uint32_t joined = TableChecksum(bytes);
  const std::span<const std::uint8_t> all(bytes);
  for (std::size_t first = 0; first <= bytes.size(); ++first) {
    for (std::size_t second = first; second <= bytes.size(); ++second) {
      COpenTypeChecksum checksum;
      checksum.Add(all.first(first));
      checksum.Add(all.subspan(first, second - first));
      checksum.Add(all.subspan(second));
      EXPECT_EQ(checksum.Sum(), joined) << "cut at " << first << " and " << second;
    }
  }
  // Long pieces whose words begin in the piece before, at each place.
  const std::vector<std::uint8_t> longBytes = Pattern(16 * 300 + 5);
  const std::span<const std::uint8_t> longAll(longBytes);
  for (std::size_t cut : {1, 2, 3, 4, 17, 4097}) {
    COpenTypeChecksum checksum;
    checksum.Add(longAll.first(cut));
    checksum.Add(longAll.subspan(cut));
    EXPECT_EQ(checksum.Sum(), TableChecksum(longBytes)) << "cut at " << cut;
  }
}

}  // namespace
