// FontSize: how many pixels a font's glyphs are, and where its baseline lies.
//
// Every size is made by one set of rules from these two numbers: the
// images (full-width N x N, half-width N/2 x N), the two strikes (N and
// N + 1 ppem), the scaled sizes, the em's line metrics and the names. At
// 12 pixels the rules give the font the converter has always written.
#pragma once

#include <cstdint>
#include <string>

struct FontSize {
  std::uint8_t pixels;  // N
  std::uint8_t ascent;  // rows of the image above the baseline

  constexpr unsigned Pixels() const { return pixels; }
  constexpr unsigned Ascent() const { return ascent; }
  constexpr unsigned Descent() const { return pixels - ascent; }
  constexpr unsigned FullWidth() const { return pixels; }
  constexpr unsigned HalfWidth() const { return pixels / 2u; }
  // The ppem of the second strike, which shows the same images in a cell
  // one pixel wider and deeper.
  constexpr unsigned WiderPpem() const { return pixels + 1u; }
  friend constexpr bool operator==(const FontSize&, const FontSize&) = default;
};

// The sizes a font may have: even, so that a half-width glyph is whole
// pixels, and at most 32, the bits of the row number a BDF reader parses.
constexpr unsigned MinFontPixels = 8;
constexpr unsigned MaxFontPixels = 32;
constexpr bool IsFontPixelSize(long pixels) {
  return pixels >= MinFontPixels && pixels <= MaxFontPixels && pixels % 2 == 0;
}

// The rows above the baseline of a font that does not say: N - N/6, rounded.
constexpr std::uint8_t DefaultAscent(unsigned pixels) {
  return static_cast<std::uint8_t>((5 * pixels + 3) / 6);
}

// The 12-dot font, whose ascent is 10 rows whatever its files say.
constexpr FontSize TwelveDots = {12, 10};
static_assert(DefaultAscent(12) == TwelveDots.ascent);

// A font of `pixels` with the ascent its plane-1 file gives (FONT_ASCENT), or
// the default one when it gives none or one outside the cell. 12 pixels is
// always TwelveDots.
constexpr FontSize MakeFontSize(unsigned pixels, long fontAscent = -1) {
  if (pixels == TwelveDots.pixels) return TwelveDots;
  const bool usable = fontAscent > 0 && fontAscent <= static_cast<long>(pixels);
  return {static_cast<std::uint8_t>(pixels),
          usable ? static_cast<std::uint8_t>(fontAscent) : DefaultAscent(pixels)};
}

// The bytes of one row of an image as AddGlyph takes it, a row's number
// high byte first: two for fonts of up to 16 pixels, four for larger ones.
constexpr unsigned ImageRowBytes(unsigned pixels) {
  return pixels <= 16 ? 2 : 4;
}
constexpr unsigned MaxImageBytes = ImageRowBytes(MaxFontPixels) * MaxFontPixels;

// The number a size puts into texts: "12" for 12 pixels.
inline std::string SizeText(const FontSize& size) {
  return std::to_string(size.pixels);
}
