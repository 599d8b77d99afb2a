// CGlyphStore: the glyphs of one BDF file, keyed and ordered by their code.
//
// Only ENCODING and BITMAP records are read. A store is made for one size of
// glyph: N rows (12 unless asked for another, up to 32), each row the number
// its hex digits spell, high byte first, in two bytes for fonts of up to 16
// dots and in four for larger ones. A 12-dot row "FFF0" fills both bytes, a
// 6-dot row "F8" lies in the second byte; a 24-dot row "FFFFFF" takes the
// last three of four.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/FileException.h"

// The 12-dot glyphs the converter was made for, and the largest it reads.
constexpr unsigned GlyphRowCount = 12;
constexpr unsigned GlyphRowBytes = 2 * GlyphRowCount;
constexpr unsigned MaxGlyphRowCount = 32;

// The bytes of one row of a glyph of `rowCount` rows (and as many dots).
constexpr unsigned RowBytesFor(unsigned rowCount) {
  return rowCount <= 16 ? 2 : 4;
}
constexpr unsigned MaxGlyphBytes = RowBytesFor(MaxGlyphRowCount) * MaxGlyphRowCount;

// A glyph as the store hands it out: its code and its rows, which stay where
// they are until the next LoadBdf.
struct GlyphBitmap {
  std::uint16_t code;
  const std::uint8_t* rows;
};

// What LoadBdf hands back of a file's start: headers are a few hundred bytes.
constexpr std::size_t BdfHeadBytes = 64 * 1024;

// The most one LoadBdf reads of a file: a 12-dot font of every 16-bit code is
// about 10 MB, so far more than this is no font, and a device such as
// /dev/zero would otherwise be read for ever.
constexpr std::uint64_t MaxBdfInputBytes = std::uint64_t{256} << 20;

class CGlyphStore {
  // Codes are 16-bit, and a bit per code says whether the store holds a
  // glyph for it: walking the store in code order is walking the bits. The
  // glyphs of the codes fonts use (single bytes, and the 94 x 94 cells of a
  // JIS plane) have their places in one block, the rest one each beside it.
  static constexpr unsigned CodeCount = 0x10000;
  static constexpr unsigned WordBits = 64;
  static constexpr unsigned CellsPerRow = 94;
  static constexpr unsigned PlaceCount = 0x100 + CellsPerRow * CellsPerRow;
  // The place in the block of a single-byte code or of a JIS cell (both
  // bytes from 0x21 to 0x7E); -1 for any other code.
  static constexpr int BlockPlace(unsigned code) {
    if (code < 0x100) return static_cast<int>(code);
    const unsigned row = (code >> 8) - 0x21;
    const unsigned cell = (code & 0xFF) - 0x21;
    if (row >= CellsPerRow || cell >= CellsPerRow) return -1;
    return static_cast<int>(0x100 + row * CellsPerRow + cell);
  }
  struct Table {
    std::uint64_t present[CodeCount / WordBits];
    unsigned glyphBytes;
    std::unique_ptr<std::uint8_t[]> places;  // PlaceCount glyphs
    std::map<std::uint16_t, std::vector<std::uint8_t>> others;
    const std::uint8_t* RowsOf(unsigned code) const {
      const int place = BlockPlace(code);
      if (place >= 0) return places.get() + static_cast<std::size_t>(place) * glyphBytes;
      return OtherRowsOf(code);
    }
    const std::uint8_t* OtherRowsOf(unsigned code) const;
    std::uint8_t* PlaceOf(std::uint16_t code);
  };

 public:
  // Walks the store from the smallest code to the largest. An entry's rows
  // stay where they are until the next LoadBdf.
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = GlyphBitmap;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = GlyphBitmap;

    const_iterator() = default;
    const_iterator(const Table* table, unsigned code) : m_table(table), m_code(code) {}
    reference operator*() const { return {static_cast<std::uint16_t>(m_code), m_table->RowsOf(m_code)}; }
    // The entry is made when asked for, so -> hands out a copy of it.
    struct Arrow {
      GlyphBitmap glyph;
      const GlyphBitmap* operator->() const { return &glyph; }
    };
    Arrow operator->() const { return {**this}; }
    const_iterator& operator++() {
      // The next glyph mostly lies within the same word of bits.
      const unsigned from = m_code + 1;
      if (from % WordBits != 0) {
        const std::uint64_t later = m_table->present[from / WordBits] >> (from % WordBits);
        if (later != 0) {
          m_code = from + static_cast<unsigned>(__builtin_ctzll(later));
          return *this;
        }
      }
      m_code = NextPresent(m_table, from);
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++*this;
      return was;
    }
    const_iterator& operator--() {
      m_code = PreviousPresent(m_table, m_code);
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator was = *this;
      --*this;
      return was;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    const Table* m_table = nullptr;
    unsigned m_code = 0;  // CodeCount at the end
  };

  // A store of glyphs of `rowCount` rows, from 1 to MaxGlyphRowCount.
  explicit CGlyphStore(unsigned rowCount = GlyphRowCount);
  virtual ~CGlyphStore();
  CGlyphStore(const CGlyphStore&) = delete;
  CGlyphStore& operator=(const CGlyphStore&) = delete;

  // Empties the store and reads the named file into it. True once the end of
  // the file is reached. False when the file cannot be opened: `pError`, when
  // given, receives the failure (an input's, string 3, the file and errno),
  // and whoever asked decides what the user learns of it. A read failure
  // after opening throws CFileException, and so does a file longer than
  // MaxBdfInputBytes (EFBIG, "File too large"). The file is read once, in
  // order, so a pipe or FIFO is read as a file is; `head`, when given,
  // receives its first BdfHeadBytes (all of a shorter file), for a look at
  // its header that needs no second read.
  bool LoadBdf(const std::string& fileName, CFileException* pError = nullptr, std::string* head = nullptr);

  const_iterator begin() const { return const_iterator(m_table.get(), NextPresent(m_table.get(), 0)); }
  const_iterator end() const { return const_iterator(m_table.get(), CodeCount); }
  std::size_t size() const { return m_count; }
  unsigned RowCount() const { return m_rowCount; }
  // The bytes of one row, and of one glyph's rows.
  unsigned RowBytes() const { return RowBytesFor(m_rowCount); }
  unsigned GlyphBytes() const { return RowBytes() * m_rowCount; }
  bool empty() const { return m_count == 0; }
  // The rows of `code`, or nullptr.
  const std::uint8_t* Find(std::uint16_t code) const;

 private:
  void Clear();
  void StoreGlyph(std::uint16_t code, const std::uint8_t* rows);
  // Where a glyph of 12 two-byte rows for `code` is kept in the block, so
  // that its rows can be decoded straight there, or nullptr for a code
  // outside the block or a store of other rows; MarkStored then counts it.
  std::uint8_t* TwelveRowPlaceOf(std::uint16_t code);
  void MarkStored(std::uint16_t code);
  // The first code from `from` on that holds a glyph, or CodeCount.
  static unsigned NextPresent(const Table* table, unsigned from);
  // The last code before `before` that holds a glyph.
  static unsigned PreviousPresent(const Table* table, unsigned before);

  // Made at the first LoadBdf and kept: emptying the store clears the bits
  // only. The glyphs' places are not cleared, so the pages of codes that no
  // file uses are never touched.
  std::unique_ptr<Table> m_table;
  std::size_t m_count = 0;
  unsigned m_rowCount;
};
