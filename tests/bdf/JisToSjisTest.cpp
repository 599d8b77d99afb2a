// The JIS X 0213 plane codes to Shift_JIS X0213, checked cell by cell against
// the C library's own JIS X 0213 converter, then on worked examples and on
// inputs outside the assigned rows.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bdf/JisToSjis.h"

namespace {

std::string Hex(std::uint16_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", code);
  return text;
}

// glibc iconv from EUC-JISX0213 to SHIFT_JISX0213: an independent reading of
// the same standard. Some cells decode to a base letter plus a combining mark,
// which the encoder holds back until it knows nothing more combines; so each
// cell starts from the initial state and ends with a flush.
class SystemConverter {
 public:
  SystemConverter() : m_cd(iconv_open("SHIFT_JISX0213", "EUC-JISX0213")) {}
  ~SystemConverter() {
    if (Usable()) iconv_close(m_cd);
  }
  bool Usable() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // The Shift_JIS code of one EUC-JISX0213 character, or nothing when the
  // converter rejects it or does not give exactly one double-byte code.
  std::optional<std::uint16_t> Convert(const std::vector<unsigned char>& euc) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> in(euc.begin(), euc.end());
    char out[16];
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
      return std::nullopt;
    }
    if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    if (outPtr - out != 2) return std::nullopt;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                      static_cast<unsigned char>(out[1]));
  }

 private:
  iconv_t m_cd;
};

struct PlaneCheck {
  int converted = 0;
  int mismatches = 0;
};

template <typename Convert>
PlaneCheck CheckRows(const std::vector<int>& rows, bool plane2, Convert convert) {
  SystemConverter system;
  EXPECT_TRUE(system.Usable()) << "iconv has no EUC-JISX0213 to SHIFT_JISX0213";
  PlaneCheck check;
  if (!system.Usable()) return check;
  for (int row : rows) {
    for (int cell = 1; cell <= 94; ++cell) {
      std::vector<unsigned char> euc;
      if (plane2) euc.push_back(0x8F);
      euc.push_back(static_cast<unsigned char>(row + 0xA0));
      euc.push_back(static_cast<unsigned char>(cell + 0xA0));
      std::optional<std::uint16_t> expected = system.Convert(euc);
      if (!expected) continue;
      ++check.converted;
      auto jis = static_cast<std::uint16_t>((row + 0x20) << 8 | (cell + 0x20));
      std::uint16_t got = convert(jis);
      if (got != *expected && ++check.mismatches <= 20) {
        ADD_FAILURE() << "plane " << (plane2 ? 2 : 1) << " row " << row << " cell " << cell << " (JIS "
                      << Hex(jis) << "): " << Hex(got) << ", the system gives " << Hex(*expected);
      }
    }
  }
  return check;
}

TEST(JisPlane1ToSjis, EveryCellTheSystemConverts) {
  std::vector<int> rows;
  for (int row = 1; row <= 94; ++row) rows.push_back(row);
  PlaneCheck check = CheckRows(rows, false, JisPlane1ToSjis);
  EXPECT_EQ(check.mismatches, 0);
  // Plane 1 has 8836 cells; glibc converts all but a few dozen of them.
  EXPECT_GT(check.converted, 8700);
}

TEST(JisPlane2ToSjis, EveryCellOfItsRowsTheSystemConverts) {
  std::vector<int> rows = {1, 3, 4, 5, 8, 12, 13, 14, 15};
  for (int row = 78; row <= 94; ++row) rows.push_back(row);
  PlaneCheck check = CheckRows(rows, true, JisPlane2ToSjis);
  EXPECT_EQ(check.mismatches, 0);
  // 26 rows of 94 cells, of which the standard leaves only 8 empty.
  EXPECT_GT(check.converted, 2400);
}

struct CodeCase {
  std::uint16_t jis;
  std::uint16_t sjis;
  const char* why;
};

TEST(JisPlane1ToSjis, WorkedExamplesAndEdges) {
  const CodeCase cases[] = {
      {0x2121, 0x8140, "1-1"},
      {0x215F, 0x817E, "1-63, last trail byte below 0x7F"},
      {0x2160, 0x8180, "1-64, 0x7F skipped"},
      {0x217E, 0x819E, "1-94"},
      {0x2221, 0x819F, "2-1, even row takes the upper trail bytes"},
      {0x227E, 0x81FC, "2-94"},
      {0x2D21, 0x8740, "13-1"},
      {0x3021, 0x889F, "16-1"},
      {0x5E7E, 0x9FFC, "62-94, last row below 0xA0"},
      {0x5F21, 0xE040, "63-1, first row above the single-byte katakana"},
      {0x7E7E, 0xEFFC, "94-94"},
      {0xFFFF, 0x301F, "ENCODING -1"},
      {0x7F21, 0xF040, "row 95 runs into plane 2's lead bytes"},
      {0x9F21, 0x0040, "lead byte wraps to 0"},
      {0x2120, 0x813F, "cell 0 in an odd row"},
      {0x217F, 0x819F, "cell 95 in an odd row, the code of 2-1"},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(Hex(JisPlane1ToSjis(c.jis)), Hex(c.sjis)) << Hex(c.jis) << ": " << c.why;
  }
}

TEST(JisPlane2ToSjis, WorkedExamplesAndEdges) {
  const CodeCase cases[] = {
      {0x2121, 0xF040, "1-1"},
      {0x217E, 0xF09E, "1-94"},
      {0x2321, 0xF140, "3-1"},
      {0x2421, 0xF19F, "4-1"},
      {0x2521, 0xF240, "5-1"},
      {0x2821, 0xF09F, "8-1 shares 0xF0 with row 1"},
      {0x2C21, 0xF29F, "12-1 shares 0xF2 with row 5"},
      {0x2D21, 0xF340, "13-1"},
      {0x2E21, 0xF39F, "14-1"},
      {0x2F21, 0xF440, "15-1"},
      {0x6E21, 0xF49F, "78-1 shares 0xF4 with row 15"},
      {0x6F21, 0xF540, "79-1"},
      {0x7E7E, 0xFCFC, "94-94"},
      {0xFFFF, 0x3D1F, "ENCODING -1"},
      {0x2221, 0xF09F, "unassigned row 2 gives row 8's code"},
      {0x3021, 0xD59F, "unassigned row 16"},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(Hex(JisPlane2ToSjis(c.jis)), Hex(c.sjis)) << Hex(c.jis) << ": " << c.why;
  }
}

}  // namespace
