#include "Iconv.h"

#include <iconv.h>

#include <cerrno>

namespace {

const iconv_t ClosedConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

CIconv::CIconv(const char* toCode, const char* fromCode) : m_converter(::iconv_open(toCode, fromCode)) {}

CIconv::~CIconv() {
  if (IsOpen()) ::iconv_close(static_cast<iconv_t>(m_converter));
}

bool CIconv::IsOpen() const {
  return static_cast<iconv_t>(m_converter) != ClosedConverter;
}

bool CIconv::Convert(std::string_view in, std::string* out) {
  std::string result;
  if (!IsOpen() || ConvertValidPrefix(in, &result) != in.size()) return false;
  *out = std::move(result);
  return true;
}

std::size_t CIconv::ConvertValidPrefix(std::string_view in, std::string* out) {
  out->clear();
  if (!IsOpen()) return 0;
  auto converter = static_cast<iconv_t>(m_converter);
  // Both directions are stateful in glibc (JIS X0213 has combining pairs):
  // start from the initial state and flush at the end.
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string result(in.size() * 2 + 16, '\0');
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  std::size_t used = 0;
  for (bool flushing = false;;) {
    char* outPtr = result.data() + used;
    std::size_t outLeft = result.size() - used;
    std::size_t status = flushing ? ::iconv(converter, nullptr, nullptr, &outPtr, &outLeft)
                                  : ::iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    used = static_cast<std::size_t>(outPtr - result.data());
    if (status != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (errno == E2BIG) {
      result.resize(result.size() * 2);
      continue;
    }
    // EILSEQ: not expressible; EINVAL: a cut-off sequence. What came before
    // it is converted; the flush still ends that stretch cleanly.
    if (flushing) break;
    flushing = true;
  }
  result.resize(used);
  *out = std::move(result);
  return in.size() - inLeft;
}

bool Utf8ToSjisX0213(std::string_view utf8, std::string* sjis) {
  return CIconv("SHIFT_JISX0213", "UTF-8").Convert(utf8, sjis);
}

bool SjisX0213ToUtf8(std::string_view sjis, std::string* utf8) {
  return CIconv("UTF-8", "SHIFT_JISX0213").Convert(sjis, utf8);
}
