// name: the eight texts, each stored once for the Macintosh platform as its
// own bytes and once for Windows as UTF-16BE, every record with its own copy.
#include <cstring>

#include "TtfBuilder.h"

namespace {

constexpr const char FamilyName[] = "Zelmio-12";

// The conversion buffer of a Windows text: at most 511 units and the NUL.
constexpr unsigned ConversionBufferUnits = 512;

constexpr std::uint16_t LanguageJapanese = 0x0411;

// Text to UTF-16 units, the NUL included in the text and in the count. The
// texts are ASCII, where every OEM code page gives each byte the unit of the
// same value; widening each byte is that conversion, on every system.
unsigned ConvertToUtf16(const char* text, char16_t (&units)[ConversionBufferUnits]) {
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

}  // namespace

void CTtfBuilder::PrepareName() {
  m_nameHead = NameHead{};
  NameHeader& header = m_nameHead.header;
  header.format = 0;
  header.count = NameRecordCount;
  header.stringOffset = sizeof(NameHead);  // the storage follows the records
  m_nameStorage.clear();

  for (std::uint32_t nameID = 0; nameID < FontNameStringCount; ++nameID) {
    const char* text = FontNameStrings[nameID];
    const std::size_t byteCount = std::strlen(text);
    NameRecord& record = m_nameHead.nameRecords[nameID];
    record.platformID = 1;  // Macintosh
    record.encodingID = 0;  // Roman
    // Japanese by its Windows code, not the Macintosh code 11, as every font
    // this converter made carries it.
    record.languageID = LanguageJapanese;
    record.nameID = static_cast<std::uint16_t>(nameID);
    record.length = static_cast<std::uint16_t>(byteCount);
    record.stringOffset = static_cast<std::uint16_t>(m_nameStorage.size());
    m_nameStorage.insert(m_nameStorage.end(), text, text + byteCount);
  }

  for (std::uint32_t nameID = 0; nameID < FontNameStringCount; ++nameID) {
    char16_t units[ConversionBufferUnits];
    const unsigned unitCount = ConvertToUtf16(FontNameStrings[nameID], units) - 1;  // without the NUL
    NameRecord& record = m_nameHead.nameRecords[FontNameStringCount + nameID];
    record.platformID = 3;  // Windows
    // ShiftJIS, the encoding of the format-4 character map, not Unicode BMP.
    record.encodingID = 2;
    record.languageID = LanguageJapanese;
    record.nameID = static_cast<std::uint16_t>(nameID);
    record.length = static_cast<std::uint16_t>(2 * unitCount);
    record.stringOffset = static_cast<std::uint16_t>(m_nameStorage.size());
    for (unsigned unit = 0; unit < unitCount; ++unit) {
      m_nameStorage.push_back(static_cast<std::uint8_t>(units[unit] >> 8));
      m_nameStorage.push_back(static_cast<std::uint8_t>(units[unit]));
    }
  }
}
