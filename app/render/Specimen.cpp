/*
 * Builds the whole specimen page in one string: head and style, then the sample text at each size,
 * then the rows of both planes at each size. Sample and rows alike come down to Shift_JIS codes,
 * which Readings turns into Unicode text, so the web font is reached through its Unicode mapping.
 * Text from the readings passes through AppendText, which escapes it, while the markup is appended
 * directly.
 */
#include "Specimen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "SampleText.h"
#include "app/charset/Utf8.h"
#include "bdf/JisToSjis.h"
#include "ttf/CmapTable.h"

namespace {

// What a page must not take as markup.
void AppendText(std::string& out, char32_t c) {
  switch (c) {
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '&':
      out += "&amp;";
      break;
    default:
      AppendUtf8(out, c);
  }
}

// Holds copies of the characters keyed by code, so the span given to the constructor need not
// outlive it.
class Readings {
 public:
  explicit Readings(std::span<const UnicodeCharacter> characters) {
    // A code read as more than one code point (0x5C as YEN SIGN and as the
    // backslash) shows by the first in code point order: both reach its glyph.
    for (const UnicodeCharacter& character : characters) m_byCode.try_emplace(character.sjisCode, character);
  }
  void Append(std::string& out, std::uint16_t sjisCode) const {
    auto found = m_byCode.find(sjisCode);
    if (found == m_byCode.end()) {
      AppendUtf8(out, U'\u3000');
      return;
    }
    AppendText(out, found->second.first);
    // Some codes read as a pair of code points, such as a base and a combining mark; a second of 0
    // means there is only one.
    if (found->second.second != 0) AppendText(out, found->second.second);
  }

 private:
  std::unordered_map<std::uint16_t, UnicodeCharacter> m_byCode;
};

void AppendSample(std::string& out, const Readings& readings) {
  // The length is found by searching for the terminating NUL, as the declaration of SampleText
  // gives no size.
  const std::string_view sample(SampleText);
  for (std::size_t at = 0; at < sample.size(); ++at) {
    const auto byte = static_cast<unsigned char>(sample[at]);
    if (byte == '\n') {
      out += "<br>\n";
    } else if (IsSjisLeadByte(byte) && at + 1 < sample.size()) {
      // The increment takes the trail byte here, so that the loop does not read it as a character
      // of its own: 0x95 0x5C is the one code 0x955C, not 0x95 and a 0x5C. A lead byte that ends
      // the sample has no trail byte and is looked up alone.
      readings.Append(out, static_cast<std::uint16_t>(byte << 8 | static_cast<unsigned char>(sample[++at])));
    } else {
      readings.Append(out, byte);
    }
  }
}

// The rows JIS X0213 plane 2 assigns.
constexpr unsigned Plane2Rows[] = {1,  3,  4,  5,  8,  12, 13, 14, 15, 78, 79, 80, 81,
                                   82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94};

void AppendRow(std::string& out, const Readings& readings, unsigned plane, unsigned row) {
  char label[16];
  std::snprintf(label, sizeof label, "%u-%02u ", plane, row);
  out += "<div class=\"row\"><span class=\"label\">";
  out += label;
  out += "</span>";
  for (unsigned cell = 1; cell <= 94; ++cell) {
    // Row and cell count from 1 and are offset by 0x20 to give the JIS code: row 1, cell 1 is
    // 0x2121 and row 94, cell 94 is 0x7E7E.
    const auto jis = static_cast<std::uint16_t>((0x20 + row) << 8 | (0x20 + cell));
    readings.Append(out, plane == 1 ? JisPlane1ToSjis(jis) : JisPlane2ToSjis(jis));
  }
  out += "</div>\n";
}

}  // namespace

std::string SpecimenHtml(const std::string& fontUrl, std::span<const UnicodeCharacter> characters) {
  const Readings readings(characters);
  std::string out;
  // The rows alone are 120 of 94 cells at three sizes, 33840 characters, or about 100 KB at three
  // bytes each; reserving 256 KB up front spares repeated regrowth.
  out.reserve(1 << 18);
  out +=
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Zelmio-12 specimen</title>\n<style>\n"
      "@font-face { font-family: \"Zelmio-12 web\"; src: url(\"";
  for (char c : fontUrl)
    AppendText(out, static_cast<unsigned char>(c) == '"' ? U'\'' : static_cast<char32_t>(c));
  out +=
      "\") format(\"woff2\"); }\n"
      "body { margin: 12px; background: white; color: black; font-family: sans-serif; }\n"
      ".text { font-family: \"Zelmio-12 web\"; line-height: 1.5; white-space: nowrap; }\n"
      ".label { color: #666; }\n"
      "h2 { font-size: 14px; margin: 24px 0 6px; }\n"
      "</style>\n</head>\n<body>\n";
  for (unsigned size : SpecimenPixelSizes) {
    out += "<h2>" + std::to_string(size) + " px</h2>\n";
    out += "<div class=\"text\" style=\"font-size: " + std::to_string(size) + "px\">";
    AppendSample(out, readings);
    out += "</div>\n";
  }
  // A second pass over the sizes, so that the samples stand together at the top of the page, ahead
  // of the long tables.
  for (unsigned size : SpecimenPixelSizes) {
    out += "<h2>Every row of JIS X0213, " + std::to_string(size) + " px</h2>\n";
    out += "<div class=\"text\" style=\"font-size: " + std::to_string(size) + "px\">\n";
    for (unsigned row = 1; row <= 94; ++row) AppendRow(out, readings, 1, row);
    for (unsigned row : Plane2Rows) AppendRow(out, readings, 2, row);
    out += "</div>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}
