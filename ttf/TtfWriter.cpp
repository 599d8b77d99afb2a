// The writer: the edition's tables in its file order, serialised into one
// buffer, and that buffer handed to the file in one write.
//
// The font goes into a new file beside the target and replaces the target
// only once it is complete and on disk, so a failure never loses or damages a
// font the user already has. The checksums are taken from the buffer, which
// holds the file's bytes, padding included, so nothing is read back.
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "TtfBuilder.h"
#include "framework/AfxCore.h"
#include "framework/File.h"
#include "framework/ReplacingFile.h"
#include "res/Resource.h"

// Every table the builder makes, by tag, as its pieces: an edition lists
// the ones it has. The directory lists them by tag; in the file they lie in
// the edition's order.
std::vector<FontTable> CTtfBuilder::Tables(const PlacedGlyphTables& placed) const {
  using Pieces = std::vector<TablePiece>;
  struct TableSource {
    Tag tag;
    Pieces (*pieces)(const CTtfBuilder& builder, const PlacedGlyphTables& placed);
  };
  using B = CTtfBuilder;
  using P = PlacedGlyphTables;
  static const TableSource Sources[] = {
      {MakeTag("head"), [](const B& b, const P&) -> Pieces { return {BytesOf(b.m_head)}; }},
      {MakeTag("hhea"), [](const B& b, const P&) -> Pieces { return {BytesOf(b.m_hhea)}; }},
      {MakeTag("vhea"), [](const B& b, const P&) -> Pieces { return {BytesOf(b.m_vhea)}; }},
      {MakeTag("maxp"), [](const B& b, const P&) -> Pieces { return {BytesOf(b.m_maxp)}; }},
      {MakeTag("post"), [](const B& b, const P&) -> Pieces { return {BytesOf(b.m_post)}; }},
      {MakeTag("OS/2"), [](const B&, const P& p) -> Pieces { return {BytesOf(p.os2)}; }},
      {MakeTag("name"),
       [](const B& b, const P&) -> Pieces {
         return {BytesOf(b.m_nameHeader), BytesOf(b.m_nameRecords), BytesOf(b.m_nameStorage)};
       }},
      {MakeTag("cmap"), [](const B&, const P& p) -> Pieces { return p.cmap; }},
      {MakeTag("GSUB"),
       [](const B&, const P& p) -> Pieces { return {std::span<const std::uint8_t>(p.gsub)}; }},
      {MakeTag("hmtx"), [](const B& b, const P&) -> Pieces { return {BytesOf(b.m_hmtx)}; }},
      {MakeTag("vmtx"), [](const B& b, const P&) -> Pieces { return {BytesOf(b.m_vmtx)}; }},
      {MakeTag("EBLC"), [](const B& b, const P&) -> Pieces { return {BytesOf(b.m_eblc)}; }},
      {MakeTag("EBSC"), [](const B& b, const P&) -> Pieces { return {BytesOf(b.m_ebsc)}; }},
      {MakeTag("EBDT"),
       [](const B& b, const P&) -> Pieces {
         return {BytesOf(b.m_ebdtHeader), BytesOf(b.m_imageArray)};
       }},
  };

  std::vector<FontTable> tables;
  tables.reserve(m_edition.tablesInFileOrder.size());
  for (const Tag& tag : m_edition.tablesInFileOrder) {
    const TableSource* source =
        std::find_if(std::begin(Sources), std::end(Sources),
                     [&tag](const TableSource& candidate) { return candidate.tag == tag; });
    if (source == std::end(Sources)) {
      throw std::logic_error("the edition lists a table the builder does not make: " +
                             std::string(tag.bytes, sizeof tag.bytes));
    }
    tables.push_back({tag, source->pieces(*this, placed)});
  }
  return tables;
}

std::vector<std::uint8_t> CTtfBuilder::Serialise() const {
  PlacedGlyphTables placed;
  LayOutPlacedGlyphTables(placed);
  return SerialiseFont(Tables(placed));
}

bool CTtfBuilder::WriteFile(const std::string& path) {
  // The message names the font as the user gave it, not the new file
  // beside it that the failing call was made on.
  auto fail = [this, &path](unsigned messageId, int osError) {
    m_lastWriteFailure = messageId;
    AfxMessageBox(messageId, path, osError, MB_OK);
    return false;
  };

  const std::vector<std::uint8_t> font = Serialise();
  CReplacingFile output(path);
  int osError = 0;
  if (!output.Open(&osError)) return fail(IDS_TTF_CREATE_FAILED, osError);
  try {
    output.Write(font.data(), static_cast<unsigned>(font.size()));
    output.Commit();
  } catch (const CFileException& error) {
    output.Discard();
    return fail(IDS_TTF_WRITE_FAILED, error.m_lOsError);
  }
  m_lastWriteFailure = 0;
  return true;
}
