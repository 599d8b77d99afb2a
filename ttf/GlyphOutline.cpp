#include "GlyphOutline.h"

#include <cassert>

#include "LatticeWalk.h"
#include "OpenType.h"

GlyphPixels ReadFormat5Image(const std::uint8_t* image, unsigned width, unsigned height) {
  assert(width <= MaxGlyphSide && height <= MaxGlyphSide);
  GlyphPixels pixels;
  pixels.width = width;
  pixels.height = height;
  // The bits go through a 64-bit window, 32 at a time while the image has
  // four more bytes, then a byte at a time: a row of up to 32 bits is always
  // whole in it, however the rows fall on bytes.
  const std::uint8_t* const end = image + (width * height + 7) / 8;
  std::uint64_t window = 0;
  unsigned windowBits = 0;
  for (unsigned r = 0; r < height; ++r) {
    if (windowBits < width && end - image >= 4) {
      window = window << 32 | GetBe32(image);
      image += 4;
      windowBits += 32;
    }
    while (windowBits < width) {
      window = window << 8 | *image++;
      windowBits += 8;
    }
    windowBits -= width;
    pixels.rows[r] = static_cast<std::uint32_t>((window >> windowBits) & ((std::uint64_t{1} << width) - 1));
  }
  return pixels;
}

#if defined(PELLORIN_LATTICE_WALK_X86_64_V3)
bool ProcessorRunsX86_64V3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("x86-64-v3");
}
#endif

void TraceGlyphOutline(const GlyphPixels& pixels, OutlineScale scale, GlyphOutline& outline) {
  assert(pixels.width <= MaxGlyphSide && pixels.height <= MaxGlyphSide);
  assert(scale.unitsPerPixel >= 1 && scale.unitsPerPixel <= MaxUnitsPerPixel);
  assert(scale.rowsBelowBaseline <= pixels.height);
  outline.contourCount = 0;
  outline.pointCount = 0;
  if (pixels.width == 0 || pixels.height == 0) return;
#if defined(PELLORIN_LATTICE_WALK_X86_64_V3)
  static const bool runsX86_64V3 = ProcessorRunsX86_64V3();
  if (runsX86_64V3) return WalkGlyphLatticeX86_64V3(pixels, scale, outline);
#endif
  WalkGlyphLattice(pixels, scale, outline);
}
