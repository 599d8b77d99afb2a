// Read access to CTtfBuilder's tables for the tests, which check them byte by
// byte against the bytes the font must hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ttf/TtfBuilder.h"

// The bytes of one table piece, as they go to the file.
template <typename Layout>
std::vector<std::uint8_t> Bytes(const Layout& layout) {
  // memcpy is defined only for such types. The copy is the memory image as it stands, with no byte
  // swapping, so the layout's fields must already be big-endian and any compiler padding would
  // show up in the result. A vector argument picks the more specialised overload below; here it
  // would fail this assertion.
  static_assert(std::is_trivially_copyable_v<Layout>);
  std::vector<std::uint8_t> bytes(sizeof(Layout));
  std::memcpy(bytes.data(), &layout, sizeof(Layout));
  return bytes;
}

// The bytes of a growable array of table elements.
template <typename Element>
std::vector<std::uint8_t> Bytes(const std::vector<Element>& elements) {
  static_assert(std::is_trivially_copyable_v<Element>);
  std::vector<std::uint8_t> bytes(elements.size() * sizeof(Element));
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(bytes.data(), elements.data(), bytes.size());
  return bytes;
}

// The first `length` bytes of a table piece: the part that a length word sends
// to the file.
template <typename Layout>
std::vector<std::uint8_t> LeadingBytes(const Layout& layout, std::uint32_t length) {
  std::vector<std::uint8_t> bytes = Bytes(layout);
  // Cuts off the tail that the length word leaves out. A length above sizeof(Layout) does not
  // fail: resize then appends zero bytes, and the result is longer than the piece.
  bytes.resize(length);
  return bytes;
}

// Bytes as a listing "00 01 FF ...", so that a failure shows both listings.
inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string listing;
  for (std::uint8_t byte : bytes) {
    // Two digits and the terminating zero need three of the four characters.
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", byte);
    // The separator goes before each byte but the first, so there is no trailing space and an
    // empty input gives an empty string. With two digits per byte, n bytes always make 3n - 1
    // characters, which the name table tests use to work out a length.
    if (!listing.empty()) listing += ' ';
    listing += digits;
  }
  return listing;
}

// The sum modulo 2^32 of a table's big-endian 32-bit words, its last word
// completed with zero bytes: the table checksum of the directory.
inline std::uint32_t TableChecksum(const std::vector<std::uint8_t>& table) {
  // Unsigned arithmetic wraps by itself, which gives the modulo: two words of 0xFFFFFFFF sum to
  // 0xFFFFFFFE.
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < table.size(); at += 4) {
    // Cleared anew for each word, so the bytes that a short last word lacks count as zeros. The
    // bytes 1 2 3 4 5 give 0x01020304 + 0x05000000 = 0x06020304.
    std::uint8_t word[4] = {};
    for (std::size_t i = 0; i < 4 && at + i < table.size(); ++i) word[i] = table[at + i];
    sum += GetBe32(word);
  }
  return sum;
}

// Stateless: each function is static and works on the builder passed to it. The getters copy
// nothing but the plain numbers; tables and arrays come back as references into the builder, so
// they show its current state and must not outlive it. The members are named directly, so renaming
// one in CTtfBuilder means changing its getter and its entry in Scribble too.
class CTtfBuilderInspector {
 public:
  using B = CTtfBuilder;

  // Length words.
  static std::uint32_t HeadLength(const B& b) { return b.m_headLength; }
  static std::uint32_t HheaLength(const B& b) { return b.m_hheaLength; }
  static std::uint32_t VheaLength(const B& b) { return b.m_vheaLength; }
  static std::uint32_t MaxpLength(const B& b) { return b.m_maxpLength; }
  static std::uint32_t PostLength(const B& b) { return b.m_postLength; }
  static std::uint32_t Os2Length(const B& b) { return b.m_os2Length; }
  static std::uint32_t NameHeadLength(const B& b) { return b.m_nameHeadLength; }
  static std::uint32_t CmapHeadLength(const B& b) { return b.m_cmapHeadLength; }
  static std::uint32_t Format0Length(const B& b) { return b.m_format0Length; }
  static std::uint32_t Format4HeadLength(const B& b) { return b.m_format4HeadLength; }
  static std::uint32_t EblcHeadLength(const B& b) { return b.m_eblcHeadLength; }
  static std::uint32_t SingleByteBlockOffset(const B& b) { return b.m_singleByteBlockOffset; }
  static std::uint32_t SingleByteBlockSize(const B& b) { return b.m_singleByteBlockSize; }
  static std::uint32_t DoubleByteBlockOffset(const B& b) { return b.m_doubleByteBlockOffset; }
  static std::uint32_t DoubleByteBlockSize(const B& b) { return b.m_doubleByteBlockSize; }
  static std::uint32_t EbscLength(const B& b) { return b.m_ebscLength; }
  static std::uint32_t EbdtHeaderLength(const B& b) { return b.m_ebdtHeaderLength; }

  // Fixed-capacity buffers.
  static const HeadTable& Head(const B& b) { return b.m_head; }
  static const HheaTable& Hhea(const B& b) { return b.m_hhea; }
  static const VheaTable& Vhea(const B& b) { return b.m_vhea; }
  static const MaxpTable& Maxp(const B& b) { return b.m_maxp; }
  static const PostTable& Post(const B& b) { return b.m_post; }
  static const Os2Table& Os2(const B& b) { return b.m_os2; }
  static const NameHead& Name(const B& b) { return b.m_nameHead; }
  static const CmapHead& Cmap(const B& b) { return b.m_cmapHead; }
  static const EblcHead& Eblc(const B& b) { return b.m_eblcHead; }
  static const EbscTable& Ebsc(const B& b) { return b.m_ebsc; }
  static const EbdtHeader& Ebdt(const B& b) { return b.m_ebdtHeader; }
  static const CmapFormat0& Format0(const B& b) { return b.m_format0; }
  static const CmapFormat4Head& Format4Head(const B& b) { return b.m_format4Head; }
  static const StrikeIndexBlock& Strike12IndexBlock(const B& b) { return b.m_strike12IndexBlock; }
  static const StrikeIndexBlock& Strike13IndexBlock(const B& b) { return b.m_strike13IndexBlock; }

  // Growable arrays.
  static const std::vector<std::uint8_t>& NameStorage(const B& b) { return b.m_nameStorage; }
  // These are the live arrays. Element references, iterators and data pointers taken from them can
  // become invalid once Scribble or another call resizes the array.
  static const std::vector<BeUint16>& EndCount(const B& b) { return b.m_endCount; }
  static const std::vector<BeUint16>& StartCount(const B& b) { return b.m_startCount; }
  static const std::vector<BeUint16>& IdDelta(const B& b) { return b.m_idDelta; }
  static const std::vector<BeUint16>& IdRangeOffset(const B& b) { return b.m_idRangeOffset; }
  static const std::vector<LongMetric>& Hmtx(const B& b) { return b.m_hmtx; }
  static const std::vector<LongMetric>& Vmtx(const B& b) { return b.m_vmtx; }
  static const std::vector<std::uint8_t>& ImageArray(const B& b) { return b.m_imageArray; }

  // Glyph-id counters.
  static std::uint32_t FirstSingleByteGlyphId(const B& b) { return b.m_firstSingleByteGlyphId; }
  static std::uint32_t LastSingleByteGlyphId(const B& b) { return b.m_lastSingleByteGlyphId; }
  static std::uint32_t SingleByteGlyphCount(const B& b) { return b.m_singleByteGlyphCount; }
  static std::uint32_t FirstDoubleByteGlyphId(const B& b) { return b.m_firstDoubleByteGlyphId; }
  static std::uint32_t LastGlyphId(const B& b) { return b.m_lastGlyphId; }
  static std::uint32_t DoubleByteGlyphCount(const B& b) { return b.m_doubleByteGlyphCount; }

  // Lets a test leave traces of an earlier conversion in every piece, so that
  // it can show that Prepare clears them.
  static void Scribble(B& b, std::uint8_t value) {
    // Covers every member that has a getter above; a piece added to the builder needs an entry
    // here as well, or a leftover in it would go unnoticed. Use a non-zero value, because zeros
    // can look like a piece already cleared. Afterwards the lengths and glyph ids no longer agree
    // with the arrays, so call Prepare before using the builder for anything else.
    Fill(b.m_head, value);
    Fill(b.m_hhea, value);
    Fill(b.m_vhea, value);
    Fill(b.m_maxp, value);
    Fill(b.m_post, value);
    Fill(b.m_os2, value);
    Fill(b.m_nameHead, value);
    Fill(b.m_cmapHead, value);
    Fill(b.m_eblcHead, value);
    Fill(b.m_ebsc, value);
    Fill(b.m_ebdtHeader, value);
    Fill(b.m_format0, value);
    Fill(b.m_format4Head, value);
    Fill(b.m_strike12IndexBlock, value);
    Fill(b.m_strike13IndexBlock, value);
    // The size changes along with the contents, so Prepare has to restore both: a Prepare that
    // only overwrote the old elements would leave 7 bytes too many.
    b.m_nameStorage.assign(b.m_nameStorage.size() + 7, value);
    Grow(b.m_endCount, value);
    Grow(b.m_startCount, value);
    Grow(b.m_idDelta, value);
    Grow(b.m_idRangeOffset, value);
    Grow(b.m_hmtx, value);
    Grow(b.m_vmtx, value);
    b.m_imageArray.assign(b.m_imageArray.size() + 5, value);
    // The 17 length, offset and size words, then the 6 glyph-id counters. Pointers let one loop
    // set them all.
    std::uint32_t* const words[] = {&b.m_headLength,
                                    &b.m_hheaLength,
                                    &b.m_vheaLength,
                                    &b.m_maxpLength,
                                    &b.m_postLength,
                                    &b.m_os2Length,
                                    &b.m_nameHeadLength,
                                    &b.m_cmapHeadLength,
                                    &b.m_format0Length,
                                    &b.m_format4HeadLength,
                                    &b.m_eblcHeadLength,
                                    &b.m_singleByteBlockOffset,
                                    &b.m_singleByteBlockSize,
                                    &b.m_doubleByteBlockOffset,
                                    &b.m_doubleByteBlockSize,
                                    &b.m_ebscLength,
                                    &b.m_ebdtHeaderLength,
                                    &b.m_firstSingleByteGlyphId,
                                    &b.m_lastSingleByteGlyphId,
                                    &b.m_singleByteGlyphCount,
                                    &b.m_firstDoubleByteGlyphId,
                                    &b.m_lastGlyphId,
                                    &b.m_doubleByteGlyphCount};
    // Assigns the number rather than filling the bytes: 0xA5 becomes 0x000000A5 here, whereas Fill
    // would make it 0xA5A5A5A5.
    for (std::uint32_t* word : words) *word = value;
  }

 private:
  // Sets every byte of the object, padding included, and so suits only trivially copyable types.
  template <typename Layout>
  static void Fill(Layout& layout, std::uint8_t value) {
    // The cast to void* keeps compilers from warning about memset on a class type.
    std::memset(static_cast<void*>(&layout), value, sizeof(Layout));
  }
  // Overwrites the elements already there and adds three more, so that both contents and size
  // differ from before; an empty array ends up with three.
  template <typename Element>
  static void Grow(std::vector<Element>& elements, std::uint8_t value) {
    // Left uninitialised, since Fill sets all of its bytes before it is first read.
    Element element;
    Fill(element, value);
    for (auto& existing : elements) existing = element;
    elements.resize(elements.size() + 3, element);
  }
};
