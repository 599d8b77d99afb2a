// Tracing a whole font's glyph images into outlines: 11440 EBDT format 5
// images, read and traced one after another into one outline; and the same
// with every outline laid out as glyf and loca. The images are real glyphs:
// those of the BDF files named in PELLORIN_OUTLINE_BDF (separated by ':'),
// else of the corpus's efont and shinonome files, repeated until there are
// as many as the font has.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/StoredGlyphImages.h"
#include "ttf/FontMetrics.h"
#include "ttf/GlyfTable.h"
#include "ttf/GlyphOutline.h"

namespace {

std::vector<std::string> BdfFiles() {
  std::vector<std::string> files;
  if (const char* named = std::getenv("PELLORIN_OUTLINE_BDF")) {
    std::string list = named;
    for (std::size_t from = 0; from <= list.size();) {
      const std::size_t to = std::min(list.find(':', from), list.size());
      if (to > from) files.push_back(list.substr(from, to - from));
      from = to + 1;
    }
    return files;
  }
  const std::string corpus = PELLORIN_BDF_CORPUS;
  return {corpus + "/efont-b12.bdf", corpus + "/shinonome-6x12r.bdf", corpus + "/shinonome-k12.bdf"};
}

const std::vector<StoredGlyphImage>& FontImages() {
  static const std::vector<StoredGlyphImage> images = [] {
    const std::vector<StoredGlyphImage> glyphs = LoadStoredGlyphImages(BdfFiles());
    std::vector<StoredGlyphImage> font;
    if (glyphs.empty()) return font;
    while (font.size() < FontGlyphCount) font.push_back(glyphs[font.size() % glyphs.size()]);
    return font;
  }();
  return images;
}

void BM_TraceFullFont(benchmark::State& state) {
  const std::vector<StoredGlyphImage>& images = FontImages();
  if (images.empty()) return state.SkipWithError("no glyphs could be read");
  const OutlineScale scale{static_cast<unsigned>(state.range(0)), 2};
  auto outline = std::make_unique<GlyphOutline>();
  std::size_t points = 0;
  for (auto _ : state) {
    for (const StoredGlyphImage& glyph : images) {
      TraceGlyphOutline(ReadFormat5Image(glyph.image.data(), glyph.width, glyph.height), scale, *outline);
      points += outline->pointCount;
      benchmark::DoNotOptimize(outline->points[0]);
    }
  }
  state.counters["glyphs"] = static_cast<double>(images.size());
  state.counters["points_per_glyph"] =
      static_cast<double>(points) / static_cast<double>(images.size() * state.iterations());
}
BENCHMARK(BM_TraceFullFont)->Arg(100)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_TraceAndLayOutGlyfFullFont(benchmark::State& state) {
  const std::vector<StoredGlyphImage>& images = FontImages();
  if (images.empty()) return state.SkipWithError("no glyphs could be read");
  const OutlineScale scale{static_cast<unsigned>(state.range(0)), 2};
  auto outline = std::make_unique<GlyphOutline>();
  auto builder = std::make_unique<CGlyfTableBuilder>();
  std::size_t glyfBytes = 0;
  // The records' own lengths, without loca's padding, over the glyphs with
  // ink: what a glyph costs in glyf at this scale.
  std::size_t recordBytes = 0, inked = 0;
  for (const StoredGlyphImage& glyph : images) {
    TraceGlyphOutline(ReadFormat5Image(glyph.image.data(), glyph.width, glyph.height), scale, *outline);
    std::uint8_t record[MaxSimpleGlyphBytes];
    const std::size_t length = WriteSimpleGlyph(*outline, record);
    recordBytes += length;
    inked += length != 0;
  }
  for (auto _ : state) {
    builder->Reserve(images.size());
    for (const StoredGlyphImage& glyph : images) {
      TraceGlyphOutline(ReadFormat5Image(glyph.image.data(), glyph.width, glyph.height), scale, *outline);
      builder->AddGlyph(*outline);
    }
    const GlyfAndLoca tables = builder->Finish();
    glyfBytes = tables.glyf.size();
    benchmark::DoNotOptimize(tables.loca.data());
  }
  state.counters["glyf_bytes"] = static_cast<double>(glyfBytes);
  state.counters["record_bytes_per_inked_glyph"] =
      static_cast<double>(recordBytes) / static_cast<double>(inked);
}
BENCHMARK(BM_TraceAndLayOutGlyfFullFont)->Arg(100)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
