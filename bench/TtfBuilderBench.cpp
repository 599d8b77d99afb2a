// The font builder's share of a conversion: Prepare, AddGlyph over every code
// of the ranges, and WriteFile of the whole font.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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

// One prepared font written again and again: writing leaves the builder as
// it was, so every write gives the same file.
void BM_WriteFile(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "pellorin-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("cannot create a scratch folder");
    return;
  }
  const std::string path = folder + "/zelmio12.ttf";
  CTtfBuilder builder;
  builder.Prepare();
  for (auto _ : state) {
    if (!builder.WriteFile(path)) {
      state.SkipWithError("WriteFile failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * FontFileLength);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
