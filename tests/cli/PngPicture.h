// A PNG picture as 8-bit grey, read through libpng: what the tests compare
// preview's pictures with.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cli_test {

struct GreyPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> grey;
};

// Reads any PNG as 8-bit grey.
inline bool ReadPng(const std::string& fileName, GreyPicture* picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, fileName.c_str())) return false;
  image.format = PNG_FORMAT_GRAY;
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->grey.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture->grey.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace cli_test
