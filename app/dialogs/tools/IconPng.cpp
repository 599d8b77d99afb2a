// Writes the program's icon group as PNG files, named by their size, into the
// folder given: the desktop's icon theme wants PNG files at 16, 32 and 48
// pixels. A size that the group lacks is drawn from the largest picture that
// divides it, each pixel enlarged whole, so that it stays the same drawing.
#include <QImage>
#include <QString>
#include <cstdio>

#include "res/IconGroups.h"
#include "res/Resource.h"

namespace {

constexpr int ThemeSizes[] = {16, 32, 48};

const IconImage* PictureFor(const IconGroup& group, int size) {
  const IconImage* best = nullptr;
  for (std::size_t i = 0; i < group.imageCount; ++i) {
    const IconImage& image = group.images[i];
    if (image.width != image.height || size % image.width != 0) continue;
    if (!best || image.width > best->width) best = &image;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const IconGroup* group = ResFindIconGroup(IDI_APP);
  if (!group) return 1;
  for (int size : ThemeSizes) {
    const IconImage* image = PictureFor(*group, size);
    if (!image) {
      std::fprintf(stderr, "%s: no picture for %d pixels\n", argv[0], size);
      return 1;
    }
    // Kept at 16 colours: a palette image, as the icon resource holds it.
    QImage picture(image->xpm);
    if (size != image->width)
      picture = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QString path = QString("%1/pellorin-%2.png").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    if (picture.isNull() || !picture.save(path, "PNG")) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
      return 1;
    }
  }
  return 0;
}
