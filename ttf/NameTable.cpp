// name: the eight texts, each stored once for the Macintosh platform as its
// own bytes and once as UTF-16BE for the Windows records, which share it.
// Every edition has a Macintosh Roman and a Windows ShiftJIS record per text;
// the editions that map Unicode add Windows Unicode BMP records in English
// and Japanese, since many programs read only those.
#include <cstring>
#include <span>
#include <string>

#include "TtfBuilder.h"

namespace {

constexpr const char FamilyName[] = "Zelmio-12";

// The conversion buffer of a Windows text: at most 511 units and the NUL.
constexpr unsigned ConversionBufferUnits = 512;

// Text to UTF-16 units, the NUL included in the text and in the count. The
// texts are ASCII, where every OEM code page gives each byte the unit of the
// same value; widening each byte is that conversion, on every system.
unsigned ConvertToUtf16(const std::string& text, char16_t (&units)[ConversionBufferUnits]) {
  unsigned count = 0;
  while (count < ConversionBufferUnits - 1 && text[count] != '\0') {
    units[count] = static_cast<unsigned char>(text[count]);
    ++count;
  }
  units[count++] = u'\0';
  return count;
}

}  // namespace

// Name IDs 1 (family), 4 (full name) and 6 (PostScript name) are one text.
constexpr const char* const FontNameStrings[FontNameStringCount] = {
    "Zelmio(12dot) for ShiftJIS X0213, Public Domain.",  // 0: copyright notice
    FamilyName,                                          // 1: font family name
    "Regular",                                           // 2: font subfamily name
    "Zelmio:12dot:ShiftJIS-X0213",                       // 3: unique font identifier
    FamilyName,                                          // 4: full font name
    "Ver.1.0",                                           // 5: version string
    FamilyName,                                          // 6: PostScript name
    "Zelmio(12dot) for ShiftJIS X0213",                  // 7: trademark
};

namespace {

// The conversion above holds only for ASCII texts that fit its buffer.
constexpr bool NameTextsFitTheirConversion() {
  for (std::uint32_t nameID = 0; nameID < FontNameStringCount; ++nameID) {
    unsigned length = 0;
    for (const char* text = FontNameStrings[nameID]; *text != '\0'; ++text, ++length) {
      if (static_cast<unsigned char>(*text) >= 0x80) return false;
    }
    if (length >= ConversionBufferUnits) return false;
  }
  return true;
}
static_assert(NameTextsFitTheirConversion());

// The number the texts carry for the 12-dot font.
constexpr const char TwelveText[] = "12";

}  // namespace

std::array<std::string, FontNameStringCount> FontNameTexts(const FontSize& size) {
  std::array<std::string, FontNameStringCount> texts;
  const std::string number = SizeText(size);
  for (std::uint32_t nameID = 0; nameID < FontNameStringCount; ++nameID) {
    std::string& text = texts[nameID];
    text = FontNameStrings[nameID];
    for (std::size_t at = 0; (at = text.find(TwelveText, at)) != std::string::npos; at += number.size())
      text.replace(at, sizeof TwelveText - 1, number);
  }
  return texts;
}

// The marks of the size in the 12-dot font's texts, which a font of several
// sizes goes without.
constexpr const char* const TwelveDotMarks[] = {"-12", "(12dot)", ":12dot"};

std::array<std::string, FontNameStringCount> MergedFontNameTexts() {
  std::array<std::string, FontNameStringCount> texts;
  for (std::uint32_t nameID = 0; nameID < FontNameStringCount; ++nameID) {
    std::string& text = texts[nameID];
    text = FontNameStrings[nameID];
    for (const std::string mark : TwelveDotMarks) {
      for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, mark.size());
    }
  }
  return texts;
}

namespace {

// How a group of records stores its texts.
enum NameTextForm { MacintoshBytes, Utf16Be, NameTextFormCount };

// Records for every text, of one platform, encoding and language.
struct NameRecordGroup {
  PlatformEncoding encoding;
  std::uint16_t languageID;
  NameTextForm form;
};

// Japanese by its Windows code on Macintosh too, not the Macintosh code 11,
// as every font this converter made carries it. The Windows ShiftJIS texts
// are UTF-16BE all the same: ShiftJIS names the encoding of the format-4
// character map, not that of the texts.
constexpr NameRecordGroup ShiftJisNames[] = {
    {MacintoshRoman, LanguageJapanese, MacintoshBytes},
    {WindowsShiftJis, LanguageJapanese, Utf16Be},
};

// Beside them, Windows Unicode BMP in English and in Japanese, sharing the
// ShiftJIS records' texts.
constexpr NameRecordGroup UnicodeNames[] = {
    {MacintoshRoman, LanguageJapanese, MacintoshBytes},
    {WindowsUnicodeBmp, LanguageEnglishUs, Utf16Be},
    {WindowsUnicodeBmp, LanguageJapanese, Utf16Be},
    {WindowsShiftJis, LanguageJapanese, Utf16Be},
};

// Readers search the records in order of platform, encoding, language and
// name ID; each group holds its texts in name ID order.
template <std::size_t Count>
constexpr bool GroupsAscend(const NameRecordGroup (&groups)[Count]) {
  for (std::size_t index = 1; index < Count; ++index) {
    const NameRecordGroup& before = groups[index - 1];
    const NameRecordGroup& group = groups[index];
    if (group.encoding < before.encoding) return false;
    if (!(before.encoding < group.encoding) && group.languageID <= before.languageID) return false;
  }
  return true;
}
static_assert(GroupsAscend(ShiftJisNames) && GroupsAscend(UnicodeNames));

// Where a text lies in the storage.
struct StoredText {
  std::uint16_t offset;
  std::uint16_t length;
};

}  // namespace

void LayOutNameTable(const std::array<std::string, FontNameStringCount>& texts, bool mapsUnicode,
                     NameHeader& header, std::vector<NameRecord>& records,
                     std::vector<std::uint8_t>& storage) {
  // Every text once in each form: the Macintosh bytes, then UTF-16BE.
  storage.clear();
  StoredText stored[NameTextFormCount][FontNameStringCount];
  for (std::uint32_t nameID = 0; nameID < FontNameStringCount; ++nameID) {
    const std::string& text = texts[nameID];
    stored[MacintoshBytes][nameID] = {static_cast<std::uint16_t>(storage.size()),
                                      static_cast<std::uint16_t>(text.size())};
    storage.insert(storage.end(), text.begin(), text.end());
  }
  for (std::uint32_t nameID = 0; nameID < FontNameStringCount; ++nameID) {
    char16_t units[ConversionBufferUnits];
    const unsigned unitCount = ConvertToUtf16(texts[nameID], units) - 1;  // without the NUL
    stored[Utf16Be][nameID] = {static_cast<std::uint16_t>(storage.size()),
                               static_cast<std::uint16_t>(2 * unitCount)};
    for (unsigned unit = 0; unit < unitCount; ++unit) AppendBe16(storage, units[unit]);
  }

  const std::span<const NameRecordGroup> groups =
      mapsUnicode ? std::span<const NameRecordGroup>(UnicodeNames) : ShiftJisNames;
  records.assign(groups.size() * FontNameStringCount, NameRecord{});
  NameRecord* record = records.data();
  for (const NameRecordGroup& group : groups) {
    for (std::uint32_t nameID = 0; nameID < FontNameStringCount; ++nameID, ++record) {
      record->platformID = group.encoding.platformID;
      record->encodingID = group.encoding.encodingID;
      record->languageID = group.languageID;
      record->nameID = static_cast<std::uint16_t>(nameID);
      record->length = stored[group.form][nameID].length;
      record->stringOffset = stored[group.form][nameID].offset;
    }
  }

  header = NameHeader{};
  header.format = 0;
  header.count = static_cast<std::uint16_t>(records.size());
  // The storage follows the records.
  header.stringOffset = static_cast<std::uint16_t>(sizeof(NameHeader) + sizeof(NameRecord) * records.size());
}

void CTtfBuilder::PrepareName(const FontEdition& edition) {
  LayOutNameTable(FontNameTexts(edition.size), edition.MapsUnicode(), m_nameHeader, m_nameRecords,
                  m_nameStorage);
}
