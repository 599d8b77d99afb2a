// CGlyphStore: the glyphs of one BDF file, keyed and ordered by their code.
//
// Only ENCODING and BITMAP records are read, and every glyph is 12 rows of up
// to 16 pixels. A row keeps the 16-bit number its hex digits spell, high byte
// first: a 12-dot row "FFF0" fills both bytes, a 6-dot row "F8" lies in the
// second byte.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "framework/FileException.h"

constexpr unsigned GlyphRowCount = 12;
constexpr unsigned GlyphRowBytes = 2 * GlyphRowCount;

struct GlyphBitmap {
  std::uint16_t code;
  std::uint8_t rows[GlyphRowBytes];
};

// What LoadBdf hands back of a file's start: headers are a few hundred bytes.
constexpr std::size_t BdfHeadBytes = 64 * 1024;

// The most one LoadBdf reads of a file: a 12-dot font of every 16-bit code is
// about 10 MB, so far more than this is no font, and a device such as
// /dev/zero would otherwise be read for ever.
constexpr std::uint64_t MaxBdfInputBytes = std::uint64_t{256} << 20;

class CGlyphStore {
  // Codes are 16-bit, so the store is a table with a place for every code
  // and a bit per code that says whether the place holds a glyph. Walking the
  // store in code order is walking the bits.
  static constexpr unsigned CodeCount = 0x10000;
  static constexpr unsigned WordBits = 64;
  struct Table {
    std::uint64_t present[CodeCount / WordBits];
    GlyphBitmap glyphs[CodeCount];
  };

 public:
  // Walks the store from the smallest code to the largest. An entry's rows
  // stay where they are until the next LoadBdf.
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = GlyphBitmap;
    using difference_type = std::ptrdiff_t;
    using pointer = const GlyphBitmap*;
    using reference = const GlyphBitmap&;

    const_iterator() = default;
    const_iterator(const Table* table, unsigned code) : m_table(table), m_code(code) {}
    reference operator*() const { return m_table->glyphs[m_code]; }
    pointer operator->() const { return &m_table->glyphs[m_code]; }
    const_iterator& operator++() {
      m_code = NextPresent(m_table, m_code + 1);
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

  CGlyphStore();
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
  bool empty() const { return m_count == 0; }
  // The rows of `code`, or nullptr.
  const std::uint8_t* Find(std::uint16_t code) const;

 private:
  void Clear();
  void StoreGlyph(std::uint16_t code, const std::uint8_t* rows);
  // The first code from `from` on that holds a glyph, or CodeCount.
  static unsigned NextPresent(const Table* table, unsigned from);
  // The last code before `before` that holds a glyph.
  static unsigned PreviousPresent(const Table* table, unsigned before);

  // Made at the first LoadBdf and kept: emptying the store clears the bits
  // only. The glyphs' places are not cleared, so the pages of codes that no
  // file uses are never touched.
  std::unique_ptr<Table> m_table;
  std::size_t m_count = 0;
};
