// Fonts of other sizes end to end, from Debian's efont Unicode fonts of 10,
// 14, 16 and 24 pixels: split writes the four inputs of the size, convert
// --size makes the font, and FreeType draws every glyph of the inputs, at N
// ppem and at N + 1, exactly as the BDF files hold it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "PngPicture.h"
#include "bdf/GlyphStore.h"
#include "bdf/JisToSjis.h"
#include "tests/support/ScratchDir.h"

namespace {

using cli_test::GreyPicture;
using cli_test::ReadPng;
using cli_test::RunCli;

struct SizeCase {
  unsigned pixels;
  unsigned ascent;  // efont's FONT_ASCENT
};
constexpr SizeCase Sizes[] = {{10, 8}, {14, 12}, {16, 14}, {24, 22}};

// A glyph's pixels as '#' and '.', rows of `width`, from the store's rows
// (the number a row's hex digits spell).
std::string StoredPicture(const CGlyphStore& store, const std::uint8_t* rows, unsigned width) {
  const unsigned rowBytes = store.RowBytes();
  const unsigned spelledBits = 8 * ((width + 7) / 8);
  std::string picture;
  for (unsigned y = 0; y < store.RowCount(); ++y) {
    std::uint32_t value = 0;
    for (unsigned at = 0; at < rowBytes; ++at) value = value << 8 | rows[rowBytes * y + at];
    for (unsigned x = 0; x < width; ++x) picture += (value >> (spelledBits - 1 - x)) & 1 ? '#' : '.';
    picture += '\n';
  }
  return picture;
}

// What FreeType draws for `code`, placed in the cell of its strike: the
// images' top row `ascent` rows above the baseline, `left` pixels in.
std::string DrawnPicture(FT_Face face, FT_ULong code, unsigned width, unsigned height, int ascent, int left) {
  if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_MONOCHROME) != 0) return "load failed";
  const FT_GlyphSlot slot = face->glyph;
  std::vector<std::string> cell(height, std::string(width, '.'));
  std::string outside;
  for (unsigned y = 0; y < slot->bitmap.rows; ++y) {
    const unsigned char* line = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
    for (unsigned x = 0; x < slot->bitmap.width; ++x) {
      if (!((line[x / 8] >> (7 - x % 8)) & 1)) continue;
      const int cellY = ascent - slot->bitmap_top + static_cast<int>(y);
      const int cellX = slot->bitmap_left - left + static_cast<int>(x);
      if (cellY < 0 || cellY >= static_cast<int>(height) || cellX < 0 || cellX >= static_cast<int>(width)) {
        outside = "!ink outside the cell!\n";
      } else {
        cell[static_cast<std::size_t>(cellY)][static_cast<std::size_t>(cellX)] = '#';
      }
    }
  }
  std::string picture;
  for (const std::string& row : cell) picture += row + '\n';
  return picture + outside;
}

// A picture's pixels as '#' (ink, dark) and '.' rows.
std::string PictureText(const GreyPicture& picture) {
  std::string text;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x)
      text += picture.grey[static_cast<std::size_t>(y) * picture.width + x] < 0x80 ? '#' : '.';
    text += '\n';
  }
  return text;
}

// The rows and columns of a picture of '#' and '.' that hold ink, and no
// others: two pictures of one glyph at different places become the same.
std::string InkOnly(const std::string& picture) {
  std::vector<std::string> rows;
  for (std::size_t at = 0, end; at < picture.size(); at = end + 1) {
    end = picture.find('\n', at);
    rows.push_back(picture.substr(at, end - at));
  }
  std::size_t left = std::string::npos, right = 0;
  std::vector<std::string> inked;
  for (const std::string& row : rows) {
    const std::size_t first = row.find('#');
    if (first == std::string::npos) continue;
    left = std::min(left, first);
    right = std::max(right, row.rfind('#') + 1);
  }
  std::string text;
  bool begun = false;
  std::string blankRun;
  for (const std::string& row : rows) {
    const bool ink = row.find('#') != std::string::npos;
    if (!ink && !begun) continue;
    begun = true;
    const std::string part = row.substr(left, right - left);
    if (!ink) {
      blankRun += part + '\n';
    } else {
      text += blankRun + part + '\n';
      blankRun.clear();
    }
  }
  return text;
}

TEST(SizedFontsTest, FreeTypeDrawsEveryGlyphOfEachSizeAtBothStrikes) {
  for (const SizeCase& size : Sizes) {
    const std::string n = std::to_string(size.pixels);
    SCOPED_TRACE(n + " pixels");
    const std::string source = "/usr/share/fonts/X11/misc/b" + n + ".pcf.gz";
    // scripts/install-deps installs efont: its absence is a fault of the set-up.
    ASSERT_TRUE(std::filesystem::exists(source)) << "xfonts-efont-unicode is not installed";
    ScratchDir dir;
    ASSERT_EQ(RunCli({"split", source}, dir.Path().string()).exitStatus, 0);
    const auto converted = RunCli({"convert", "-q", "--size", n}, dir.Path().string());
    ASSERT_EQ(converted.exitStatus, 0) << converted.err;

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, (dir.Path() / ("zelmio" + n + ".ttf")).c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_SJIS), 0);
    ASSERT_EQ(face->num_fixed_sizes, 2);

    struct Input {
      std::string file;
      unsigned width;
      std::uint16_t (*toSjis)(std::uint16_t);
    };
    const Input inputs[] = {
        {std::to_string(size.pixels / 2) + "x" + n + "rk.bdf", size.pixels / 2, nullptr},
        {"k" + n + "-1.bdf", size.pixels, JisPlane1ToSjis},
        {"k" + n + "-2.bdf", size.pixels, JisPlane2ToSjis},
    };
    for (unsigned strike = 0; strike < 2; ++strike) {
      const unsigned ppem = size.pixels + strike;
      SCOPED_TRACE(std::to_string(ppem) + " ppem");
      ASSERT_EQ(face->available_sizes[strike].height, static_cast<FT_Short>(ppem));
      ASSERT_EQ(FT_Select_Size(face, static_cast<FT_Int>(strike)), 0);
      unsigned glyphs = 0, mismatches = 0;
      for (const Input& input : inputs) {
        CGlyphStore store(size.pixels);
        ASSERT_TRUE(store.LoadBdf(dir.Path() / input.file));
        for (const GlyphBitmap& glyph : store) {
          const std::uint16_t sjis = input.toSjis ? input.toSjis(glyph.code) : glyph.code;
          ++glyphs;
          const std::string want = StoredPicture(store, glyph.rows, input.width);
          // The second strike shows the same images one pixel in.
          const std::string got = DrawnPicture(face, sjis, input.width, size.pixels,
                                               static_cast<int>(size.ascent), static_cast<int>(strike));
          if (got != want && ++mismatches <= 3) {
            ADD_FAILURE() << input.file << " code 0x" << std::hex << glyph.code << "\nwant:\n"
                          << want << "got:\n"
                          << got;
          }
        }
      }
      EXPECT_EQ(mismatches, 0u);
      EXPECT_GT(glyphs, 9000u) << "efont's glyphs of the size";
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // preview draws a font of another size at its own: 漢 (JIS 0x3441) as
    // the file holds it, each pixel one picture pixel.
    ASSERT_EQ(
        RunCli({"preview", "zelmio" + n + ".ttf", "--text", "\xE6\xBC\xA2", "--scale", "1", "-o", "p.png"},
               dir.Path().string())
            .exitStatus,
        0);
    GreyPicture picture;
    ASSERT_TRUE(ReadPng(dir.Path() / "p.png", &picture));
    CGlyphStore store(size.pixels);
    ASSERT_TRUE(store.LoadBdf(dir.Path() / ("k" + n + "-1.bdf")));
    const std::uint8_t* kan = store.Find(0x3441);
    ASSERT_NE(kan, nullptr);
    EXPECT_EQ(InkOnly(PictureText(picture)), InkOnly(StoredPicture(store, kan, size.pixels)));
  }
}

}  // namespace
