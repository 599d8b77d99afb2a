// LoadBdf on a 1 MiB 12-dot BDF file, beside what merely reading that file
// costs: a plain read() loop and a std::getline loop; and beside the reader
// that takes every line with a 255-byte CFile read and a seek back, whole
// (tests/support/SeekBackBdfReader.h) and its line reading alone. The ratio
// of LoadBdf to the plain read is the reader's own cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bdf/GlyphStore.h"
#include "framework/File.h"
#include "tests/support/BdfFixtures.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SeekBackBdfReader.h"

namespace {

constexpr std::size_t TargetSize = 1 << 20;

// A plane-1 font of random glyphs, written by the BDF writer that split
// uses: cells in JIS order, twelve rows of four hex digits each, as many as
// bring the file to 1 MiB.
std::string MakeBdfText() {
  std::mt19937 random(1);
  auto randomGlyph = [&random](unsigned code) {
    bdf_fixture::Glyph glyph{static_cast<std::uint16_t>(code), 12, {}};
    for (std::uint16_t& row : glyph.rows) row = static_cast<std::uint16_t>(random() & 0xFFF0);
    return glyph;
  };
  const std::size_t header = bdf_fixture::InputText(InputRole::Plane1, {}).size();
  const std::size_t perGlyph =
      bdf_fixture::InputText(InputRole::Plane1, {randomGlyph(0x2121)}).size() - header;
  std::vector<bdf_fixture::Glyph> glyphs;
  for (unsigned row = 0x21; row <= 0x7E; ++row) {
    for (unsigned cell = 0x21; cell <= 0x7E && header + glyphs.size() * perGlyph < TargetSize; ++cell) {
      glyphs.push_back(randomGlyph(row << 8 | cell));
    }
  }
  return bdf_fixture::InputText(InputRole::Plane1, glyphs);
}

class BenchFile {
 public:
  const std::string& Name() const { return m_name; }
  std::size_t Size() const { return m_size; }

 private:
  ScratchDir m_folder;
  std::string m_name = m_folder.Write("bench.bdf", MakeBdfText());
  std::size_t m_size = std::filesystem::file_size(m_name);
};

const BenchFile& File() {
  static BenchFile file;
  return file;
}

void BM_LoadBdf(benchmark::State& state) {
  CGlyphStore store;
  for (auto _ : state) {
    if (!store.LoadBdf(File().Name())) state.SkipWithError("LoadBdf failed");
    benchmark::DoNotOptimize(store.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * File().Size()));
  state.counters["glyphs"] = static_cast<double>(store.size());
}
BENCHMARK(BM_LoadBdf)->Unit(benchmark::kMillisecond);

// The same bytes through open/read/close with a 64 KiB buffer.
void BM_PlainRead(benchmark::State& state) {
  static char buffer[64 * 1024];
  for (auto _ : state) {
    int fd = ::open(File().Name().c_str(), O_RDONLY);
    std::size_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) total += static_cast<std::size_t>(got);
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * File().Size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// A line-oriented read of the same bytes, as a C++ program would write it.
void BM_StdGetline(benchmark::State& state) {
  std::string line;
  for (auto _ : state) {
    std::ifstream in(File().Name(), std::ios::binary);
    std::size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * File().Size()));
}
BENCHMARK(BM_StdGetline)->Unit(benchmark::kMillisecond);

// The same file through the seek-back reader: the same glyphs, each line one
// read of 255 bytes and one seek back.
void BM_LoadBdfSeekBack(benchmark::State& state) {
  seek_back::Glyphs glyphs;
  for (auto _ : state) {
    if (!seek_back::LoadBdf(File().Name(), glyphs)) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(glyphs.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * File().Size()));
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
}
BENCHMARK(BM_LoadBdfSeekBack)->Unit(benchmark::kMillisecond);

// The seek-back reader's line reading alone: 255 bytes, then a seek back past
// the line end.
void BM_CFileLineReads(benchmark::State& state) {
  char line[256];
  for (auto _ : state) {
    CFile file;
    if (!file.Open(File().Name(), CFile::modeRead | CFile::shareDenyWrite))
      state.SkipWithError("open failed");
    std::size_t lines = 0;
    for (unsigned got; (got = file.Read(line, 255)) > 0; ++lines) {
      unsigned length = 0;
      while (length < got && line[length] != '\r' && line[length] != '\n') ++length;
      file.Seek(static_cast<std::int64_t>(length) + 1 - got, CFile::current);
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * File().Size()));
}
BENCHMARK(BM_CFileLineReads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
