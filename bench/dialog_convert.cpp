// Conversions through the main dialog, as the Convert button runs them, with
// the status line refreshed after every status text: the dialog's half of
// the comparisons with `pellorin-cli convert` in scripts/bench-all.
//
//   bench_dialog_convert [-n ROUNDS] ROMAN KATAKANA PLANE1 PLANE2 OUTPUT
//
// Builds the dialog offscreen (unless QT_QPA_PLATFORM says otherwise), lets it
// draw once as a user would see it before the click, and types the names
// into the fields. Without -n, runs OnConvert once, for a whole-process
// timing. With -n, each of ROUNDS rounds (after one that warms the caches)
// runs OnConvert once and the command line's conversion of the same inputs,
// `pellorin-cli convert -q` (RunConvert, writing OUTPUT.cli.ttf), once, in an
// order drawn anew for every round, and prints "DIALOG_MS CLI_MS": the two
// conversions side by side in one process, neither program's start in them.
#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/dialogs/ConverterDlg.h"
#include "cli/Commands.h"
#include "res/DialogTemplates.h"
#include "res/IconGroups.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "res/VersionInfo.h"

namespace {

template <typename Conversion>
double Milliseconds(Conversion conversion) {
  const auto start = std::chrono::steady_clock::now();
  conversion();
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count();
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 0;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "-n") == 0) {
    rounds = std::max(1, std::atoi(argv[2]));
    first = 3;
  }
  if (argc - first != 5) {
    std::fprintf(stderr, "usage: %s [-n ROUNDS] ROMAN KATAKANA PLANE1 PLANE2 OUTPUT\n", argv[0]);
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
  auto runDialog = [&dlg] {
    dlg.OnConvert();
    QApplication::processEvents();  // the final status text reaches the screen
  };

  // The command line's words, as a shell would hand them over.
  const std::string cliOutput = std::string(argv[first + 4]) + ".cli.ttf";
  std::vector<std::string> words = {
      "convert",       "-q",       "--roman",       argv[first], "--katakana", argv[first + 1], "--plane1",
      argv[first + 2], "--plane2", argv[first + 3], "-o",        cliOutput};
  auto runCli = [&words] {
    std::vector<char*> cliArgv;
    for (std::string& word : words) cliArgv.push_back(word.data());
    cliArgv.push_back(nullptr);
    if (RunConvert(static_cast<int>(words.size()), cliArgv.data()) != ExitSuccess) {
      std::fprintf(stderr, "bench_dialog_convert: pellorin-cli convert failed\n");
      std::exit(1);
    }
  };

  if (rounds == 0) {
    runDialog();
    return 0;
  }
  std::mt19937 coin(std::random_device{}());
  for (int round = 0; round <= rounds; ++round) {
    double dialogMs = 0;
    double cliMs = 0;
    if (coin() % 2) {
      dialogMs = Milliseconds(runDialog);
      cliMs = Milliseconds(runCli);
    } else {
      cliMs = Milliseconds(runCli);
      dialogMs = Milliseconds(runDialog);
    }
    if (round > 0) std::printf("%.4f %.4f\n", dialogMs, cliMs);
  }
  return 0;
}
