// Icon groups: each holds the same picture at the sizes a window system asks
// for (a big icon for the task switcher, a small one for the title bar).
#pragma once

#include <cstddef>

struct IconImage {
  int width;
  int height;
  const char* const* xpm;  // the picture as XPM source lines, 16 colours
};

struct IconGroup {
  unsigned id;
  const IconImage* images;
  std::size_t imageCount;
};

// The icon group `id`, or nullptr when there is none.
const IconGroup* ResFindIconGroup(unsigned id);
