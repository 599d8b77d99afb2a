// The writer: the edition's tables in its file order, laid out as the
// pieces of the file, and those pieces handed to the file in one write.
//
// The font goes into a new file beside the target and replaces the target
// only once it is complete and on disk, so a failure never loses or damages a
// font the user already has. The checksums are taken from the pieces, which
// are the file's bytes, padding included, so nothing is read back; and no
// buffer of the whole font is made, unless an encoder takes the font whole.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TtfBuilder.h"
#include "framework/File.h"
#include "framework/ReplacingFile.h"
#include "res/Resource.h"

// Every table the builder makes, by tag, as its pieces: an edition lists
// the ones it has.
std::vector<TablePiece> CTtfBuilder::PiecesOf(const Tag& tag, const PlacedGlyphTables& placed) const {
  const OutlinedTables* outlined = placed.outlined ? &*placed.outlined : nullptr;
  if (tag == MakeTag("head")) return {outlined ? BytesOf(outlined->head) : BytesOf(m_head)};
  if (tag == MakeTag("hhea")) return {outlined ? BytesOf(outlined->hhea) : BytesOf(m_hhea)};
  if (tag == MakeTag("vhea")) return {outlined ? BytesOf(outlined->vhea) : BytesOf(m_vhea)};
  if (tag == MakeTag("maxp")) return {outlined ? BytesOf(outlined->maxp) : BytesOf(m_maxp)};
  if (tag == MakeTag("post")) return {BytesOf(m_post)};
  if (tag == MakeTag("OS/2")) return {BytesOf(placed.os2)};
  if (tag == MakeTag("name")) return {BytesOf(m_nameHeader), BytesOf(m_nameRecords), BytesOf(m_nameStorage)};
  if (tag == MakeTag("cmap")) return placed.cmap;
  if (tag == MakeTag("GSUB")) return {std::span<const std::uint8_t>(placed.gsub)};
  if (tag == MakeTag("hmtx")) return {outlined ? BytesOf(outlined->hmtx) : BytesOf(m_hmtx)};
  if (tag == MakeTag("vmtx")) return {outlined ? BytesOf(outlined->vmtx) : BytesOf(m_vmtx)};
  if (outlined && tag == MakeTag("loca")) return {std::span<const std::uint8_t>(outlined->glyf.loca)};
  if (outlined && tag == MakeTag("glyf")) return {std::span<const std::uint8_t>(outlined->glyf.glyf)};
  if (tag == MakeTag("EBLC")) return {BytesOf(m_eblc)};
  if (tag == MakeTag("EBSC")) {
    // Only the scales the size has: the layout has room for the most.
    const std::size_t used = sizeof m_ebsc.header + sizeof(BitmapScale) * m_ebsc.header.numSizes;
    return {BytesOf(m_ebsc).first(used)};
  }
  if (tag == MakeTag("EBDT")) return {BytesOf(m_ebdtHeader), BytesOf(m_imageArray)};
  throw std::logic_error("the edition lists a table the builder does not make: " +
                         std::string(tag.bytes, sizeof tag.bytes));
}

// The directory lists the tables by tag; in the file they lie in the
// edition's order.
std::vector<FontTable> CTtfBuilder::Tables(const PlacedGlyphTables& placed) const {
  std::vector<FontTable> tables;
  tables.reserve(m_edition.tablesInFileOrder.size());
  for (const Tag& tag : m_edition.tablesInFileOrder) tables.push_back({tag, PiecesOf(tag, placed)});
  return tables;
}

std::vector<std::uint8_t> CTtfBuilder::Serialise() const {
  PlacedGlyphTables placed;
  LayOutPlacedGlyphTables(placed);
  return SerialiseFont(Tables(placed));
}

bool CTtfBuilder::WriteFile(const std::string& path, CFileException* pError, const FontFileEncoder& encode) {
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

  PlacedGlyphTables placed;
  LayOutPlacedGlyphTables(placed);
  const std::vector<FontTable> tables = Tables(placed);
  const CFontFileLayout font(tables);
  std::span<const std::span<const std::uint8_t>> filePieces = font.Pieces();
  // An encoder takes the font whole and gives the file in one piece.
  std::vector<std::uint8_t> encoded;
  std::span<const std::uint8_t> encodedPiece[1];
  if (encode) {
    std::string whyNot;
    std::optional<std::vector<std::uint8_t>> encodedFont = encode(font.JoinedBytes(), &whyNot);
    if (!encodedFont) {
      CFileException refused(CFileException::What::output, IDS_TTF_WRITE_FAILED, path);
      refused.m_strReason = whyNot.empty() ? "the font cannot be encoded" : whyNot;
      return fail(refused, IDS_TTF_WRITE_FAILED);
    }
    encoded = std::move(*encodedFont);
    encodedPiece[0] = encoded;
    filePieces = encodedPiece;
  }
  CReplacingFile output(path);
  CFileException failure;
  if (!output.Open(&failure)) return fail(failure, IDS_TTF_CREATE_FAILED);
  try {
    output.Write(filePieces);
    output.Commit();
  } catch (CFileException& error) {
    output.Discard();
    return fail(error, IDS_TTF_WRITE_FAILED);
  }
  return true;
}
