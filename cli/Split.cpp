// pellorin-cli split: makes the converter's four inputs from one Unicode BDF
// font, so that a user who has only a modern 12-pixel font can still build
// the Shift_JIS X0213 font.
//
// The converter takes every BITMAP as the 12 rows of a cell from its top and
// never looks at BBX, so each glyph is placed here into a full 6 x 12 or
// 12 x 12 cell from its bounding box and the font's ascent. Which Unicode
// character stands in each JIS X0213 cell is the system converter's answer
// (glibc's EUC-JISX0213), not a table of our own.
#include <getopt.h>
#include <iconv.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "Commands.h"
#include "framework/AfxCore.h"
#include "framework/File.h"
#include "framework/ReplacingFile.h"

namespace {

constexpr int CellHeight = 12;
constexpr int HalfCellWidth = 6;   // JIS X0201
constexpr int FullCellWidth = 12;  // JIS X0213
// A bounding box beyond this is a broken file, not a 12-pixel font.
constexpr int MaxGlyphSide = 1024;

const char SplitUsage[] = "usage: pellorin-cli split UNICODE.bdf [--dir D]\n";

const char SplitHelp[] =
    "\n"
    "Makes 6x12rk.bdf, k12-1.bdf and k12-2.bdf in folder D (default: the current\n"
    "folder) from a Unicode BDF font of 12 pixels, ready for pellorin-cli convert.\n"
    "Each glyph is placed in its 6 x 12 or 12 x 12 cell from its bounding box and\n"
    "the font's ascent; what falls outside the cell is cut off and counted.\n"
    "\n"
    "Exit status: 0 done; 1 the font cannot be read or is not a Unicode BDF\n"
    "font, or the folder cannot be written (no file is left then); 64 a bad\n"
    "command line.\n";

// ---------------------------------------------------------------------------
// The Unicode source font.

struct SourceGlyph {
  int advance = 0;  // DWIDTH; 0 when the glyph has none
  int width = 0;    // BBX
  int height = 0;
  int xOffset = 0;
  int yOffset = 0;
  std::vector<std::uint8_t> bits;  // height rows of ceil(width / 8) bytes, leftmost pixel in bit 7

  bool Ink(int x, int y) const {
    std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    return (bits[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
  }
  // The advance to centre by: DWIDTH, or the box's right edge without it.
  int CentringWidth() const { return advance > 0 ? advance : xOffset + width; }
};

struct SourceFont {
  std::string fontName;
  std::string familyName;
  std::string charsetRegistry;
  bool hasAscent = false;
  int ascent = 0;
  bool hasBoundingBox = false;
  int boundingBoxHeight = 0;
  int boundingBoxYOffset = 0;
  std::map<char32_t, SourceGlyph> glyphs;

  const SourceGlyph* Find(char32_t codePoint) const {
    auto found = glyphs.find(codePoint);
    return found == glyphs.end() ? nullptr : &found->second;
  }
};

class SplitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// A property's value without its quotes: the rest of the line after the name.
std::string PropertyText(std::string_view line, std::string_view name) {
  std::string_view rest = line.substr(line.find(name) + name.size());
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  return std::string(rest);
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

class SourceParser {
 public:
  SourceParser(std::string fileName, std::string_view text) : m_fileName(std::move(fileName)), m_text(text) {}

  SourceFont Parse() {
    if (!NextLine() || Words(m_line).empty() || Words(m_line)[0] != "STARTFONT") {
      throw SplitError(m_fileName + ": not a BDF font (it does not begin with STARTFONT)");
    }
    while (NextLine()) {
      std::vector<std::string_view> words = Words(m_line);
      if (words.empty()) continue;
      std::string_view keyword = words[0];
      if (keyword == "FONT") {
        m_font.fontName = PropertyText(m_line, "FONT");
      } else if (keyword == "FONTBOUNDINGBOX") {
        int numbers[4];
        ReadNumbers(words, numbers, 4);
        m_font.hasBoundingBox = true;
        m_font.boundingBoxHeight = numbers[1];
        m_font.boundingBoxYOffset = numbers[3];
      } else if (keyword == "FONT_ASCENT") {
        int numbers[1];
        ReadNumbers(words, numbers, 1);
        m_font.hasAscent = true;
        m_font.ascent = numbers[0];
      } else if (keyword == "CHARSET_REGISTRY") {
        m_font.charsetRegistry = PropertyText(m_line, "CHARSET_REGISTRY");
      } else if (keyword == "FAMILY_NAME") {
        m_font.familyName = PropertyText(m_line, "FAMILY_NAME");
      } else if (keyword == "STARTCHAR") {
        ParseGlyph();
      }
    }
    return std::move(m_font);
  }

 private:
  bool NextLine() {
    if (m_at >= m_text.size()) return false;
    std::size_t end = m_text.find('\n', m_at);
    if (end == std::string_view::npos) end = m_text.size();
    m_line = m_text.substr(m_at, end - m_at);
    if (!m_line.empty() && m_line.back() == '\r') m_line.remove_suffix(1);
    m_at = end + 1;
    ++m_lineNumber;
    return true;
  }

  [[noreturn]] void Malformed(const std::string& what) const {
    throw SplitError(m_fileName + ":" + std::to_string(m_lineNumber) + ": " + what);
  }

  void ReadNumbers(const std::vector<std::string_view>& words, int* numbers, std::size_t count) const {
    if (words.size() < count + 1) Malformed("too few numbers after " + std::string(words[0]));
    for (std::size_t i = 0; i < count; ++i) {
      std::string_view word = words[i + 1];
      auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), numbers[i]);
      if (error != std::errc() || end != word.data() + word.size()) {
        Malformed("bad number \"" + std::string(word) + "\" after " + std::string(words[0]));
      }
    }
  }

  void ParseGlyph() {
    SourceGlyph glyph;
    bool encoded = false;
    bool hasBox = false;
    char32_t codePoint = 0;
    while (NextLine()) {
      std::vector<std::string_view> words = Words(m_line);
      if (words.empty()) continue;
      std::string_view keyword = words[0];
      if (keyword == "ENCODING") {
        int numbers[1];
        ReadNumbers(words, numbers, 1);
        // ENCODING -1 marks a glyph without a Unicode code point.
        encoded = numbers[0] >= 0 && numbers[0] <= 0x10FFFF;
        codePoint = static_cast<char32_t>(numbers[0] < 0 ? 0 : numbers[0]);
      } else if (keyword == "DWIDTH") {
        int numbers[1];
        ReadNumbers(words, numbers, 1);
        glyph.advance = numbers[0];
      } else if (keyword == "BBX") {
        int numbers[4];
        ReadNumbers(words, numbers, 4);
        if (numbers[0] < 0 || numbers[1] < 0 || numbers[0] > MaxGlyphSide || numbers[1] > MaxGlyphSide) {
          Malformed("bounding box out of range");
        }
        glyph.width = numbers[0];
        glyph.height = numbers[1];
        glyph.xOffset = numbers[2];
        glyph.yOffset = numbers[3];
        hasBox = true;
      } else if (keyword == "BITMAP") {
        if (!hasBox) Malformed("BITMAP before BBX");
        ReadBitmap(&glyph);
      } else if (keyword == "ENDCHAR") {
        if (encoded) m_font.glyphs[codePoint] = std::move(glyph);
        return;
      }
    }
    Malformed("the file ends inside a glyph");
  }

  void ReadBitmap(SourceGlyph* glyph) {
    std::size_t rowBytes = (static_cast<std::size_t>(glyph->width) + 7) / 8;
    glyph->bits.assign(rowBytes * glyph->height, 0);
    for (int y = 0; y < glyph->height; ++y) {
      if (!NextLine()) Malformed("the file ends inside a BITMAP");
      std::vector<std::string_view> words = Words(m_line);
      std::string_view row = words.empty() ? std::string_view() : words[0];
      // Longer rows occur (padding to whole words); the pixels are the first bytes.
      if (row.size() < rowBytes * 2)
        Malformed("a BITMAP row with fewer than " + std::to_string(rowBytes) + " bytes");
      for (std::size_t i = 0; i < rowBytes; ++i) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(row.data() + 2 * i, row.data() + 2 * i + 2, value, 16);
        if (error != std::errc() || end != row.data() + 2 * i + 2)
          Malformed("a BITMAP row that is not hexadecimal");
        glyph->bits[y * rowBytes + i] = static_cast<std::uint8_t>(value);
      }
    }
  }

  std::string m_fileName;
  std::string_view m_text;
  std::size_t m_at = 0;
  std::string_view m_line;
  unsigned m_lineNumber = 0;
  SourceFont m_font;
};

std::string ReadWholeFile(const std::string& fileName) {
  CFile file;
  int osError = 0;
  if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyWrite, &osError)) {
    throw CFileException(osError, fileName);
  }
  std::string text;
  char buffer[64 * 1024];
  while (unsigned got = file.Read(buffer, sizeof buffer)) text.append(buffer, got);
  return text;
}

SourceFont LoadSourceFont(const std::string& fileName) {
  std::string text = ReadWholeFile(fileName);
  SourceFont font = SourceParser(fileName, text).Parse();
  if (!SameLetters(font.charsetRegistry, "ISO10646")) {
    throw SplitError(fileName + ": not a Unicode BDF font (its CHARSET_REGISTRY is \"" +
                     font.charsetRegistry + "\", not \"ISO10646\")");
  }
  if (!font.hasAscent) {
    if (!font.hasBoundingBox)
      throw SplitError(fileName + ": neither FONT_ASCENT nor FONTBOUNDINGBOX is given");
    font.ascent = font.boundingBoxHeight + font.boundingBoxYOffset;
  }
  return font;
}

// ---------------------------------------------------------------------------
// Glyphs placed in their cells.

struct CellGlyph {
  std::uint16_t code;  // the ENCODING of the output file
  char32_t source;
  std::array<std::uint16_t, CellHeight> rows;  // leftmost pixel in bit 15
};

struct CellFont {
  std::string fileName;  // in the output folder
  int cellWidth;
  const char* charsetRegistry;
  const char* charsetEncoding;
  std::vector<CellGlyph> glyphs;
  long clippedPixels = 0;
};

// The cell's top row lies `ascent` rows above the baseline, so glyph row y
// (from the top of its box) lands on cell row ascent - (yOffset + height) + y.
// A glyph whose advance is narrower than the cell, such as a half-width
// letter in a JIS X0213 cell, is centred on its advance: that keeps the side
// bearings its designer gave it inside the advance.
void PlaceInCell(const SourceGlyph& glyph, int ascent, CellFont* font, std::uint16_t code, char32_t source) {
  CellGlyph placed{code, source, {}};
  int centring = 0;
  if (glyph.CentringWidth() < font->cellWidth) centring = (font->cellWidth - glyph.CentringWidth()) / 2;
  int top = ascent - (glyph.yOffset + glyph.height);
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      if (!glyph.Ink(x, y)) continue;
      int row = top + y;
      int column = centring + glyph.xOffset + x;
      if (row < 0 || row >= CellHeight || column < 0 || column >= font->cellWidth) {
        ++font->clippedPixels;
        continue;
      }
      placed.rows[row] |= static_cast<std::uint16_t>(0x8000u >> column);
    }
  }
  font->glyphs.push_back(placed);
}

void AddIfPresent(const SourceFont& source, CellFont* font, std::uint16_t code, char32_t codePoint) {
  if (const SourceGlyph* glyph = source.Find(codePoint))
    PlaceInCell(*glyph, source.ascent, font, code, codePoint);
}

// JIS X0201: Roman 0x20..0x7E with its own yen sign and overline where the
// font has them, then Katakana 0xA1..0xDF from the half-width forms.
void CollectJisX0201(const SourceFont& source, CellFont* font) {
  for (char32_t code = 0x20; code <= 0x7E; ++code) {
    char32_t codePoint = code;
    if (code == 0x5C && source.Find(U'\u00A5')) codePoint = U'\u00A5';
    if (code == 0x7E && source.Find(U'\u203E')) codePoint = U'\u203E';
    AddIfPresent(source, font, static_cast<std::uint16_t>(code), codePoint);
  }
  for (char32_t code = 0xA1; code <= 0xDF; ++code) {
    AddIfPresent(source, font, static_cast<std::uint16_t>(code), code - 0xA1 + 0xFF61);
  }
}

class CJisConverter {
 public:
  CJisConverter() : m_converter(::iconv_open("UTF-32BE", "EUC-JISX0213")) {
    if (m_converter == reinterpret_cast<iconv_t>(-1)) {
      throw SplitError("the system's converter does not know EUC-JISX0213");
    }
  }
  ~CJisConverter() { ::iconv_close(m_converter); }
  CJisConverter(const CJisConverter&) = delete;
  CJisConverter& operator=(const CJisConverter&) = delete;

  // The one code point of the cell, or 0 when the cell is unassigned or
  // stands for a sequence (a base letter with a combining mark).
  char32_t CodePointOf(unsigned plane, unsigned row, unsigned cell) {
    char euc[3];
    std::size_t eucLength = 0;
    if (plane == 2) euc[eucLength++] = static_cast<char>(0x8F);
    euc[eucLength++] = static_cast<char>(row + 0xA0);
    euc[eucLength++] = static_cast<char>(cell + 0xA0);

    // Every cell on a fresh state: the converter holds back a letter that a
    // combining mark might follow, and the flush gives it out.
    ::iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
    unsigned char out[16];
    char* inPtr = euc;
    std::size_t inLeft = eucLength;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    if (::iconv(m_converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return 0;
    if (::iconv(m_converter, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return 0;
    if (sizeof out - outLeft != 4) return 0;
    return static_cast<char32_t>(out[0]) << 24 | static_cast<char32_t>(out[1]) << 16 |
           static_cast<char32_t>(out[2]) << 8 | out[3];
  }

 private:
  iconv_t m_converter;
};

void CollectJisX0213Plane(const SourceFont& source, unsigned plane, CJisConverter& converter,
                          CellFont* font) {
  for (unsigned row = 1; row <= 94; ++row) {
    for (unsigned cell = 1; cell <= 94; ++cell) {
      char32_t codePoint = converter.CodePointOf(plane, row, cell);
      if (codePoint == 0) continue;
      auto code = static_cast<std::uint16_t>((row + 0x20) << 8 | (cell + 0x20));
      AddIfPresent(source, font, code, codePoint);
    }
  }
}

// ---------------------------------------------------------------------------
// Writing the cell fonts.

// XLFD fields may not hold a hyphen, and a quote would end the property.
std::string XlfdField(std::string_view text) {
  std::string field;
  for (char c : text) {
    if (c != '-' && c != '"' && c != '\n' && c != '\r') field += c;
  }
  return field.empty() ? std::string("Unknown") : field;
}

// A COMMENT runs to the end of its line.
std::string CommentText(std::string_view text) {
  std::string comment;
  for (char c : text) {
    if (c != '\n' && c != '\r') comment += c;
  }
  return comment;
}

std::string GlyphName(char32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, codePoint <= 0xFFFF ? "uni%04X" : "u%05X",
                static_cast<unsigned>(codePoint));
  return name;
}

std::string CellFontText(const CellFont& font, const SourceFont& source) {
  int descent = CellHeight - source.ascent;
  int advanceThousandths = font.cellWidth * 1000 / CellHeight;
  std::string family = XlfdField(source.familyName);
  std::string text;
  text += "STARTFONT 2.1\n";
  text += "COMMENT made by pellorin-cli split from " + CommentText(source.fontName) + "\n";
  text += "FONT -Pellorin-" + family + "-Medium-R-Normal--12-120-75-75-C-" +
          std::to_string(font.cellWidth * 10) + "-" + font.charsetRegistry + "-" + font.charsetEncoding +
          "\n";
  text += "SIZE 12 75 75\n";
  std::string box =
      std::to_string(font.cellWidth) + " " + std::to_string(CellHeight) + " 0 " + std::to_string(-descent);
  text += "FONTBOUNDINGBOX " + box + "\n";
  // Readers such as FreeType and fonttosfnt take the strike's size from
  // PIXEL_SIZE; without it they guess it from the point size and resolution.
  text += "STARTPROPERTIES 9\n";
  text += "FAMILY_NAME \"" + family + "\"\n";
  text += "PIXEL_SIZE 12\n";
  text += "POINT_SIZE 120\n";
  text += "RESOLUTION_X 75\n";
  text += "RESOLUTION_Y 75\n";
  text += "FONT_ASCENT " + std::to_string(source.ascent) + "\n";
  text += "FONT_DESCENT " + std::to_string(descent) + "\n";
  text += std::string("CHARSET_REGISTRY \"") + font.charsetRegistry + "\"\n";
  text += std::string("CHARSET_ENCODING \"") + font.charsetEncoding + "\"\n";
  text += "ENDPROPERTIES\n";
  text += "CHARS " + std::to_string(font.glyphs.size()) + "\n";
  for (const CellGlyph& glyph : font.glyphs) {
    text += "STARTCHAR " + GlyphName(glyph.source) + "\n";
    text += "ENCODING " + std::to_string(glyph.code) + "\n";
    text += "SWIDTH " + std::to_string(advanceThousandths) + " 0\n";
    text += "DWIDTH " + std::to_string(font.cellWidth) + " 0\n";
    text += "BBX " + box + "\n";
    text += "BITMAP\n";
    for (std::uint16_t row : glyph.rows) {
      char hex[8];
      // A 6-pixel row is one byte, a 12-pixel row two, as the converter reads them.
      if (font.cellWidth <= 8) {
        std::snprintf(hex, sizeof hex, "%02X\n", static_cast<unsigned>(row >> 8));
      } else {
        std::snprintf(hex, sizeof hex, "%04X\n", static_cast<unsigned>(row));
      }
      text += hex;
    }
    text += "ENDCHAR\n";
  }
  text += "ENDFONT\n";
  return text;
}

struct SplitOptions {
  std::string sourceFile;
  std::string folder = ".";
};

const option SplitLongOptions[] = {
    {"dir", required_argument, nullptr, 'd'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

ParseResult BadCommandLine(const std::string& problem) {
  return ::BadCommandLine("split", SplitUsage, problem);
}

ParseResult ParseSplitOptions(int argc, char** argv, SplitOptions& options) {
  BeginOptionParse();
  for (;;) {
    int choice = getopt_long(argc, argv, ":d:h", SplitLongOptions, nullptr);
    if (choice == -1) break;
    switch (choice) {
      case 'd':
        if (*optarg == '\0') return BadCommandLine("option '--dir' needs a folder");
        options.folder = optarg;
        break;
      case 'h':
        return ParseResult::Help;
      default:
        return BadCommandLine(OptionProblem(choice, argv, "a folder"));
    }
  }
  if (optind >= argc) return BadCommandLine("the Unicode BDF font to split is missing");
  if (*argv[optind] == '\0') return BadCommandLine("the name of the font to split is empty");
  options.sourceFile = argv[optind++];
  if (optind < argc) return BadCommandLine(std::string("unexpected argument '") + argv[optind] + "'");
  return ParseResult::Run;
}

}  // namespace

int RunSplit(int argc, char** argv) {
  SplitOptions options;
  switch (ParseSplitOptions(argc, argv, options)) {
    case ParseResult::Help:
      std::cout << SplitUsage << SplitHelp;
      return ExitSuccess;
    case ParseResult::Bad:
      return ExitUsage;
    case ParseResult::Run:
      break;
  }

  std::vector<CellFont> cellFonts = {
      {"6x12rk.bdf", HalfCellWidth, "JISX0201.1976", "0", {}},
      {"k12-1.bdf", FullCellWidth, "JISX0213.2004", "1", {}},
      {"k12-2.bdf", FullCellWidth, "JISX0213.2000", "2", {}},
  };
  try {
    SourceFont source = LoadSourceFont(options.sourceFile);
    CJisConverter converter;
    CollectJisX0201(source, &cellFonts[0]);
    CollectJisX0213Plane(source, 1, converter, &cellFonts[1]);
    CollectJisX0213Plane(source, 2, converter, &cellFonts[2]);

    // All three are written before any of them is renamed into place, so a
    // failure leaves none of them half made.
    std::vector<std::unique_ptr<CReplacingFile>> outputs;
    std::string prefix = options.folder == "." ? std::string() : options.folder;
    if (!prefix.empty() && !prefix.ends_with('/')) prefix += '/';
    // A failure names the file as the user will look for it, not the new
    // file beside it that the failing call was made on.
    for (const CellFont& font : cellFonts) {
      outputs.push_back(std::make_unique<CReplacingFile>(prefix + font.fileName));
      CReplacingFile& output = *outputs.back();
      int osError = 0;
      if (!output.Open(&osError))
        return FailOnFile(output.TargetName(), "the BDF file cannot be created", AfxOsErrorText(osError),
                          ExitInputFailed);
      std::string text = CellFontText(font, source);
      try {
        output.Write(text.data(), static_cast<unsigned>(text.size()));
      } catch (const CFileException& e) {
        return FailOnFile(output.TargetName(), "the BDF file cannot be written", AfxOsErrorText(e.m_lOsError),
                          ExitInputFailed);
      }
    }
    for (auto& output : outputs) {
      try {
        output->Commit();
      } catch (const CFileException& e) {
        return FailOnFile(output->TargetName(), "the BDF file cannot be written",
                          AfxOsErrorText(e.m_lOsError), ExitInputFailed);
      }
    }

    for (std::size_t i = 0; i < cellFonts.size(); ++i) {
      std::cout << outputs[i]->TargetName() << ": " << cellFonts[i].glyphs.size() << " glyphs, "
                << cellFonts[i].clippedPixels << " pixels clipped\n";
    }
  } catch (const CFileException& e) {
    return FailOnFile(e.m_strFileName, "the font cannot be read", AfxOsErrorText(e.m_lOsError),
                      ExitInputFailed);
  } catch (const SplitError& e) {
    return Fail(e.what());
  }
  return ExitSuccess;
}
