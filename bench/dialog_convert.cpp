// Conversions through the main dialog, as the Convert button runs them, with
// the status line refreshed after every status text: the dialog's half of the
// comparison with `pellorin-cli convert` in scripts/bench-all.
//
//   bench_dialog_convert [-n RUNS] ROMAN KATAKANA PLANE1 PLANE2 OUTPUT
//
// Builds the dialog offscreen (unless QT_QPA_PLATFORM says otherwise), lets it
// draw once as a user would see it before the click, types the names into the
// fields, and runs OnConvert RUNS times (default 1). Prints the median time of
// one OnConvert in milliseconds; start-up of the toolkit is not in it.
#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/dialogs/ConverterDlg.h"
#include "res/DialogTemplates.h"
#include "res/IconGroups.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "res/VersionInfo.h"

int main(int argc, char** argv) {
  int runs = 1;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "-n") == 0) {
    runs = std::max(1, std::atoi(argv[2]));
    first = 3;
  }
  if (argc - first != 5) {
    std::fprintf(stderr, "usage: %s [-n RUNS] ROMAN KATAKANA PLANE1 PLANE2 OUTPUT\n", argv[0]);
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  AfxSetStringTable(ResFindString);
  AfxSetWinResources({ResFindDialog, ResFindIconGroup, &PellorinVersionInfo});

  CConverterDlg dlg;
  dlg.Create();
  QApplication::processEvents();
  const int fields[] = {IDC_ROMAN_BDF, IDC_KATAKANA_BDF, IDC_PLANE1_BDF, IDC_PLANE2_BDF, IDC_TTF_FILE};
  for (int i = 0; i < 5; ++i) {
    static_cast<QLineEdit*>(dlg.GetDlgItem(fields[i]))->setText(QString::fromLocal8Bit(argv[first + i]));
  }

  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    dlg.OnConvert();
    QApplication::processEvents();  // the final status text reaches the screen
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    times.push_back(spent.count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.3f\n", times[times.size() / 2]);
  return 0;
}
