// The WOFF2 writer: the font re-laid without its bitmap strikes by the
// project's own serialiser, then handed to Google's encoder.
#include "Woff2Font.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "ttf/FontDirectory.h"
#include "ttf/HeaderTables.h"

namespace {

// Google's encoder, loaded when a web font is written rather than with the
// program: it brings the C++ runtime and Brotli's encoder, which every
// other command would load for nothing (a conversion's memory grows by a
// third). Its two entry points of plain types, found by their C++ names;
// the other ConvertTTFToWOFF2 takes the defaults that this one passes.
struct Woff2Encoder {
  std::size_t (*maxCompressedSize)(const std::uint8_t* data, std::size_t length);
  bool (*convert)(const std::uint8_t* data, std::size_t length, std::uint8_t* result,
                  std::size_t* resultLength);
};

const Woff2Encoder* LoadedEncoder(std::string* why) {
  static Woff2Encoder encoder{};
  static std::string failure;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    void* library = ::dlopen(PELLORIN_WOFF2ENC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      failure = std::string("the WOFF2 encoder cannot be loaded: ") + ::dlerror();
      return;
    }
    encoder.maxCompressedSize = reinterpret_cast<decltype(encoder.maxCompressedSize)>(
        ::dlsym(library, "_ZN5woff222MaxWOFF2CompressedSizeEPKhm"));
    encoder.convert = reinterpret_cast<decltype(encoder.convert)>(
        ::dlsym(library, "_ZN5woff217ConvertTTFToWOFF2EPKhmPhPm"));
    if (!encoder.maxCompressedSize || !encoder.convert) {
      failure = "the WOFF2 encoder " PELLORIN_WOFF2ENC_LIBRARY " lacks its entry points";
      encoder = {};
    }
  });
  if (!encoder.convert) {
    if (why) *why = failure;
    return nullptr;
  }
  return &encoder;
}

constexpr std::uint32_t TrueTypeVersion = 0x00010000;
constexpr std::uint32_t CffVersion = 0x4F54544F;  // 'OTTO'

// The embedded bitmaps and their scaling table. Browsers ignore them in a
// web font (their sanitiser drops them), so they would only add bytes.
constexpr Tag BitmapStrikeTags[] = {MakeTag("EBDT"), MakeTag("EBLC"), MakeTag("EBSC")};

struct TableInFile {
  Tag tag;
  std::span<const std::uint8_t> bytes;
};

struct SfntTables {
  std::uint32_t sfntVersion;
  std::vector<TableInFile> tablesInFileOrder;
};

// The tables the directory lists, in the order they lie in the file; none
// when the file is not a TrueType or CFF sfnt, or a record points past its end.
std::optional<SfntTables> ReadTables(std::span<const std::uint8_t> sfnt) {
  if (sfnt.size() < sizeof(OffsetTable)) return std::nullopt;
  OffsetTable offsetTable;
  std::memcpy(&offsetTable, sfnt.data(), sizeof offsetTable);
  const std::uint32_t sfntVersion = offsetTable.sfntVersion;
  const std::size_t numTables = offsetTable.numTables;
  if (sfntVersion != TrueTypeVersion && sfntVersion != CffVersion) return std::nullopt;
  if (sfnt.size() < sizeof(OffsetTable) + numTables * sizeof(TableRecord)) return std::nullopt;

  std::vector<TableRecord> records(numTables);
  std::memcpy(records.data(), sfnt.data() + sizeof(OffsetTable), numTables * sizeof(TableRecord));
  std::stable_sort(records.begin(), records.end(), [](const TableRecord& a, const TableRecord& b) {
    return std::uint32_t{a.offset} < std::uint32_t{b.offset};
  });
  SfntTables tables{sfntVersion, {}};
  for (const TableRecord& record : records) {
    const std::uint64_t end = std::uint64_t{record.offset} + record.length;
    if (end > sfnt.size()) return std::nullopt;
    tables.tablesInFileOrder.push_back({record.tableTag, sfnt.subspan(record.offset, record.length)});
  }
  return tables;
}

bool IsBitmapStrikeTable(const Tag& tag) {
  return std::find(std::begin(BitmapStrikeTags), std::end(BitmapStrikeTags), tag) !=
         std::end(BitmapStrikeTags);
}

// The font without its strikes: a new directory, offsets, checksums and
// checkSumAdjustment. None when it is not a TrueType font with one head.
std::optional<std::vector<std::uint8_t>> WithoutBitmapStrikes(std::span<const std::uint8_t> sfnt) {
  const std::optional<SfntTables> tables = ReadTables(sfnt);
  // The serialiser writes the TrueType version, the only one this project makes.
  if (!tables || tables->sfntVersion != TrueTypeVersion) return std::nullopt;

  HeadTable head{};
  bool headFound = false;
  std::vector<FontTable> kept;
  for (const TableInFile& table : tables->tablesInFileOrder) {
    if (IsBitmapStrikeTable(table.tag)) continue;
    if (table.tag == MakeTag("head")) {
      if (headFound || table.bytes.size() != sizeof(HeadTable)) return std::nullopt;
      std::memcpy(&head, table.bytes.data(), sizeof head);
      // The serialiser sums the font with it at 0, as the old file was summed.
      head.checkSumAdjustment = 0;
      headFound = true;
      kept.push_back({table.tag, {BytesOf(head)}});
    } else {
      kept.push_back({table.tag, {table.bytes}});
    }
  }
  if (!headFound) return std::nullopt;
  return SerialiseFont(kept);
}

// Takes what the process writes on stderr while it lives, and puts stderr
// back. Without a stderr to stand in for, it captures nothing.
class StderrCapture {
 public:
  StderrCapture() {
    if (::fcntl(STDERR_FILENO, F_GETFD) < 0) return;
    int ends[2];
    // Non-blocking: a writer that filled the pipe loses its words, not its run.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    std::fflush(stderr);
    m_savedStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_savedStderr < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
      if (m_savedStderr >= 0) ::close(m_savedStderr);
      m_savedStderr = -1;
      ::close(ends[0]);
      ::close(ends[1]);
      return;
    }
    ::close(ends[1]);
    m_captured = ends[0];
  }
  ~StderrCapture() { Finish(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Puts stderr back; the words written meanwhile, without the last line end.
  std::string Finish() {
    std::string words;
    if (m_captured < 0) return words;
    std::fflush(stderr);
    ::dup2(m_savedStderr, STDERR_FILENO);
    ::close(m_savedStderr);
    char buffer[512];
    for (ssize_t got; (got = ::read(m_captured, buffer, sizeof buffer)) > 0;) {
      words.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(m_captured);
    m_captured = -1;
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
    return words;
  }

 private:
  int m_savedStderr = -1;
  int m_captured = -1;
};

std::mutex g_encoderTurn;

}  // namespace

bool HasOutlines(std::span<const std::uint8_t> sfnt) {
  const std::optional<SfntTables> tables = ReadTables(sfnt);
  if (!tables) return false;
  // maxp 1.0's maxContours: glyf records of no contour draw nothing, and the
  // encoder stores them as nothing, leaving a glyf that OTS refuses.
  constexpr std::size_t MaxContoursAt = 8;
  bool glyphsHaveContours = true;
  for (const TableInFile& table : tables->tablesInFileOrder) {
    if (table.tag != MakeTag("maxp") || table.bytes.size() < MaxContoursAt + 2) continue;
    glyphsHaveContours = GetBe16(table.bytes.data() + MaxContoursAt) != 0;
  }
  return std::any_of(tables->tablesInFileOrder.begin(), tables->tablesInFileOrder.end(),
                     [glyphsHaveContours](const TableInFile& table) {
                       if (table.bytes.empty()) return false;
                       return table.tag == MakeTag("CFF ") ||
                              (table.tag == MakeTag("glyf") && glyphsHaveContours);
                     });
}

std::optional<std::vector<std::uint8_t>> MakeWoff2(std::span<const std::uint8_t> sfnt,
                                                   std::string* encoderMessage) {
  if (encoderMessage) encoderMessage->clear();
  // The encoder would make a web font of no glyphs of it: browsers have
  // nothing to draw from the strikes.
  if (!HasOutlines(sfnt)) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> outlineFont = WithoutBitmapStrikes(sfnt);
  if (!outlineFont) return std::nullopt;

  const Woff2Encoder* encoder = LoadedEncoder(encoderMessage);
  if (!encoder) return std::nullopt;
  // The encoder fills at most what it says it may need, and tells the length.
  std::size_t length = encoder->maxCompressedSize(outlineFont->data(), outlineFont->size());
  std::vector<std::uint8_t> woff2(length);
  // Its defaults: Brotli at 11, its highest quality, and glyf and loca
  // transformed.
  bool encoded = false;
  std::string words;
  {
    const std::lock_guard<std::mutex> turn(g_encoderTurn);
    StderrCapture capture;
    encoded = encoder->convert(outlineFont->data(), outlineFont->size(), woff2.data(), &length);
    words = capture.Finish();
  }
  if (!encoded) {
    if (encoderMessage) *encoderMessage = words;
    return std::nullopt;
  }
  woff2.resize(length);
  return woff2;
}
