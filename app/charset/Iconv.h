// The system's character set converter (glibc iconv), the one wrapper that
// the text renderer, the font test, split and the maker of the Unicode
// readings (sjis-unicode-table) use, so that all of them agree on what a
// Shift_JIS X0213 code means.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

class CIconv {
 public:
  // Codes as iconv_open names them ("UTF-8", "SHIFT_JISX0213", "CP932", ...).
  CIconv(const char* toCode, const char* fromCode);
  ~CIconv();
  CIconv(const CIconv&) = delete;
  CIconv& operator=(const CIconv&) = delete;

  // False when the system does not know one of the two codes.
  bool IsOpen() const;

  // Converts the whole of `in` from a fresh state and flushes, so that a
  // character held back for a combining mark comes out. False, leaving `out`
  // as it was, when `in` holds something the other side cannot express or
  // ends inside a multi-byte sequence.
  // `stoppedAt`, when given, receives where in `in` the conversion stopped:
  // the offset of the sequence that could not be converted.
  bool Convert(std::string_view in, std::string* out, std::size_t* stoppedAt = nullptr);

  // Each of `pieces` converted on its own, as Convert converts it, without
  // the allocations and fresh starts of a Convert for each: for callers that
  // convert thousands of single characters. An empty result stands for a
  // piece that Convert refuses (or that converts to nothing).
  std::vector<std::string> ConvertEach(std::span<const std::string_view> pieces);

  // Converts all of `in`, as a system does that has to show whatever it is
  // given: each sequence that cannot be converted becomes `replacement`
  // (in the target code), and `unreadableLength` says how many bytes of the
  // rest of the input that sequence spans (at least 1).
  std::string ConvertReplacing(std::string_view in, std::string_view replacement,
                               std::size_t (*unreadableLength)(std::string_view rest));

 private:
  void* m_converter;
};

// One-shot conversions between UTF-8 and Shift_JIS X0213; false as above.
bool Utf8ToSjisX0213(std::string_view utf8, std::string* sjis);
bool SjisX0213ToUtf8(std::string_view sjis, std::string* utf8);

// Bytes read as Windows code page 932 reads them, into UTF-8: a double-byte
// code that the code page does not hold (most JIS X0213 additions) comes
// out as the code page's default character, the katakana middle dot.
std::string Cp932ToUtf8Replacing(std::string_view bytes);
