// The walk behind TraceGlyphOutline (LatticeWalk.cpp): the contours of an
// image with pixels, into an outline that holds none yet.
#pragma once

#include "GlyphOutline.h"

void WalkGlyphLattice(const GlyphPixels& pixels, OutlineScale scale, GlyphOutline& outline);

#if defined(PELLORIN_LATTICE_WALK_X86_64_V3)
// The same walk built for x86-64-v3 processors, to be called only where
// ProcessorRunsX86_64V3 says so.
void WalkGlyphLatticeX86_64V3(const GlyphPixels& pixels, OutlineScale scale, GlyphOutline& outline);
bool ProcessorRunsX86_64V3();
#endif
