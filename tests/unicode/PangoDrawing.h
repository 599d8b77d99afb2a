// A line of text drawn by Pango into an 8-bit alpha picture, as GTK
// programs draw: with the face fontconfig finds for the family, across the
// page or top to bottom.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RasterCompare.h"

namespace unicode_test {

// The family name as Pango takes it: plain, no escapes.
inline constexpr char Family[] = "Zelmio-12";

// Every pixel's coverage, 0 to 255.
struct CoveragePicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;

  InkPicture Ink() const {
    InkPicture picture{width, height, {}};
    for (std::uint8_t value : coverage) picture.ink.push_back(value >= 0x80);
    return picture;
  }
};

enum class LineDirection { Horizontal, Vertical };

// A horizontal line starts at (10, 10) in a picture 34 em wide and 4 em
// high. A vertical one is a horizontal layout turned a quarter turn
// clockwise, with gravity east, so that the glyphs of upright characters
// stand up again and HarfBuzz shapes the line as vertical text: its top
// starts 10 pixels down a picture 4 em wide and 34 em high.
inline CoveragePicture DrawLine(const std::string& text, int pixelSize, bool antialias,
                                LineDirection direction, const char* family = Family) {
  const bool vertical = direction == LineDirection::Vertical;
  const int width = (vertical ? 4 : 34) * pixelSize;
  const int height = (vertical ? 34 : 4) * pixelSize;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cairo = cairo_create(surface);
  PangoFontMap* fontMap = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(fontMap);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context, options);
  if (vertical) {
    cairo_translate(cairo, 3 * pixelSize, 10);
    cairo_rotate(cairo, G_PI / 2);
    pango_cairo_update_context(cairo, context);
    pango_context_set_base_gravity(context, PANGO_GRAVITY_EAST);
  } else {
    cairo_move_to(cairo, 10, 10);
  }
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family);
  pango_font_description_set_absolute_size(description, pixelSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));

  pango_cairo_show_layout(cairo, layout);
  cairo_surface_flush(surface);

  CoveragePicture picture{width, height, {}};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.coverage.push_back(data[y * stride + x]);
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

inline CoveragePicture DrawWithPango(const std::string& text, int pixelSize = 12, bool antialias = false) {
  return DrawLine(text, pixelSize, antialias, LineDirection::Horizontal);
}

}  // namespace unicode_test
