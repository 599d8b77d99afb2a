// sjis-vertical-table: which characters of the font get a vertical form in
// the Unicode editions, and how, from Unicode's vertical orientation property
// (VerticalOrientation.txt of the Unicode Character Database, which Debian's
// unicode-data installs) and the font's Unicode readings, written out as the
// rows of a C++ array for the program to build in. scripts/vertical-forms
// runs it to renew app/charset/SjisVerticalForms.inc, which is then
// committed: the build never reads the property file.
//
// The rules, for each double-byte code (half-width characters are set
// sideways by the layout engine and get nothing), by the orientation of the
// first code point of its reading:
// - Tr: the image turned a quarter turn clockwise;
// - Tu, a small kana: the ink moved up and right inside the cell;
// - Tu, 、。，． and the spacing sound marks ゛゜: the ink moved into the
//   upper right quadrant, where JIS X 4051 puts the comma and the full stop
//   of vertical text; the sound marks are written after their kana, which in
//   vertical text stands above them, so they go where the kana's own marks
//   would be, at its lower right, as near as a cell of their own allows;
// - any other Tu (！？, the squared words) and U or R: no form. An R
//   character is turned by the layout engine itself.
// Every code point named below must still be Tu in the file, or the maker
// stops: a new version of the property is then looked at by hand.
//
// usage: sjis-vertical-table VERTICAL_ORIENTATION_TXT OUTPUT
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SjisUnicodeMap.h"
#include "TableFile.h"
#include "Utf8.h"
#include "ttf/VerticalForms.h"

namespace {

constexpr char32_t SmallKana[] = {
    U'\u3041', U'\u3043', U'\u3045', U'\u3047', U'\u3049', U'\u3063', U'\u3083', U'\u3085',
    U'\u3087', U'\u308E', U'\u3095', U'\u3096', U'\u30A1', U'\u30A3', U'\u30A5', U'\u30A7',
    U'\u30A9', U'\u30C3', U'\u30E3', U'\u30E5', U'\u30E7', U'\u30EE', U'\u30F5', U'\u30F6',
    U'\u31F0', U'\u31F1', U'\u31F2', U'\u31F3', U'\u31F4', U'\u31F5', U'\u31F6', U'\u31F7',
    U'\u31F8', U'\u31F9', U'\u31FA', U'\u31FB', U'\u31FC', U'\u31FD', U'\u31FE', U'\u31FF',
};
constexpr char32_t UpperQuadrantMarks[] = {
    U'\u3001', U'\u3002', U'\uFF0C', U'\uFF0E',  // 、。，．
    U'\u309B', U'\u309C',                        // ゛゜
};

struct Orientations {
  std::string version;  // the file's first line, its name and version
  std::map<char32_t, std::string> value;

  // What the file says of a code point: R unless it lists it.
  std::string Of(char32_t codePoint) const {
    auto found = value.find(codePoint);
    return found == value.end() ? "R" : found->second;
  }
};

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Lines "XXXX ; V # comment" or "XXXX..YYYY ; V # comment".
bool ReadOrientations(const char* path, Orientations* orientations) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    if (orientations->version.empty() && line.rfind("# ", 0) == 0)
      orientations->version = Trimmed(line.substr(2));
    const std::string data = Trimmed(line.substr(0, line.find('#')));
    if (data.empty()) continue;
    const std::size_t semicolon = data.find(';');
    if (semicolon == std::string::npos) return false;
    const std::string range = Trimmed(data.substr(0, semicolon));
    const std::string value = Trimmed(data.substr(semicolon + 1));
    const std::size_t dots = range.find("..");
    const unsigned long first = std::stoul(range.substr(0, dots), nullptr, 16);
    const unsigned long last =
        dots == std::string::npos ? first : std::stoul(range.substr(dots + 2), nullptr, 16);
    for (unsigned long codePoint = first; codePoint <= last; ++codePoint)
      orientations->value[static_cast<char32_t>(codePoint)] = value;
  }
  return !orientations->value.empty();
}

const char* TransformName(VerticalTransform transform) {
  switch (transform) {
    case VerticalTransform::QuarterTurn:
      return "VerticalTransform::QuarterTurn";
    case VerticalTransform::ShiftedInCell:
      return "VerticalTransform::ShiftedInCell";
    case VerticalTransform::ShiftedToUpperQuadrant:
      return "VerticalTransform::ShiftedToUpperQuadrant";
  }
  return "";
}

template <std::size_t N>
bool Holds(const char32_t (&list)[N], char32_t codePoint) {
  return std::find(std::begin(list), std::end(list), codePoint) != std::end(list);
}

struct Row {
  VerticalTransform transform;
  std::string comment;
};

// The rows by code, or an empty map after saying on stderr why not.
std::map<std::uint16_t, Row> FormsOf(const Orientations& orientations) {
  std::vector<char32_t> named(std::begin(SmallKana), std::end(SmallKana));
  named.insert(named.end(), std::begin(UpperQuadrantMarks), std::end(UpperQuadrantMarks));
  for (char32_t codePoint : named) {
    if (orientations.Of(codePoint) != "Tu") {
      std::fprintf(stderr, "sjis-vertical-table: U+%04X is %s, no longer Tu: look at the rules again\n",
                   static_cast<unsigned>(codePoint), orientations.Of(codePoint).c_str());
      return {};
    }
  }
  std::map<std::uint16_t, Row> rows;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    if (character.sjisCode < 0x100) continue;
    const std::string value = orientations.Of(character.first);
    VerticalTransform transform;
    if (value == "Tr") {
      transform = VerticalTransform::QuarterTurn;
    } else if (value == "Tu" && Holds(SmallKana, character.first)) {
      transform = VerticalTransform::ShiftedInCell;
    } else if (value == "Tu" && Holds(UpperQuadrantMarks, character.first)) {
      transform = VerticalTransform::ShiftedToUpperQuadrant;
    } else {
      continue;
    }
    char codePoints[32];
    std::snprintf(codePoints, sizeof codePoints, character.second ? "U+%04X U+%04X" : "U+%04X",
                  static_cast<unsigned>(character.first), static_cast<unsigned>(character.second));
    const std::string text = Utf8(character.first) + (character.second ? Utf8(character.second) : "");
    const Row row{transform, std::string(codePoints) + " " + text + " " + value};
    auto [where, fresh] = rows.emplace(character.sjisCode, row);
    if (!fresh && where->second.transform != transform) {
      std::fprintf(stderr, "sjis-vertical-table: code 0x%04X has two readings with different forms\n",
                   unsigned{character.sjisCode});
      return {};
    }
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sjis-vertical-table VERTICAL_ORIENTATION_TXT OUTPUT\n");
    return 2;
  }
  Orientations orientations;
  if (!ReadOrientations(argv[1], &orientations)) {
    std::fprintf(stderr, "sjis-vertical-table: %s: not a vertical orientation file that can be read%s%s\n",
                 argv[1], errno ? ": " : "", errno ? std::strerror(errno) : "");
    return 1;
  }
  const std::map<std::uint16_t, Row> rows = FormsOf(orientations);
  if (rows.empty()) return 1;
  std::string text = "// Made by scripts/vertical-forms (sjis-vertical-table) from " + orientations.version +
                     "\n// and the Unicode readings; not to be edited by hand. In Shift_JIS code order,\n"
                     "// the order of the forms' glyph ids.\n";
  for (const auto& [code, row] : rows) {
    char line[160];
    std::snprintf(line, sizeof line, "{0x%04X, %s},  // %s\n", unsigned{code}, TransformName(row.transform),
                  row.comment.c_str());
    text += line;
  }
  if (!WriteTableFile(argv[2], text)) {
    std::fprintf(stderr, "sjis-vertical-table: %s: %s\n", argv[2], std::strerror(errno));
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
