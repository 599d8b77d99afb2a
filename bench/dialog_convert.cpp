// One conversion through the main dialog, as the Convert button runs it, with
// the status line refreshed after every status text: the dialog's half of the
// comparison with `pellorin-cli convert` in scripts/bench-convert.
//
//   bench_dialog_convert ROMAN KATAKANA PLANE1 PLANE2 OUTPUT
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QLineEdit>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/ConverterDlg.h"
#include "res/Resource.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s ROMAN KATAKANA PLANE1 PLANE2 OUTPUT\n", argv[0]);
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);

  CConverterDlg dlg;
  dlg.Create();
  QApplication::processEvents();  // drawn once, as the user sees it before the click
  // The names go into the fields as typed; OnConvert reads them from there.
  const int fields[] = {IDC_ROMAN_BDF, IDC_KATAKANA_BDF, IDC_PLANE1_BDF, IDC_PLANE2_BDF, IDC_TTF_FILE};
  for (int i = 0; i < 5; ++i) {
    static_cast<QLineEdit*>(dlg.GetDlgItem(fields[i]))->setText(QString::fromLocal8Bit(argv[i + 1]));
  }
  auto start = std::chrono::steady_clock::now();
  dlg.OnConvert();
  QApplication::processEvents();  // the last status text reaches the screen
  std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  // The handler alone, for a look inside the whole-process time.
  std::fprintf(stderr, "OnConvert: %.1f ms\n", spent.count());
  return 0;
}
