#include "BdfWriter.h"

#include <charconv>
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

void AppendNumber(std::string& text, long long value) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, end);
}

// uniXXXX inside the Basic Multilingual Plane, uXXXXX beyond it, as glyph
// names commonly spell a code point.
void AppendGlyphName(std::string& text, char32_t unicode) {
  unsigned digits = 4;
  if (unicode > 0xFFFF) {
    text += 'u';
    for (digits = 5; digits < 8 && (unicode >> (4 * digits)) != 0;) ++digits;
  } else {
    text += "uni";
  }
  for (unsigned i = digits; i-- > 0;) text += HexDigits[(unicode >> (4 * i)) & 0xF];
}

}  // namespace

void BdfCellFont::AddGlyph(std::uint16_t code, char32_t unicode, const CellRowBits& rows) {
  glyphs.push_back({code, unicode});
  const unsigned bytes = RowBytes();
  for (unsigned y = 0; y < cellHeight; ++y) {
    for (unsigned i = 0; i < bytes; ++i)
      rowBytes.push_back(static_cast<std::uint8_t>(rows[y] >> (24 - 8 * i)));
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

std::string BdfFileText(const BdfCellFont& font) {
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

  std::string text;
  // Each glyph takes about 30 bytes of records and a line per row.
  const unsigned rowDigits = 2 * ((font.cellWidth + 7) / 8);
  text.reserve(512 + font.glyphs.size() * (80 + box.size() + cellHeight * (rowDigits + 1)));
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
  for (std::size_t index = 0; index < font.glyphs.size(); ++index) {
    const BdfCellGlyph& glyph = font.glyphs[index];
    const std::uint8_t* bytes = font.RowBytesOf(index);
    text += "STARTCHAR ";
    AppendGlyphName(text, glyph.unicode);
    text += "\nENCODING ";
    AppendNumber(text, glyph.code);
    text += '\n';
    text += metrics;
    for (unsigned y = 0; y < cellHeight; ++y, bytes += rowBytes) {
      // A row is whole bytes, from its leftmost pixel, as LoadBdf reads them.
      char line[9];
      for (unsigned i = 0; i < rowBytes; ++i) {
        line[2 * i] = HexDigits[bytes[i] >> 4];
        line[2 * i + 1] = HexDigits[bytes[i] & 0xF];
      }
      line[rowDigits] = '\n';
      text.append(line, rowDigits + 1);
    }
    text += "ENDCHAR\n";
  }
  text += "ENDFONT\n";
  return text;
}
