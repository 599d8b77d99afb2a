// CGlyphStore: the glyphs of one BDF file, keyed and ordered by their code.
//
// Only ENCODING and BITMAP records are read, and every glyph is 12 rows of up
// to 16 pixels. A row keeps the 16-bit number its hex digits spell, high byte
// first: a 12-dot row "FFF0" fills both bytes, a 6-dot row "F8" lies in the
// second byte.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <memory_resource>
#include <string>

constexpr unsigned GlyphRowCount = 12;
constexpr unsigned GlyphRowBytes = 2 * GlyphRowCount;

struct GlyphBitmap {
  std::uint16_t code;
  std::uint8_t rows[GlyphRowBytes];
};

class CGlyphStore {
  using Map = std::pmr::map<std::uint16_t, GlyphBitmap>;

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
    explicit const_iterator(Map::const_iterator at) : m_at(at) {}
    reference operator*() const { return m_at->second; }
    pointer operator->() const { return &m_at->second; }
    const_iterator& operator++() {
      ++m_at;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++m_at;
      return was;
    }
    const_iterator& operator--() {
      --m_at;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator was = *this;
      --m_at;
      return was;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    Map::const_iterator m_at;
  };

  CGlyphStore();
  virtual ~CGlyphStore();

  // Empties the store and reads the named file into it. True once the end of
  // the file is reached; false, after string 3 has been shown, when the file
  // cannot be opened. A read failure after opening throws CFileException.
  bool LoadBdf(const std::string& fileName);

  const_iterator begin() const { return const_iterator(m_glyphs.begin()); }
  const_iterator end() const { return const_iterator(m_glyphs.end()); }
  std::size_t size() const { return m_glyphs.size(); }
  bool empty() const { return m_glyphs.empty(); }
  // The rows of `code`, or nullptr.
  const std::uint8_t* Find(std::uint16_t code) const;

 private:
  void StoreGlyph(std::uint16_t code, const std::uint8_t* rows);

  // The tree's nodes come from one arena, in the order the file gives them,
  // which for a font is ascending: walking the store then reads memory in
  // order, and emptying it is one release instead of a free per node.
  std::pmr::monotonic_buffer_resource m_nodeArena;
  Map m_glyphs{&m_nodeArena};
};
