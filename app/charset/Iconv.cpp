#include "Iconv.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "ttf/CmapTable.h"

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

bool CIconv::Convert(std::string_view in, std::string* out, std::size_t* stoppedAt) {
  if (!IsOpen()) return false;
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
    if (errno != E2BIG) {  // EILSEQ: not expressible; EINVAL: a cut-off sequence
      if (stoppedAt) *stoppedAt = in.size() - inLeft;
      return false;
    }
    result.resize(result.size() * 2);
  }
  result.resize(used);
  *out = std::move(result);
  return true;
}

std::vector<std::string> CIconv::ConvertEach(std::span<const std::string_view> pieces) {
  std::vector<std::string> results(pieces.size());
  if (!IsOpen()) return results;
  auto converter = static_cast<iconv_t>(m_converter);
  const auto failed = static_cast<std::size_t>(-1);
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // A piece of a character or two fits here; a longer one is converted as
    // Convert does it.
    char buffer[64];
    char* inPtr = const_cast<char*>(pieces[i].data());
    std::size_t inLeft = pieces[i].size();
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // The flush after each piece (a character held back for a combining
    // mark comes out) leaves the initial state for the next.
    if (::iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != failed &&
        ::iconv(converter, nullptr, nullptr, &outPtr, &outLeft) != failed) {
      results[i].assign(buffer, outPtr);
      continue;
    }
    if (errno == E2BIG) Convert(pieces[i], &results[i]);
    // A failed piece may leave any state behind.
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  return results;
}

bool Utf8ToSjisX0213(std::string_view utf8, std::string* sjis) {
  return CIconv("SHIFT_JISX0213", "UTF-8").Convert(utf8, sjis);
}

bool SjisX0213ToUtf8(std::string_view sjis, std::string* utf8) {
  return CIconv("UTF-8", "SHIFT_JISX0213").Convert(sjis, utf8);
}

std::string CIconv::ConvertReplacing(std::string_view in, std::string_view replacement,
                                     std::size_t (*unreadableLength)(std::string_view rest)) {
  std::string result;
  while (!in.empty()) {
    std::string piece;
    std::size_t stoppedAt = 0;
    if (Convert(in, &piece, &stoppedAt)) {
      result += piece;
      break;
    }
    // What converts before the sequence, then its replacement.
    if (stoppedAt != 0 && Convert(in.substr(0, stoppedAt), &piece)) result += piece;
    if (!IsOpen()) break;
    result += replacement;
    std::string_view rest = in.substr(stoppedAt);
    in = rest.substr(std::min(rest.size(), std::max<std::size_t>(1, unreadableLength(rest))));
  }
  return result;
}

namespace {

bool IsCp932TrailByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// A lead byte and a trail byte make one character, held by the code page or
// not; anything else is one byte.
std::size_t Cp932SequenceLength(std::string_view rest) {
  if (rest.size() >= 2 && IsSjisLeadByte(static_cast<unsigned char>(rest[0])) &&
      IsCp932TrailByte(static_cast<unsigned char>(rest[1]))) {
    return 2;
  }
  return 1;
}

}  // namespace

std::string Cp932ToUtf8Replacing(std::string_view bytes) {
  static constexpr char KatakanaMiddleDot[] = "\u30FB";
  return CIconv("UTF-8", "CP932").ConvertReplacing(bytes, KatakanaMiddleDot, Cp932SequenceLength);
}
