// Takes pictures of both dialogs from their real windows on the X server it
// runs on (scripts/screenshots starts one under Xvfb): the main dialog as it
// starts, then the font test dialog.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "app/dialogs/ConverterDlg.h"
#include "app/dialogs/FontTestDlg.h"
#include "res/DialogTemplates.h"
#include "res/IconGroups.h"
#include "res/StringTable.h"
#include "res/VersionInfo.h"

namespace {

// Lets the server map and draw the window.
void Settle(QWidget* window) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 700 || !window->isVisible()) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (clock.elapsed() > 5000) break;
  }
}

bool GrabWindow(QWidget* window, const char* path) {
  Settle(window);
  QPixmap picture = window->screen()->grabWindow(window->winId());
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(path), "PNG")) {
    std::fprintf(stderr, "pellorin_screenshot: cannot take or write %s\n", path);
    return false;
  }
  std::printf("%s: %dx%d\n", path, picture.width(), picture.height());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MAIN.png FONTTEST.png\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  AfxSetStringTable(ResFindString);
  AfxSetWinResources({ResFindDialog, ResFindIconGroup, &PellorinVersionInfo});
  AfxSetAppName("pellorin");

  bool taken = true;
  {
    CConverterDlg dlg;
    dlg.Create();
    taken = GrabWindow(dlg.GetSafeHwnd(), argv[1]) && taken;
  }
  {
    CFontTestDlg dlg;
    dlg.Create();
    if (!dlg.DrawsWithTemplateFace())
      std::fprintf(stderr, "pellorin_screenshot: Zelmio-12 is not installed\n");
    taken = GrabWindow(dlg.GetSafeHwnd(), argv[2]) && taken;
  }
  return taken ? 0 : 1;
}
