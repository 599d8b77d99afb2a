// The writer: the 13 tables in their fixed file order, serialised into one
// buffer, and that buffer handed to the file in one write.
//
// The font goes into a new file beside the target and replaces the target
// only once it is complete and on disk, so a failure never loses or damages a
// font the user already has. The checksums are taken from the buffer, which
// holds the file's bytes, padding included, so nothing is read back.
#include <utility>
#include <vector>

#include "TtfBuilder.h"
#include "UnicodeEdition.h"
#include "framework/File.h"
#include "framework/ReplacingFile.h"
#include "res/Resource.h"

// The directory lists the tables by tag; in the file they lie in this order.
std::vector<FontTable> CTtfBuilder::Tables() const {
  return {
      {MakeTag("head"), {BytesOf(m_head)}},
      {MakeTag("hhea"), {BytesOf(m_hhea)}},
      {MakeTag("vhea"), {BytesOf(m_vhea)}},
      {MakeTag("maxp"), {BytesOf(m_maxp)}},
      {MakeTag("post"), {BytesOf(m_post)}},
      {MakeTag("OS/2"), {BytesOf(m_os2)}},
      {MakeTag("name"), {BytesOf(m_nameHead), BytesOf(m_nameStorage)}},
      {MakeTag("cmap"), {BytesOf(m_cmap)}},
      {MakeTag("hmtx"), {BytesOf(m_hmtx)}},
      {MakeTag("vmtx"), {BytesOf(m_vmtx)}},
      {MakeTag("EBLC"), {BytesOf(m_eblc)}},
      {MakeTag("EBSC"), {BytesOf(m_ebsc)}},
      {MakeTag("EBDT"), {BytesOf(m_ebdtHeader), BytesOf(m_imageArray)}},
  };
}

std::vector<std::uint8_t> CTtfBuilder::Serialise() const {
  if (!m_unicodeCharacters) return SerialiseFont(Tables());
  // A code whose glyph received no image stands for no character.
  std::vector<std::uint16_t> glyphIds(m_unicodeCharacters->size());
  for (std::size_t index = 0; index < glyphIds.size(); ++index) {
    const std::uint16_t glyphId = LookupGlyphId((*m_unicodeCharacters)[index].sjisCode);
    if (glyphId < FontGlyphCount && m_glyphPlaced[glyphId]) glyphIds[index] = glyphId;
  }
  const UnicodeGlyphMap glyphs = ResolveUnicodeCharacters(*m_unicodeCharacters, glyphIds);
  return SerialiseUnicodeEdition(Tables(), glyphs);
}

void CTtfBuilder::SetUnicodeCharacters(std::span<const UnicodeCharacter> characters) {
  m_unicodeCharacters = characters;
}

bool CTtfBuilder::WriteFile(const std::string& path, CFileException* pError) {
  // The failure names the font as the user gave it, not the new file beside
  // it that the failing call was made on; the user learns of it from
  // whoever asked for the font.
  auto fail = [&path, pError](CFileException& failure, unsigned nIDPrompt) {
    failure.m_what = CFileException::What::output;
    failure.m_strFileName = path;
    failure.m_nIDPrompt = nIDPrompt;
    if (pError) *pError = std::move(failure);
    return false;
  };

  const std::vector<std::uint8_t> font = Serialise();
  CReplacingFile output(path);
  CFileException failure;
  if (!output.Open(&failure)) return fail(failure, IDS_TTF_CREATE_FAILED);
  try {
    output.Write(font.data(), static_cast<unsigned>(font.size()));
    output.Commit();
  } catch (CFileException& error) {
    output.Discard();
    return fail(error, IDS_TTF_WRITE_FAILED);
  }
  return true;
}
