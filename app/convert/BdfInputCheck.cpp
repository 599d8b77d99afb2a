/*
 * Judges a BDF file by the text in front of its first glyph, and a finished pass by how many
 * glyphs it took. ParseBdfHeader turns the first bytes into a BdfHeader, ReadBdfHeader feeds it
 * from a file, and CheckBdfHeader compares the result with the charsets and pixel size that an
 * input role expects. CheckPassResult needs no header and works from the counts of a conversion
 * pass. Problems come back as a list, empty when nothing was found.
 */
#include "BdfInputCheck.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "bdf/GlyphStore.h"
#include "framework/File.h"

namespace {

// Headers are a few hundred bytes; a file that shows no glyph by then is
// looked at no further. It is what LoadBdf hands back of a file.
constexpr unsigned HeaderReadLimit = BdfHeadBytes;

// The registries that an input of each role may carry, as prefixes of
// CHARSET_REGISTRY ("JISX0208.1983", "JISX0213.2004", ...) with the
// CHARSET_ENCODING that a JIS X0213 plane carries.
struct RoleCharsets {
  const char* expected;  // for the user
  const char* registries[2];
  const char* jisX0213Encoding;  // nullptr: JIS X0213 does not fit
};

// Indexed by the InputRole value, so the rows must stay in the order of that enum.
const RoleCharsets RoleCharsetTable[InputRoleCount] = {
    {"JIS X0201", {"JISX0201", nullptr}, nullptr},
    {"JIS X0201", {"JISX0201", nullptr}, nullptr},
    {"JIS X0208 or JIS X0213 plane 1", {"JISX0208", "JISX0213"}, "1"},
    // JIS X0208 has no second plane: its codes would land on plane-2 kanji.
    {"JIS X0213 plane 2", {"JISX0213", nullptr}, "2"},
};

std::string Upper(std::string_view text) {
  std::string upper(text);
  // toupper is undefined for negative char values, hence the unsigned char parameter.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

std::string_view Unquoted(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // The size test keeps a lone quote from counting as both ends. Blanks inside the quotes stay.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

// The keyword must end at a blank or at the line's end: otherwise CHARS would match
// CHARSET_REGISTRY and ParseBdfHeader would stop before reading it.
bool StartsWithKeyword(std::string_view line, std::string_view keyword) {
  return line.starts_with(keyword) &&
         (line.size() == keyword.size() || line[keyword.size()] == ' ' || line[keyword.size()] == '\t');
}

// The whole text must be a decimal number: "12" gives 12, while "12px", an empty value or one too
// large for long gives 0, which CheckBdfHeader takes as not given.
long NumberOrZero(std::string_view text) {
  text = Unquoted(text);
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

BdfHeader ParseBdfHeader(std::string_view text) {
  BdfHeader header;
  text = text.substr(0, HeaderReadLimit);
  bool firstLine = true;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (firstLine) header.startFont = StartsWithKeyword(line, "STARTFONT");
    firstLine = false;
    if (StartsWithKeyword(line, "STARTCHAR") || StartsWithKeyword(line, "CHARS")) break;
    if (StartsWithKeyword(line, "CHARSET_REGISTRY")) {
      header.charsetRegistry = Unquoted(line.substr(16));
    } else if (StartsWithKeyword(line, "CHARSET_ENCODING")) {
      header.charsetEncoding = Unquoted(line.substr(16));
    } else if (StartsWithKeyword(line, "PIXEL_SIZE")) {
      header.pixelSize = NumberOrZero(line.substr(10));
    } else if (StartsWithKeyword(line, "FONT_ASCENT")) {
      // Not read with NumberOrZero: an ascent of 0 is a value of its own, and an unreadable one
      // must leave the -1 that means not given.
      const std::string_view value = Unquoted(line.substr(11));
      long ascent = 0;
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ascent);
      if (error == std::errc() && end == value.data() + value.size()) header.fontAscent = ascent;
    }
  }
  return header;
}

bool ReadBdfHeader(const std::string& fileName, BdfHeader* header, CFileException* pError) {
  *header = BdfHeader{};
  CFile file;
  if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyWrite, pError)) return false;
  std::string text(HeaderReadLimit, '\0');
  try {
    // Cut to the bytes really read, so that a short file leaves no zero bytes for the parser.
    text.resize(file.Read(text.data(), HeaderReadLimit));
  } catch (const CFileException& error) {
    if (pError) *pError = error;
    return false;
  }
  *header = ParseBdfHeader(text);
  return true;
}

std::vector<InputProblem> CheckBdfHeader(InputRole role, const BdfHeader& header, unsigned pixels) {
  std::vector<InputProblem> problems;
  if (!header.startFont) {
    // Nothing else in it means anything then.
    problems.push_back({"not a BDF font", "it does not begin with STARTFONT"});
    return problems;
  }
  const RoleCharsets& charsets = RoleCharsetTable[static_cast<unsigned>(role)];
  const std::string registry = Upper(header.charsetRegistry);
  const std::string shownRegistry = "CHARSET_REGISTRY \"" + header.charsetRegistry + "\"";
  if (registry.starts_with("ISO10646")) {
    problems.push_back({std::string("a Unicode font, not ") + charsets.expected + ": use pellorin-cli split",
                        shownRegistry});
  } else if (!registry.empty()) {
    bool fits = false;
    for (const char* prefix : charsets.registries) fits = fits || (prefix && registry.starts_with(prefix));
    // A JISX0213 file must also be of the right plane: for the plane 1 role, CHARSET_ENCODING "2"
    // turns the match down, while "1" or none at all passes. A JISX0208 file is not asked for its
    // encoding.
    if (fits && registry.starts_with("JISX0213") && charsets.jisX0213Encoding &&
        !header.charsetEncoding.empty() && header.charsetEncoding != charsets.jisX0213Encoding) {
      fits = false;
    }
    if (!fits) {
      std::string found = shownRegistry;
      if (!header.charsetEncoding.empty()) found += ", CHARSET_ENCODING \"" + header.charsetEncoding + "\"";
      problems.push_back({std::string("not a ") + charsets.expected + " font", found});
    }
  }
  if (header.pixelSize != 0 && header.pixelSize != static_cast<long>(pixels)) {
    problems.push_back({"not a " + std::to_string(pixels) + "-pixel font",
                        "PIXEL_SIZE " + std::to_string(header.pixelSize)});
  }
  return problems;
}

// A file that did not open gives nothing here, since RunConversion reports that failure itself.
// For the Roman role the reason reads "codes 0x20 to 0x7E"; a role that covers all codes says that
// the file has no glyph.
std::vector<InputProblem> CheckPassResult(const PassResult& result) {
  if (!result.opened || result.glyphsTaken != 0) return {};
  const InputRoleInfo& role = RoleInfo(result.role);
  char range[32];
  std::snprintf(range, sizeof range, "codes 0x%02X to 0x%02X", static_cast<unsigned>(role.firstCode),
                static_cast<unsigned>(role.lastCode));
  bool everyCode = role.firstCode == 0x0000 && role.lastCode == 0xFFFF;
  return {{std::string("no glyph taken for ") + role.name, everyCode ? "it has no glyph" : range}};
}
