// Writes each image of the program's icon group as a PNG file, named by its
// size, into the folder given: the desktop's icon theme wants PNG files.
#include <QImage>
#include <QString>
#include <cstdio>

#include "res/IconGroups.h"
#include "res/Resource.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const IconGroup* group = ResFindIconGroup(IDI_APP);
  if (!group) return 1;
  for (std::size_t i = 0; i < group->imageCount; ++i) {
    const IconImage& image = group->images[i];
    QString path = QString("%1/pellorin-%2.png").arg(QString::fromLocal8Bit(argv[1])).arg(image.width);
    // Kept at 16 colours: a palette image, as the icon resource holds it.
    if (!QImage(image.xpm).save(path, "PNG")) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
      return 1;
    }
  }
  return 0;
}
