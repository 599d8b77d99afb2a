// pellorin-specimen FONT_URL: writes the web specimen page to standard
// output (make demo keeps it beside the WOFF2 it loads).
#include <cstdio>
#include <string>

#include "app/charset/SjisUnicodeMap.h"
#include "app/render/Specimen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pellorin-specimen FONT_URL > specimen.html\n");
    return 64;
  }
  const std::string page = SpecimenHtml(argv[1], SjisX0213UnicodeCharacters());
  if (std::fwrite(page.data(), 1, page.size(), stdout) != page.size() || std::fflush(stdout) != 0) {
    std::perror("pellorin-specimen");
    return 2;
  }
  return 0;
}
