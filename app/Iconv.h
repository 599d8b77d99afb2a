// The system's character set converter (glibc iconv), the one wrapper that
// the text renderer, the font test, split and the Unicode character maps use,
// so that all of them agree on what a Shift_JIS X0213 code means.
#pragma once

#include <string>
#include <string_view>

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
  bool Convert(std::string_view in, std::string* out);

  // Converts `in` from a fresh state up to the first sequence that the other
  // side cannot express or that is not valid, and flushes. Returns the
  // number of bytes of `in` converted (all of them when nothing stopped it);
  // `out` receives their conversion. Lets a caller step over the bad
  // sequences of a long text with one call per stretch between them.
  std::size_t ConvertValidPrefix(std::string_view in, std::string* out);

 private:
  void* m_converter;
};

// One-shot conversions between UTF-8 and Shift_JIS X0213; false as above.
bool Utf8ToSjisX0213(std::string_view utf8, std::string* sjis);
bool SjisX0213ToUtf8(std::string_view sjis, std::string* utf8);
