// Pango, as GTK programs use it, draws a line of Japanese text with the
// Unicode edition of the Shinonome fonts, and the picture holds the BDF
// bitmaps pixel for pixel.
#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include "RasterCompare.h"
#include "UnicodeFonts.h"

namespace unicode_test {
namespace {

// The family name as Pango takes it: plain, no escapes.
constexpr char Family[] = "Zelmio-12";

InkPicture DrawWithPango(const std::string& text) {
  constexpr int Width = 400;
  constexpr int Height = 40;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, Width, Height);
  cairo_t* cairo = cairo_create(surface);
  PangoFontMap* fontMap = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(fontMap);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context, options);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, Family);
  pango_font_description_set_absolute_size(description, 12 * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));

  cairo_move_to(cairo, 10, 10);
  pango_cairo_show_layout(cairo, layout);
  cairo_surface_flush(surface);

  InkPicture picture;
  picture.width = Width;
  picture.height = Height;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) picture.ink.push_back(data[y * stride + x] >= 0x80);
  }

  pango_font_description_free(description);
  g_object_unref(layout);
  cairo_font_options_destroy(options);
  g_object_unref(context);
  g_object_unref(fontMap);
  cairo_destroy(cairo);
  cairo_surface_destroy(surface);
  return picture;
}

TEST(PangoClientTest, ALineOfJapaneseHoldsTheBitmapsPixelForPixel) {
  struct Case {
    const char* text;
    std::u32string codePoints;
  };
  const Case cases[] = {
      {"日本語の文字、ひらがなとカタカナ", U"日本語の文字、ひらがなとカタカナ"},
      {"ＡＢＣ漢字±°§", U"ＡＢＣ漢字±°§"},
      {"Zelmio-12: ABC xyz", U"Zelmio-12: ABC xyz"},
      {"半角ｶﾀｶﾅと全角カタカナ", U"半角ｶﾀｶﾅと全角カタカナ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const InkPicture drawn = Trimmed(DrawWithPango(c.text));
    const InkPicture expected = Trimmed(ExpectedLine(ShinonomeGlyphsOf(c.codePoints)));
    EXPECT_EQ(Text(drawn), Text(expected));
  }
}

}  // namespace
}  // namespace unicode_test
