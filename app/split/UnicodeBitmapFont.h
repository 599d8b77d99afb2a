// A 12-pixel Unicode bitmap font as the X11 fonts ship it (BDF or PCF, each
// also compressed), read through FreeType's BDF and PCF drivers: they
// know both formats, their properties and every glyph's metrics, so no
// parser of ours stands between the file and the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bdf/GlyphStore.h"
#include "framework/FileException.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FreeTypeBudget;
struct FreeTypeFunctions;

// The largest source read (or, for a compressed file, unpacked) before
// giving up: a 12-pixel font of every Unicode character is a few megabytes,
// and the bound makes a device such as /dev/zero end in an error.
constexpr std::size_t MaxSourceFontBytes = std::size_t{256} << 20;

// The most FreeType may hold for one source font. Its BDF driver reserves a
// glyph's whole box as soon as it reads the BBX line, bitmap rows or not: a
// small file of boxes of 255 x 2047 would ask for gigabytes. A 12-pixel
// font of every Unicode character takes a few megabytes.
constexpr std::size_t MaxFreeTypeMemoryBytes = std::size_t{32} << 20;

// A source that split cannot use is refused with a CFileException: an
// input's, naming the file, saying what was found.

// The file's bytes through the framework's file layer. Throws
// CFileException when it cannot be opened or read ("the font cannot be
// read", with the system's reason), or past MaxSourceFontBytes.
std::string ReadSourceFontFile(const std::string& fileName);

// The unpacked bytes when `bytes` are compressed as X11 fonts come (gzip,
// through zlib; compress's .Z and bzip2, through FreeType's streams),
// otherwise `bytes` themselves. Throws CFileException past `maxBytes`
// unpacked, for a gzip stream that is broken or cut short, and for a
// compressed file inside a compressed file; `name` names the file in the
// message.
std::string UnpackedSourceFont(const std::string& name, std::string bytes,
                               std::size_t maxBytes = MaxSourceFontBytes);

// One glyph's image as FreeType gives it: the ink box, placed by its offsets
// from the origin on the baseline.
struct SourceGlyphImage {
  int advance = 0;  // pixels
  int left = 0;     // from the origin to the box's left column
  int top = 0;      // from the baseline up to the box's top row
  unsigned width = 0;
  unsigned rows = 0;
  int pitch = 0;  // bytes from one row to the next
  const std::uint8_t* buffer = nullptr;

  // Leftmost pixel in bit 7 of a row's first byte.
  bool Ink(unsigned x, unsigned y) const {
    return (buffer[static_cast<std::ptrdiff_t>(y) * pitch + x / 8] >> (7 - x % 8)) & 1;
  }
};

class CUnicodeBitmapFont {
 public:
  // Opens `bytes` (unpacked) as a BDF or PCF font and checks that it is
  // Unicode (CHARSET_REGISTRY ISO10646) and of a size the converter takes,
  // an even number of pixels from 8 to 32 (PIXEL_SIZE, or the strike's
  // height without it). Throws CFileException otherwise, naming
  // `name`, and when FreeType would need more than `maxFreeTypeBytes` for it.
  CUnicodeBitmapFont(std::string name, std::string bytes,
                     std::size_t maxFreeTypeBytes = MaxFreeTypeMemoryBytes);
  ~CUnicodeBitmapFont();
  CUnicodeBitmapFont(const CUnicodeBitmapFont&) = delete;
  CUnicodeBitmapFont& operator=(const CUnicodeBitmapFont&) = delete;

  const std::string& Name() const { return m_name; }
  // The XLFD name (BDF's FONT line, PCF's FONT property); empty without one.
  const std::string& FontName() const { return m_fontName; }
  const std::string& FamilyName() const { return m_familyName; }
  // Rows above the baseline: FONT_ASCENT, or the strike's ascender (for a
  // BDF without it, FreeType takes it from FONTBOUNDINGBOX).
  int Ascent() const { return m_ascent; }
  // The pixel size, which the converter's cells take as their height.
  int PixelSize() const { return m_pixelSize; }

  bool HasGlyph(char32_t unicode) const;
  // Loads the glyph of `unicode`; false when the font has none. The image
  // stays valid until the next load. Throws CFileException when FreeType
  // cannot load a glyph the character map names, or when its image is not
  // one bit per pixel, or when it would take FreeType past its memory.
  bool LoadGlyph(char32_t unicode, SourceGlyphImage* image);

  // Closes the font and hands back the bytes it was read from, so that their
  // room can be used again; nothing but the destructor may follow.
  std::string TakeBytes() &&;

 private:
  [[noreturn]] void Refuse(const std::string& what) const;
  [[noreturn]] void RefuseFreeTypeFailure(const std::string& what, int error) const;
  void OpenFace();
  void CheckUnicode() const;
  void CheckPixelSize();
  void ReadNamesAndAscent();

  std::string m_name;
  std::string m_bytes;                       // FreeType reads the face from here
  std::unique_ptr<FreeTypeBudget> m_budget;  // outlives the library that allocates from it
  const FreeTypeFunctions& m_freeType;
  FT_LibraryRec_* m_library = nullptr;
  FT_FaceRec_* m_face = nullptr;
  std::string m_fontName;
  std::string m_familyName;
  int m_ascent = 0;
  int m_pixelSize = 0;
};
