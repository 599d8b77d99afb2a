#include "BdfWriter.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// The cell's height is the converter's row count; the point size and
// resolutions are those that the XLFDs of the classic 12-dot fonts give.
constexpr std::string_view Resolutions = "75-75";

constexpr char HexDigits[] = "0123456789ABCDEF";

// LoadBdf reads a line as at most 255 bytes and takes what follows as a line
// of its own, and FreeType's BDF driver refuses a FONT line of 260 bytes: a
// name from the source could otherwise make a line that one reader cuts
// into a record ("BITMAP") and the other cannot open at all.
constexpr std::size_t MaxLineBytes = 255;

// The XLFD's foundry, registry and encoding are short words; the family
// takes the rest of the FONT line.
constexpr std::size_t MaxShortFieldBytes = 32;

// At most `maxBytes` of `text`, cut before a UTF-8 sequence that would not
// fit whole, so that a name in UTF-8 stays readable.
std::string Shortened(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // A sequence is at most four bytes: its first lies at most three back.
  std::size_t end = maxBytes;
  for (unsigned back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
  text.resize(end);
  return text;
}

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
  return Shortened(std::move(comment), MaxLineBytes - std::string_view("COMMENT ").size());
}

// Text that the caller has made room for, at `out`; answers its end.
char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// uniXXXX inside the Basic Multilingual Plane, uXXXXX beyond it, as glyph
// names commonly spell a code point.
constexpr std::size_t MaxGlyphNameBytes = 9;  // "u" and 8 digits
char* PutGlyphName(char* out, char32_t unicode) {
  unsigned digits = 4;
  if (unicode > 0xFFFF) {
    *out++ = 'u';
    for (digits = 5; digits < 8 && (unicode >> (4 * digits)) != 0;) ++digits;
  } else {
    out = Put(out, "uni");
  }
  for (unsigned i = digits; i-- > 0;) *out++ = HexDigits[(unicode >> (4 * i)) & 0xF];
  return out;
}

}  // namespace

void BdfCellFont::AddGlyph(std::uint16_t code, char32_t unicode, const CellRowBits& rows) {
  glyphs.push_back({code, unicode});
  const unsigned bytes = RowBytes();
  const std::size_t start = rowBytes.size();
  rowBytes.resize(start + std::size_t{bytes} * cellHeight);
  std::uint8_t* at = rowBytes.data() + start;
  for (unsigned y = 0; y < cellHeight; ++y) {
    for (unsigned i = 0; i < bytes; ++i) *at++ = static_cast<std::uint8_t>(rows[y] >> (24 - 8 * i));
  }
}

CellRowBits BdfCellFont::RowsOf(std::size_t index) const {
  CellRowBits rows{};
  const unsigned bytes = RowBytes();
  const std::uint8_t* at = RowBytesOf(index);
  for (unsigned y = 0; y < cellHeight; ++y, at += bytes) {
    for (unsigned i = 0; i < bytes; ++i) rows[y] |= std::uint32_t{at[i]} << (24 - 8 * i);
  }
  return rows;
}

std::string BdfFileText(const BdfCellFont& font, std::string room) {
  const unsigned cellHeight = font.cellHeight;
  // At 75 dpi a pixel is very nearly a point: the classic 12-dot fonts are
  // of 120 decipoints.
  const std::string pointSize = std::to_string(cellHeight * 10);
  const int descent = static_cast<int>(cellHeight) - font.ascent;
  const std::string foundry = Shortened(XlfdField(font.foundry), MaxShortFieldBytes);
  const std::string registry = Shortened(XlfdField(font.charsetRegistry), MaxShortFieldBytes);
  const std::string encoding = Shortened(XlfdField(font.charsetEncoding), MaxShortFieldBytes);
  const std::string afterFamily = "-Medium-R-Normal--" + std::to_string(cellHeight) + "-" + pointSize + "-" +
                                  std::string(Resolutions) + "-C-" + std::to_string(font.cellWidth * 10) +
                                  "-" + registry + "-" + encoding;
  const std::string beforeFamily = "FONT -" + foundry + "-";
  const std::string family =
      Shortened(XlfdField(font.family), MaxLineBytes - beforeFamily.size() - afterFamily.size());
  std::string box = std::to_string(font.cellWidth) + " " + std::to_string(cellHeight) + " 0 " +
                    std::to_string(-static_cast<long long>(descent));

  std::string text = std::move(room);
  text.clear();
  text += "STARTFONT 2.1\n";
  if (!font.comment.empty()) text += "COMMENT " + CommentText(font.comment) + "\n";
  text += beforeFamily + family + afterFamily + "\n";
  text += "SIZE " + std::to_string(cellHeight) + " 75 75\n";
  text += "FONTBOUNDINGBOX " + box + "\n";
  // Readers such as FreeType and fonttosfnt take the strike's size from
  // PIXEL_SIZE; without it they guess it from the point size and resolution.
  text += "STARTPROPERTIES 9\n";
  text += "FAMILY_NAME \"" + family + "\"\n";
  text += "PIXEL_SIZE " + std::to_string(cellHeight) + "\n";
  text += "POINT_SIZE " + pointSize + "\n";
  text += "RESOLUTION_X 75\n";
  text += "RESOLUTION_Y 75\n";
  text += "FONT_ASCENT " + std::to_string(font.ascent) + "\n";
  text += "FONT_DESCENT " + std::to_string(descent) + "\n";
  text += "CHARSET_REGISTRY \"" + registry + "\"\n";
  text += "CHARSET_ENCODING \"" + encoding + "\"\n";
  text += "ENDPROPERTIES\n";
  text += "CHARS " + std::to_string(font.glyphs.size()) + "\n";

  // Every glyph has the same metrics: one text for all of them.
  const std::string metrics = "SWIDTH " + std::to_string(font.cellWidth * 1000 / cellHeight) + " 0\nDWIDTH " +
                              std::to_string(font.cellWidth) + " 0\nBBX " + box + "\nBITMAP\n";
  const unsigned rowBytes = font.RowBytes();
  // The glyphs' records go into room made for the longest they can be
  // (some 11,000 glyphs: a piece of text appended at a time would be a
  // call of its own), which is cut to what they took.
  constexpr std::string_view StartChar = "STARTCHAR ", Encoding = "\nENCODING ", EndChar = "ENDCHAR\n",
                             EndFont = "ENDFONT\n";
  constexpr std::size_t MaxCodeDigits = 5;  // 65535
  const std::size_t maxGlyphBytes = StartChar.size() + MaxGlyphNameBytes + Encoding.size() + MaxCodeDigits +
                                    1 + metrics.size() + std::size_t{cellHeight} * (2 * rowBytes + 1) +
                                    EndChar.size();
  const std::size_t headerBytes = text.size();
  text.resize(headerBytes + font.glyphs.size() * maxGlyphBytes + EndFont.size());
  char* out = text.data() + headerBytes;
  for (std::size_t index = 0; index < font.glyphs.size(); ++index) {
    const BdfCellGlyph& glyph = font.glyphs[index];
    const std::uint8_t* bytes = font.RowBytesOf(index);
    out = Put(out, StartChar);
    out = PutGlyphName(out, glyph.unicode);
    out = Put(out, Encoding);
    out = std::to_chars(out, out + MaxCodeDigits, glyph.code).ptr;
    *out++ = '\n';
    out = Put(out, metrics);
    // A row is whole bytes, from its leftmost pixel, as LoadBdf reads them.
    for (unsigned y = 0; y < cellHeight; ++y) {
      for (unsigned i = 0; i < rowBytes; ++i, ++bytes) {
        *out++ = HexDigits[*bytes >> 4];
        *out++ = HexDigits[*bytes & 0xF];
      }
      *out++ = '\n';
    }
    out = Put(out, EndChar);
  }
  out = Put(out, EndFont);
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}
