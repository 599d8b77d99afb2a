// The font file as a whole: the offset table, the table directory, the
// tables each at a multiple of 4, and the checksums, laid out from the list
// of tables as the pieces of the file.
#include "FontDirectory.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "HeaderTables.h"

namespace {

constexpr std::size_t PaddedLength(std::size_t length) {
  return (length + 3) & ~std::size_t{3};
}

void WriteOffsetTable(std::uint8_t* file, std::uint16_t numTables) {
  OffsetTable offsetTable{};
  offsetTable.sfntVersion = 0x00010000;
  offsetTable.numTables = numTables;
  SetBinarySearchFields(offsetTable, numTables, static_cast<std::uint16_t>(sizeof(TableRecord)));
  std::memcpy(file, &offsetTable, sizeof offsetTable);
}

#if defined(__SSE2__)
// The sum modulo 2^32 of the big-endian words of `blocks` blocks of 16
// bytes. A word's value is its first byte times 2^24, its second times 2^16
// and so on, so the sum is made of four sums, one of the bytes at each place
// of the words: each 32-bit lane adds up the bytes at two places, in its two
// 16-bit halves, which 256 blocks cannot overflow.
std::uint32_t SumOfWords16(const std::uint8_t* bytes, std::size_t blocks) {
  const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
  std::uint64_t placeSums[4] = {};  // of the first, second, third and fourth bytes
  while (blocks != 0) {
    const std::size_t round = std::min<std::size_t>(blocks, 256);
    __m128i firstAndThird = _mm_setzero_si128();
    __m128i secondAndFourth = _mm_setzero_si128();
    for (std::size_t block = 0; block < round; ++block, bytes += 16) {
      const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
      firstAndThird = _mm_add_epi32(firstAndThird, _mm_and_si128(words, lowBytes));
      secondAndFourth = _mm_add_epi32(secondAndFourth, _mm_and_si128(_mm_srli_epi32(words, 8), lowBytes));
    }
    alignas(16) std::uint32_t lanes[2][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), firstAndThird);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), secondAndFourth);
    for (unsigned lane = 0; lane < 4; ++lane) {
      placeSums[0] += lanes[0][lane] & 0xFFFF;
      placeSums[2] += lanes[0][lane] >> 16;
      placeSums[1] += lanes[1][lane] & 0xFFFF;
      placeSums[3] += lanes[1][lane] >> 16;
    }
    blocks -= round;
  }
  return static_cast<std::uint32_t>(placeSums[0] << 24) + static_cast<std::uint32_t>(placeSums[1] << 16) +
         static_cast<std::uint32_t>(placeSums[2] << 8) + static_cast<std::uint32_t>(placeSums[3]);
}
#endif

}  // namespace

std::uint32_t OpenTypeChecksum(std::span<const std::uint8_t> bytes) {
  COpenTypeChecksum checksum;
  checksum.Add(bytes);
  return checksum.Sum();
}

void COpenTypeChecksum::Add(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* at = bytes.data();
  const std::uint8_t* const end = at + bytes.size();
  // A word begun in an earlier piece is completed first; then whole words,
  // two at a time, and what is left begins the next word.
  while (m_partialBytes != 0 && at != end) {
    m_partialWord[m_partialBytes++] = *at++;
    if (m_partialBytes == 4) {
      m_sum += GetBe32(m_partialWord);
      m_partialBytes = 0;
    }
  }
  std::uint32_t sum = m_sum;
#if defined(__SSE2__)
  sum += SumOfWords16(at, static_cast<std::size_t>(end - at) / 16);
  at += (end - at) / 16 * 16;
#endif
  for (; end - at >= 8; at += 8) sum += GetBe32(at) + GetBe32(at + 4);
  for (; end - at >= 4; at += 4) sum += GetBe32(at);
  m_sum = sum;
  while (at != end) m_partialWord[m_partialBytes++] = *at++;
}

std::uint32_t COpenTypeChecksum::Sum() const {
  if (m_partialBytes == 0) return m_sum;
  std::uint8_t lastWord[4] = {};
  std::copy(m_partialWord, m_partialWord + m_partialBytes, lastWord);
  return m_sum + GetBe32(lastWord);
}

CFontFileLayout::CFontFileLayout(std::span<const FontTable> tablesInFileOrder) {
  const std::size_t numTables = tablesInFileOrder.size();
  const std::size_t directoryLength = sizeof(OffsetTable) + sizeof(TableRecord) * numTables;
  // Up to three zeros bring a table to the next multiple of 4.
  static constexpr std::uint8_t Padding[3] = {};
  auto padTo4 = [this](std::size_t length) {
    if (const std::size_t zeros = PaddedLength(length) - length)
      m_pieces.push_back(std::span<const std::uint8_t>(Padding, zeros));
  };

  m_directory.resize(PaddedLength(directoryLength));
  m_pieces.push_back(m_directory);
  std::vector<TableRecord> records(numTables);
  std::size_t fileLength = m_directory.size();
  // Every table starts at a multiple of 4 and its padding is zeros, so the
  // whole file sums to the directory's sum plus the tables' checksums.
  std::uint32_t fileSum = 0;
  for (std::size_t table = 0; table < numTables; ++table) {
    const FontTable& font = tablesInFileOrder[table];
    const bool isHead = font.tag == MakeTag("head");
    COpenTypeChecksum checksum;
    std::size_t length = 0;
    for (const TablePiece& piece : font.pieces) {
      std::span<const std::uint8_t> bytes = piece.bytes;
      if (piece.layOut) {
        std::vector<std::uint8_t>& place = m_laidOut.emplace_back(piece.size, 0);
        piece.layOut(place.data());
        bytes = place;
      }
      checksum.Add(bytes);
      length += bytes.size();
      // head's bytes are copied, to take checkSumAdjustment once the whole
      // file is summed.
      if (isHead) {
        m_head.insert(m_head.end(), bytes.begin(), bytes.end());
      } else if (!bytes.empty()) {
        m_pieces.push_back(bytes);
      }
    }
    if (isHead) m_pieces.push_back(m_head);
    padTo4(length);
    TableRecord& record = records[table];
    record.tableTag = font.tag;
    record.checksum = checksum.Sum();
    record.offset = static_cast<std::uint32_t>(fileLength);
    record.length = static_cast<std::uint32_t>(length);
    fileSum += checksum.Sum();
    fileLength += PaddedLength(length);
  }
  m_fileLength = fileLength;

  WriteOffsetTable(m_directory.data(), static_cast<std::uint16_t>(numTables));
  std::sort(records.begin(), records.end(),
            [](const TableRecord& a, const TableRecord& b) { return a.tableTag < b.tableTag; });
  std::memcpy(m_directory.data() + sizeof(OffsetTable), records.data(), sizeof(TableRecord) * numTables);
  fileSum += OpenTypeChecksum(m_directory);

  // head's own record keeps the sum taken with checkSumAdjustment 0, as font
  // readers expect.
  assert(m_head.size() >= sizeof(HeadTable));
  if (m_head.size() >= sizeof(HeadTable))
    PutBe32(m_head.data() + offsetof(HeadTable, checkSumAdjustment), WholeFontChecksum - fileSum);
}

std::vector<std::uint8_t> CFontFileLayout::JoinedBytes() const {
  std::vector<std::uint8_t> file;
  file.reserve(m_fileLength);
  for (std::span<const std::uint8_t> piece : m_pieces) file.insert(file.end(), piece.begin(), piece.end());
  assert(file.size() == m_fileLength);
  return file;
}

std::vector<std::uint8_t> SerialiseFont(std::span<const FontTable> tablesInFileOrder) {
  return CFontFileLayout(tablesInFileOrder).JoinedBytes();
}
