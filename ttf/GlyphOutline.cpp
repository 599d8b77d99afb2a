#include "GlyphOutline.h"

#include <cassert>

#if defined(PELLORIN_LATTICE_WALK_X86_64_V3)
#include <cpuid.h>
#endif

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
// Asked of the processor here, when a glyph is first traced, and not with
// the compiler's __builtin_cpu_supports: that links a constructor into the
// program that asks before main, in every run, at tens of microseconds
// where the processor's answers go through a hypervisor.
bool ProcessorRunsX86_64V3() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  // The x86-64-v2 and v3 features of leaf 1, the system's saving of the
  // AVX registers among them.
  constexpr unsigned leaf1 = bit_SSE3 | bit_SSSE3 | bit_FMA | bit_CMPXCHG16B | bit_SSE4_1 | bit_SSE4_2 |
                             bit_MOVBE | bit_POPCNT | bit_OSXSAVE | bit_AVX | bit_F16C;
  if ((ecx & leaf1) != leaf1) return false;
  unsigned xcr0Low, xcr0High;
  asm("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  if ((xcr0Low & 0x6) != 0x6) return false;  // the SSE and AVX registers are kept
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  constexpr unsigned leaf7 = bit_BMI | bit_AVX2 | bit_BMI2;
  if ((ebx & leaf7) != leaf7) return false;
  if (!__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) return false;
  constexpr unsigned extended = bit_LAHF_LM | bit_LZCNT;
  return (ecx & extended) == extended;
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
