// Reading a source font for split: the bytes through the file layer with
// their bound, gzip, compress and bzip2 unpacked within the same bound, and
// the checks and values of the font FreeType opens.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/split/UnicodeBitmapFont.h"
#include "framework/File.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDir.h"

namespace {

const std::string Fixture = std::string(PELLORIN_TEST_DATA) + "/split/mixed-12";
const char EfontPcf[] = "/usr/share/fonts/X11/misc/b12.pcf.gz";

// What gzip itself unpacks, as the oracle for FreeType's gzip stream.
std::string Gunzipped(const std::string& fileName) {
  const child_test::ProgramEnd gzip = child_test::RunProgram({"gzip", "-dc", fileName});
  EXPECT_EQ(gzip.exitStatus, 0) << gzip.err;
  return gzip.out;
}

std::string Gzipped(const ScratchDir& dir, const std::string& bytes) {
  const child_test::ProgramEnd gzip = child_test::RunProgram({"gzip", "-n", "-c", dir.Write("plain", bytes)});
  EXPECT_EQ(gzip.exitStatus, 0) << gzip.err;
  return gzip.out;
}

std::string Bzip2ed(const ScratchDir& dir, const std::string& bytes) {
  const std::string in = dir.Write("plain", bytes);
  EXPECT_EQ(std::system(("bzip2 -f '" + in + "'").c_str()), 0);
  return ReadFileText(in + ".bz2");
}

// What bzip2 and gzip (which reads compress's .Z too) unpack: the oracles.
std::string Unpacked(const ScratchDir& dir, const char* tool, const std::string& packed) {
  const std::string in = dir.Write("packed", packed);
  const std::string out = dir / "unpacked";
  EXPECT_EQ(std::system((std::string(tool) + " -dc '" + in + "' > '" + out + "'").c_str()), 0);
  return ReadFileText(out);
}

// compress's .Z format (LZW), written here because Debian's gzip reads it
// but nothing installed writes it. Codes stay 9 bits wide: a clear code
// comes before the decoder's table would outgrow them. The decoder reads
// codes in groups of eight, so a clear code also ends its group.
class CompressWriter {
 public:
  std::string Compress(std::string_view bytes) {
    m_out = {'\x1F', '\x9D', static_cast<char>(BlockMode | 16)};
    if (bytes.empty()) return m_out;
    std::unordered_map<std::uint32_t, unsigned> table;
    unsigned next = FirstFree;
    unsigned codes = 0;
    unsigned string = static_cast<unsigned char>(bytes[0]);
    for (unsigned char c : bytes.substr(1)) {
      const std::uint32_t key = string << 8 | c;
      if (auto found = table.find(key); found != table.end()) {
        string = found->second;
        continue;
      }
      Put(string);
      table.emplace(key, next++);
      if (++codes == CodesPerTable) {
        Put(ClearCode);
        while (m_bits % (8 * CodeBits) != 0) Put(0, 1);
        table.clear();
        next = FirstFree;
        codes = 0;
      }
      string = c;
    }
    Put(string);
    if (m_bits % 8 != 0) m_out += static_cast<char>(m_pending);
    return m_out;
  }

 private:
  static constexpr unsigned BlockMode = 0x80;
  static constexpr unsigned ClearCode = 256;
  static constexpr unsigned FirstFree = 257;
  static constexpr unsigned CodeBits = 9;
  // The decoder widens its codes once it has added entry 511, which it does
  // on the 256th code after a clear.
  static constexpr unsigned CodesPerTable = 255;

  // Least significant bit first, as compress packs its codes.
  void Put(unsigned code, unsigned width = CodeBits) {
    for (unsigned bit = 0; bit < width; ++bit, ++m_bits) {
      m_pending |= ((code >> bit) & 1) << (m_bits % 8);
      if (m_bits % 8 == 7) {
        m_out += static_cast<char>(m_pending);
        m_pending = 0;
      }
    }
  }

  std::string m_out;
  std::uint64_t m_bits = 0;
  unsigned m_pending = 0;
};

std::string Compressed(const ScratchDir&, const std::string& bytes) {
  return CompressWriter().Compress(bytes);
}

// One way of packing a font, with the tool that unpacks it for the oracle.
struct PackingCase {
  const char* name;
  std::function<std::string(const ScratchDir&, const std::string&)> pack;
  const char* unpackTool;
  bool throughFreeTypeBzip2;  // which a FreeType may be built without (Debian's is)
};

const PackingCase Packings[] = {
    {"gzip", Gzipped, "gzip", false},
    {"compress", Compressed, "gzip", false},
    {"bzip2", Bzip2ed, "bzip2", true},
};

// Whether FreeType on its own opens a bzip2-compressed PCF font.
bool FreeTypeUnpacksBzip2(const ScratchDir& dir) {
  const std::string packed = Bzip2ed(dir, ReadFileText(Fixture + ".pcf"));
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  const bool opened = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(packed.data()),
                                         static_cast<FT_Long>(packed.size()), 0, &face) == 0;
  if (opened) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return opened;
}

// Whether split unpacks this packing with the FreeType it runs on; where it
// cannot, it must say why.
bool UnpacksHere(const ScratchDir& dir, const PackingCase& packing) {
  if (!packing.throughFreeTypeBzip2 || FreeTypeUnpacksBzip2(dir)) return true;
  try {
    UnpackedSourceFont("f", packing.pack(dir, "text"));
    ADD_FAILURE() << packing.name << " unpacked where FreeType cannot unpack it";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.GetErrorMessage(),
              "f: a bzip2 file FreeType cannot unpack (FreeType: unimplemented feature)");
  }
  return false;
}

TEST(SourceFontBytesTest, ReadsTheWholeFileAndStopsPastTheBound) {
  ScratchDir dir;
  const std::string bytes = ReadFileText(Fixture + ".pcf");
  ASSERT_GT(bytes.size(), 65536u) << "more than one read of the file layer";
  EXPECT_EQ(ReadSourceFontFile(Fixture + ".pcf"), bytes);
  EXPECT_EQ(ReadSourceFontFile(dir.Write("empty", "")), "");
  try {
    ReadSourceFontFile("/dev/zero");
    ADD_FAILURE() << "/dev/zero was read to its end";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.GetErrorMessage(), "/dev/zero: too large for a font (over 256 MiB)");
    EXPECT_EQ(e.m_what, CFileException::What::input);
  }
  try {
    ReadSourceFontFile(dir / "absent.pcf");
    ADD_FAILURE() << "a missing file was read";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_lOsError, ENOENT);
    EXPECT_EQ(e.GetErrorMessage(),
              dir / "absent.pcf" + ": the font cannot be read (No such file or directory)");
  }
}

TEST(SourceFontBytesTest, UnpacksGzipAsGzipDoes) {
  ScratchDir dir;
  // A file smaller than one chunk of the unpacking, and larger ones.
  const std::string smallBdf = ReadFileText(Fixture + ".bdf");
  ASSERT_LT(smallBdf.size(), 40000u);
  EXPECT_EQ(UnpackedSourceFont("small.bdf.gz", Gzipped(dir, smallBdf)), smallBdf);
  for (const std::string& packed : {Fixture + ".pcf.gz", std::string(EfontPcf)}) {
    SCOPED_TRACE(packed);
    const std::string expected = Gunzipped(packed);
    ASSERT_GT(expected.size(), 40000u);
    EXPECT_EQ(UnpackedSourceFont(packed, ReadFileText(packed)), expected);
  }
  // One member is read, as fonts come in one. The file's last bytes, whose
  // size the unpacking takes as its first guess of the text's, are then
  // another member's: a much shorter one, and a much longer one.
  const std::string pcf = ReadFileText(Fixture + ".pcf");
  for (const std::string& second : {std::string("x"), pcf + pcf + pcf}) {
    SCOPED_TRACE(second.size());
    EXPECT_EQ(UnpackedSourceFont("two.gz", Gzipped(dir, pcf) + Gzipped(dir, second)), pcf);
  }
  // Bytes that are not gzip pass unchanged, whatever they are.
  for (const std::string& plain :
       {std::string(), std::string("\x1F"), smallBdf, std::string("\x1F\x8C rest")}) {
    EXPECT_EQ(UnpackedSourceFont("plain", plain), plain);
  }
}

// compress and bzip2 as their own tools unpack them, small and across
// several chunks, and the font opens from what comes out.
TEST(SourceFontBytesTest, UnpacksCompressAndBzip2AsTheirToolsDo) {
  ScratchDir dir;
  const std::string smallBdf = ReadFileText(Fixture + ".bdf");
  const std::string pcf = ReadFileText(Fixture + ".pcf");
  ASSERT_GT(pcf.size(), 65536u);
  for (const PackingCase& packing : Packings) {
    if (!UnpacksHere(dir, packing)) continue;
    for (const std::string* plain : {&smallBdf, &pcf}) {
      SCOPED_TRACE(std::string(packing.name) + (plain == &pcf ? " PCF" : " BDF"));
      const std::string packed = packing.pack(dir, *plain);
      ASSERT_LT(packed.size(), plain->size());
      ASSERT_EQ(Unpacked(dir, packing.unpackTool, packed), *plain) << "the oracle disagrees with the packing";
      EXPECT_EQ(UnpackedSourceFont("packed", packed), *plain);
    }
    CUnicodeBitmapFont font("packed", UnpackedSourceFont("packed", packing.pack(dir, pcf)));
    EXPECT_EQ(font.FamilyName(), "Fixture");
  }
}

// Each packing gives up to the bound and not a byte more, which split's
// bound of 256 MiB (below) applies to every one of them.
TEST(SourceFontBytesTest, EveryPackingStopsAtTheBound) {
  ScratchDir dir;
  constexpr std::size_t Bound = std::size_t{1} << 20;
  std::string text;
  for (unsigned line = 0; text.size() < Bound + 1; ++line)
    text += "COMMENT line " + std::to_string(line) + "\n";
  const std::string atTheBound = text.substr(0, Bound);
  const std::string overTheBound = text.substr(0, Bound + 1);
  for (const PackingCase& packing : Packings) {
    SCOPED_TRACE(packing.name);
    if (!UnpacksHere(dir, packing)) continue;
    EXPECT_EQ(UnpackedSourceFont("f", packing.pack(dir, atTheBound), Bound), atTheBound);
    try {
      UnpackedSourceFont("f", packing.pack(dir, overTheBound), Bound);
      ADD_FAILURE() << "one byte over the bound was unpacked";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.GetErrorMessage(), "f: too large for a font (over 1 MiB)");
    }
  }
}

// FreeType's drivers would unpack an inner layer again, without a bound and
// seeking back through it, for minutes; it is refused at once.
TEST(SourceFontBytesTest, ACompressedFileInsideACompressedFileIsRefused) {
  ScratchDir dir;
  const std::string pcf = ReadFileText(Fixture + ".pcf");
  for (const PackingCase& outer : Packings) {
    if (!UnpacksHere(dir, outer)) continue;
    for (const PackingCase& inner : Packings) {
      SCOPED_TRACE(std::string(outer.name) + " of " + inner.name);
      try {
        UnpackedSourceFont("twice", outer.pack(dir, inner.pack(dir, pcf)));
        ADD_FAILURE() << "the inner layer was taken for a font";
      } catch (const CFileException& e) {
        EXPECT_EQ(e.GetErrorMessage(),
                  "twice: a compressed file inside a compressed file; split unpacks one layer");
      }
    }
  }
}

// zlib checks a gzip file to its end: what it cannot read is refused with
// its reason, never taken as a shorter font.
TEST(SourceFontBytesTest, ABrokenGzipFileIsRefused) {
  ScratchDir dir;
  const std::string packed = Gzipped(dir, ReadFileText(Fixture + ".pcf"));
  auto changed = [&](std::size_t at, char to) {
    std::string bytes = packed;
    bytes[at] = to;
    return bytes;
  };
  struct BrokenCase {
    const char* what;
    std::string bytes;
    std::string message;
  };
  const BrokenCase cases[] = {
      {"cut off in the middle", packed.substr(0, packed.size() / 2), "g: a gzip file that ends too soon"},
      {"without its trailer", packed.substr(0, packed.size() - 8), "g: a gzip file that ends too soon"},
      {"a method other than deflate", changed(2, 7),
       "g: a broken gzip file (zlib: unknown compression method)"},
      {"a wrong check sum", changed(packed.size() - 8, static_cast<char>(packed[packed.size() - 8] ^ 1)),
       "g: a broken gzip file (zlib: incorrect data check)"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      UnpackedSourceFont("g", c.bytes);
      ADD_FAILURE() << "unpacked";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.GetErrorMessage(), c.message);
    }
  }
}

TEST(SourceFontBytesTest, AGzipBombStopsAtTheBound) {
  ScratchDir dir;
  // 300 MiB of zeros pack into about 300 KB.
  const child_test::ProgramEnd bomb =
      child_test::RunProgram({"sh", "-c", "head -c 314572800 /dev/zero | gzip -1 -n"});
  ASSERT_EQ(bomb.exitStatus, 0) << bomb.err;
  try {
    UnpackedSourceFont("zeros.gz", bomb.out);
    ADD_FAILURE() << "the whole bomb was unpacked";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.GetErrorMessage(), "zeros.gz: too large for a font (over 256 MiB)");
  }
}

TEST(UnicodeBitmapFontTest, TakesNamesAscentAndGlyphsFromEveryForm) {
  for (const char* form : {".bdf", ".pcf", ".pcf.gz"}) {
    SCOPED_TRACE(form);
    const std::string name = Fixture + form;
    CUnicodeBitmapFont font(name, UnpackedSourceFont(name, ReadSourceFontFile(name)));
    EXPECT_EQ(font.Name(), name);
    EXPECT_EQ(font.FontName(), "-Pellorin-Fixture-Medium-R-Normal--12-120-75-75-C-60-ISO10646-1");
    EXPECT_EQ(font.FamilyName(), "Fixture");
    EXPECT_EQ(font.Ascent(), 10);
    EXPECT_TRUE(font.HasGlyph(U'\u4E9C'));
    EXPECT_FALSE(font.HasGlyph(U'B'));
    SourceGlyphImage image;
    EXPECT_FALSE(font.LoadGlyph(U'B', &image));
    // 'g': BBX 4 5 1 -3 in the BDF.
    ASSERT_TRUE(font.LoadGlyph(U'g', &image));
    EXPECT_EQ(image.advance, 6);
    EXPECT_EQ(image.left, 1);
    EXPECT_EQ(image.top, 2);
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.rows, 5u);
    std::vector<std::string> picture;
    for (unsigned y = 0; y < image.rows; ++y) {
      std::string line;
      for (unsigned x = 0; x < image.width; ++x) line += image.Ink(x, y) ? '#' : '.';
      picture.push_back(line);
    }
    EXPECT_EQ(picture, (std::vector<std::string>{".###", "#..#", ".###", "...#", ".##."}));
    // Done with, the font hands back the bytes it was read from.
    EXPECT_EQ(std::move(font).TakeBytes(), UnpackedSourceFont(name, ReadSourceFontFile(name)));
  }
}

// A long run of one byte is what made FreeType's own .Z stream spin for
// minutes as its drivers sought back through it; read in order it is
// unpacked whole, as gzip unpacks it.
TEST(SourceFontBytesTest, CompressUnpacksALongRunOfZerosInOrder) {
  ScratchDir dir;
  const std::string pcf = ReadFileText(Fixture + ".pcf");
  const std::string padded = pcf + std::string(std::size_t{16} << 20, '\0');
  const std::string packed = Compressed(dir, padded);
  ASSERT_LT(packed.size(), padded.size() / 50);
  const std::string unpacked = UnpackedSourceFont("zeros.pcf.Z", packed);
  EXPECT_EQ(unpacked.size(), padded.size());
  EXPECT_TRUE(unpacked == padded);
  CUnicodeBitmapFont font("zeros.pcf.Z", unpacked);
  EXPECT_EQ(font.FamilyName(), "Fixture");
}

// A BDF font of `glyphs` glyphs, each with the box `box` and no bitmap rows.
std::string BoxesWithoutRows(unsigned glyphs, const std::string& box) {
  std::string text =
      "STARTFONT 2.1\nFONT -X-Boxes-Medium-R-Normal--12-120-75-75-C-60-ISO10646-1\nSIZE 12 75 75\n"
      "FONTBOUNDINGBOX 6 12 0 -2\nSTARTPROPERTIES 5\nPIXEL_SIZE 12\nFONT_ASCENT 10\nFONT_DESCENT 2\n"
      "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS " +
      std::to_string(glyphs) + "\n";
  for (unsigned i = 0; i < glyphs; ++i) {
    text += "STARTCHAR g" + std::to_string(i) + "\nENCODING " + std::to_string(0x4E00 + i) +
            "\nSWIDTH 500 0\nDWIDTH 6 0\nBBX " + box + "\nBITMAP\nENDCHAR\n";
  }
  return text + "ENDFONT\n";
}

// FreeType's BDF driver reserves each glyph's whole box when it reads the
// BBX line: 40,000 boxes of 255 x 2047 would take 2.5 GB. Its memory is held
// to a budget, and the same number of 12-pixel glyphs fits well within it.
TEST(UnicodeBitmapFontTest, FreeTypesMemoryHasABudget) {
  constexpr unsigned Glyphs = 40000;
  {
    CUnicodeBitmapFont font("cells.bdf", BoxesWithoutRows(Glyphs, "6 12 0 -2"));
    EXPECT_TRUE(font.HasGlyph(0x4E00 + Glyphs - 1));
  }
  const std::string huge = BoxesWithoutRows(Glyphs, "255 2047 0 -2");
  struct BudgetCase {
    std::size_t budget;
    std::string message;
  };
  const BudgetCase cases[] = {
      {MaxFreeTypeMemoryBytes,
       "huge.bdf: a broken BDF or PCF font (FreeType would need more than 32 MiB for it: glyph boxes far "
       "larger than 12 pixels?)"},
      {std::size_t{1} << 20,
       "huge.bdf: a broken BDF or PCF font (FreeType would need more than 1 MiB for it: glyph boxes far "
       "larger than 12 pixels?)"},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.budget);
    try {
      CUnicodeBitmapFont font("huge.bdf", huge, c.budget);
      ADD_FAILURE() << "opened";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.GetErrorMessage(), c.message);
      EXPECT_EQ(e.m_what, CFileException::What::input);
    }
  }
}

TEST(UnicodeBitmapFontTest, RefusesWhatSplitCannotUse) {
  const std::string bdf = ReadFileText(Fixture + ".bdf");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = bdf;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct RefusalCase {
    const char* what;
    std::string bytes;
    std::string message;
  };
  const std::vector<RefusalCase> cases = {
      {"empty", "", "f: not a BDF or PCF font"},
      {"text", "hello\n", "f: not a BDF or PCF font"},
      {"JIS registry", replaced("\"ISO10646\"", "\"JISX0213.2004\""),
       "f: JISX0213.2004 font; split needs a Unicode font (CHARSET_REGISTRY ISO10646)"},
      {"registry in lower case is still Unicode", replaced("\"ISO10646\"", "\"iso10646\"") + "", ""},
      // The registry is the font's text inside the failure's: it is shown as
      // it is, never read as a name to fill in.
      {"a registry that looks like a format", replaced("\"ISO10646\"", "\"%1%2%%\""),
       "f: %1%2%% font; split needs a Unicode font (CHARSET_REGISTRY ISO10646)"},
      {"11 pixels", replaced("PIXEL_SIZE 12", "PIXEL_SIZE 11"),
       "f: 11-pixel font; split needs an even number of pixels from 8 to 32"},
      {"6 pixels", replaced("PIXEL_SIZE 12", "PIXEL_SIZE 6"),
       "f: 6-pixel font; split needs an even number of pixels from 8 to 32"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      CUnicodeBitmapFont font("f", c.bytes);
      EXPECT_EQ(c.message, "") << "opened";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.GetErrorMessage(), c.message);
      EXPECT_EQ(e.m_strFileName, "f");
      EXPECT_EQ(e.m_what, CFileException::What::input);
    }
  }
}

// A BDF of 2 bits per pixel (SIZE's fourth field) opens, but its glyphs are
// not ink and paper: loading one is refused with the character named.
TEST(UnicodeBitmapFontTest, RefusesGlyphsOfMoreThanOneBit) {
  std::string bdf = ReadFileText(Fixture + ".bdf");
  bdf.replace(bdf.find("SIZE 12 75 75\n"), 14, "SIZE 12 75 75 2\n");
  bdf.replace(0, 14, "STARTFONT 2.2\n");
  CUnicodeBitmapFont font("gray.bdf", bdf);
  SourceGlyphImage image;
  try {
    font.LoadGlyph(U'A', &image);
    ADD_FAILURE() << "a 2-bit glyph was loaded";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.GetErrorMessage(),
              "gray.bdf: the glyph of U+0041 has more than one bit per pixel; split needs a 1-bit font");
  }
}

}  // namespace
