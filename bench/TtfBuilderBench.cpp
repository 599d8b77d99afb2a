// The font builder's share of a conversion: Prepare, AddGlyph over every code
// of the ranges, the serialisation (also of the Unicode edition), and
// WriteFile of the whole font.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/charset/SjisUnicodeMap.h"
#include "app/charset/SjisVerticalForms.h"
#include "tests/support/ScratchDir.h"
#include "ttf/CmapTable.h"
#include "ttf/TtfBuilder.h"

namespace {

// Every code the font covers, in range order.
std::vector<std::uint16_t> EveryCode() {
  std::vector<std::uint16_t> codes;
  for (const SjisCodeRange& range : SjisCodeRanges) {
    for (unsigned code = range.start; code <= range.end; ++code)
      codes.push_back(static_cast<std::uint16_t>(code));
  }
  return codes;
}

void BM_Prepare(benchmark::State& state) {
  CTtfBuilder builder;
  for (auto _ : state) {
    builder.Prepare();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Prepare);

void BM_AddGlyphEveryCode(benchmark::State& state) {
  const std::vector<std::uint16_t> codes = EveryCode();
  std::uint8_t rows[24];
  for (unsigned i = 0; i < sizeof rows; ++i) rows[i] = static_cast<std::uint8_t>(i * 29 + 3);
  CTtfBuilder builder;
  builder.Prepare();
  for (auto _ : state) {
    for (std::uint16_t code : codes) benchmark::DoNotOptimize(builder.AddGlyph(code, rows));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * codes.size()));
}
BENCHMARK(BM_AddGlyphEveryCode);

// The whole font laid out in one buffer, checksums included: the part of
// WriteFile that touches no file.
void BM_Serialise(benchmark::State& state) {
  CTtfBuilder builder;
  builder.Prepare();
  for (auto _ : state) benchmark::DoNotOptimize(builder.Serialise());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * FontFileLength);
}
BENCHMARK(BM_Serialise)->Unit(benchmark::kMillisecond);

// The Unicode edition of a font in which every code has a glyph: its
// character maps, names, ranges, GSUB and vertical forms made and laid out
// with the rest.
void BM_SerialiseUnicodeEdition(benchmark::State& state) {
  CTtfBuilder builder;
  builder.Prepare(UnicodeEdition(SjisX0213UnicodeCharacters(), SjisX0213VerticalForms()));
  const std::uint8_t rows[24] = {0x80, 0x00, 0x40};
  for (std::uint16_t code : EveryCode()) builder.AddGlyph(code, rows);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> font = builder.Serialise();
    bytes = font.size();
    benchmark::DoNotOptimize(font.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SerialiseUnicodeEdition)->Unit(benchmark::kMillisecond);

// One prepared font written again and again: writing leaves the builder as
// it was, so every write gives the same file.
void BM_WriteFile(benchmark::State& state) {
  ScratchDir folder;
  const std::string path = folder.File("zelmio12.ttf");
  CTtfBuilder builder;
  builder.Prepare();
  for (auto _ : state) {
    if (!builder.WriteFile(path)) {
      state.SkipWithError("WriteFile failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * FontFileLength);
}
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);

// WriteFile followed by the two whole-file reads that writers which sum their
// file from the disk do: what taking the checksums from the buffer saves.
void BM_WriteFileAndReadBackTwice(benchmark::State& state) {
  ScratchDir folder;
  const std::string path = folder.File("zelmio12.ttf");
  CTtfBuilder builder;
  builder.Prepare();
  std::vector<char> readBack(FontFileLength);
  for (auto _ : state) {
    if (!builder.WriteFile(path)) {
      state.SkipWithError("WriteFile failed");
      break;
    }
    for (int pass = 0; pass < 2; ++pass) {
      std::ifstream in(path, std::ios::binary);
      in.read(readBack.data(), static_cast<std::streamsize>(readBack.size()));
      benchmark::DoNotOptimize(readBack.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * FontFileLength);
}
BENCHMARK(BM_WriteFileAndReadBackTwice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
