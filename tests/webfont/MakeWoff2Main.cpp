// make-woff2 FONT.ttf OUT.woff2: the WOFF2 writer as a program, written out
// through the replacing file as every output is, so that the client checks
// can give its output to OTS and to a browser.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/webfont/Woff2Font.h"
#include "framework/File.h"
#include "framework/ReplacingFile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT.ttf OUT.woff2\n", argv[0]);
    return 64;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in.is_open()) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  const std::vector<std::uint8_t> font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!HasOutlines(font)) {
    std::fprintf(stderr, "%s: %s has no outlines\n", argv[0], argv[1]);
    return 1;
  }
  const std::optional<std::vector<std::uint8_t>> woff2 = MakeWoff2(font);
  if (!woff2) {
    std::fprintf(stderr, "%s: the WOFF2 encoder refuses %s\n", argv[0], argv[1]);
    return 1;
  }
  CReplacingFile output(argv[2]);
  CFileException error;
  if (!output.Open(&error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.GetErrorMessage().c_str());
    return 1;
  }
  try {
    output.Write(woff2->data(), static_cast<unsigned>(woff2->size()));
    output.Commit();
  } catch (const CFileException& failure) {
    std::fprintf(stderr, "%s: %s\n", argv[0], failure.GetErrorMessage().c_str());
    return 1;
  }
  return 0;
}
