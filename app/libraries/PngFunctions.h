// libpng, for preview's picture, loaded when a picture is written.
#pragma once

#include <png.h>

#include <string>

// Every libpng function the program calls. png_jmpbuf is a macro over
// png_set_longjmp_fn: the program calls that itself.
#define PELLORIN_PNG_FUNCTIONS(X) \
  X(png_create_write_struct)      \
  X(png_create_info_struct)       \
  X(png_destroy_write_struct)     \
  X(png_set_write_fn)             \
  X(png_set_longjmp_fn)           \
  X(png_set_IHDR)                 \
  X(png_set_sRGB)                 \
  X(png_set_filter)               \
  X(png_set_compression_strategy) \
  X(png_write_info)               \
  X(png_write_row)                \
  X(png_write_end)                \
  X(png_get_error_ptr)            \
  X(png_get_io_ptr)               \
  X(png_error)                    \
  X(png_longjmp)

struct PngFunctions {
#define PELLORIN_PNG_FUNCTION(name) decltype(&::name) name;
  PELLORIN_PNG_FUNCTIONS(PELLORIN_PNG_FUNCTION)
#undef PELLORIN_PNG_FUNCTION
};

// libpng's functions; null when the library cannot be loaded, with the
// reason in `why` when it is given.
const PngFunctions* LoadPng(std::string* why = nullptr);
