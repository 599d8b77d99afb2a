// Every failure of a conversion as both front ends tell it: the message box
// keeps the string table's text as its main text and gives the file and the
// system's reason under it; pellorin-cli says the same on one line,
// "pellorin-cli: FILE: TEXT (REASON)". One table, each case run through the
// dialog's Convert button (with the real Qt message box) and through
// `pellorin-cli convert` as a separate process.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "app/dialogs/ConverterDlg.h"
#include "framework/qt/AfxWin.h"
#include "res/Resource.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/AsNobody.h"

namespace {

using bdf_fixture::PatternGlyph;
using dialog_test::WriteBdf;

// Large enough for the inputs, far too small for the 299124-byte font.
constexpr rlim_t SmallFileSizeLimit = 64 * 1024;

// How a case is run, the same way in both front ends.
enum class Circumstance {
  AsIs,
  SmallFileSizeLimit,  // writes beyond it fail with EFBIG
  AsNobody,            // root passes every permission check; nobody does not
};

// Lowers the file size limit of the calling process, or raises it again.
void LimitFileSize(bool limited) {
  signal(SIGXFSZ, limited ? SIG_IGN : SIG_DFL);  // a failed write, not a killed process
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = limited ? SmallFileSizeLimit : limit.rlim_max;
  setrlimit(RLIMIT_FSIZE, &limit);
}

struct ShownBox {
  std::string text;
  std::string detail;
  bool operator==(const ShownBox&) const = default;
};

void PrintTo(const ShownBox& box, std::ostream* out) {
  *out << "{\"" << box.text << "\", \"" << box.detail << "\"}";
}

struct FailureCase {
  const char* name;
  // The five names, as typed into the fields and given to the options.
  std::string roman, katakana, plane1, plane2, ttf;
  Circumstance circumstance;
  int exitStatus;  // of pellorin-cli convert
  std::string cliLine;
  ShownBox box;
};

const std::string LongName = std::string(10000, 'n') + ".bdf";
// Shortened in the middle: its first 40 and last 79 characters.
const std::string LongNameShown = std::string(40, 'n') + "…" + std::string(75, 'n') + ".bdf";

const std::vector<FailureCase>& Cases() {
  static const std::vector<FailureCase> cases = {
      {"open: a missing input",
       "6x12rk.bdf",
       "6x12rk.bdf",
       "absent.bdf",
       "k12-2.bdf",
       "zelmio12.ttf",
       Circumstance::AsIs,
       1,
       "pellorin-cli: absent.bdf: BDFファイルのオープンに失敗しました。 (No such file or directory)\n",
       {"BDFファイルのオープンに失敗しました。", "absent.bdf: No such file or directory"}},
      {"open: a folder as input",
       "6x12rk.bdf",
       "fonts",
       "k12-1.bdf",
       "k12-2.bdf",
       "zelmio12.ttf",
       Circumstance::AsIs,
       1,
       "pellorin-cli: fonts: BDFファイルのオープンに失敗しました。 (Is a directory)\n",
       {"BDFファイルのオープンに失敗しました。", "fonts: Is a directory"}},
      {"open: an input nobody may read",
       "6x12rk.bdf",
       "6x12rk.bdf",
       "k12-1.bdf",
       "secret.bdf",
       "out/zelmio12.ttf",
       Circumstance::AsNobody,
       1,
       "pellorin-cli: secret.bdf: BDFファイルのオープンに失敗しました。 (Permission denied)\n",
       {"BDFファイルのオープンに失敗しました。", "secret.bdf: Permission denied"}},
      {"open: a name of 10000 characters, shown shortened",
       LongName,
       "6x12rk.bdf",
       "k12-1.bdf",
       "k12-2.bdf",
       "zelmio12.ttf",
       Circumstance::AsIs,
       1,
       "pellorin-cli: " + LongNameShown + ": BDFファイルのオープンに失敗しました。 (File name too long)\n",
       {"BDFファイルのオープンに失敗しました。", LongNameShown + ": File name too long"}},
      // Reading a process's own memory from address 0 fails after the open.
      {"read: an input that fails while it is read",
       "6x12rk.bdf",
       "6x12rk.bdf",
       "/proc/self/mem",
       "k12-2.bdf",
       "zelmio12.ttf",
       Circumstance::AsIs,
       1,
       "pellorin-cli: /proc/self/mem: ファイルの読み込み中にエラーが発生しました。 (Input/output error)\n",
       {"ファイルの読み込み中にエラーが発生しました。", "/proc/self/mem: Input/output error"}},
      {"create: the font's folder is missing",
       "6x12rk.bdf",
       "6x12rk.bdf",
       "k12-1.bdf",
       "k12-2.bdf",
       "no-such-folder/zelmio12.ttf",
       Circumstance::AsIs,
       2,
       "pellorin-cli: no-such-folder/zelmio12.ttf: TTFファイルの作成に失敗しました。 (No such file or "
       "directory)\n",
       {"TTFファイルの作成に失敗しました。", "no-such-folder/zelmio12.ttf: No such file or directory"}},
      {"create: the font's folder may not be written",
       "6x12rk.bdf",
       "6x12rk.bdf",
       "k12-1.bdf",
       "k12-2.bdf",
       "locked/zelmio12.ttf",
       Circumstance::AsNobody,
       2,
       "pellorin-cli: locked/zelmio12.ttf: TTFファイルの作成に失敗しました。 (Permission denied)\n",
       {"TTFファイルの作成に失敗しました。", "locked/zelmio12.ttf: Permission denied"}},
      {"write: the font grows beyond the file size limit",
       "6x12rk.bdf",
       "6x12rk.bdf",
       "k12-1.bdf",
       "k12-2.bdf",
       "zelmio12.ttf",
       Circumstance::SmallFileSizeLimit,
       2,
       "pellorin-cli: zelmio12.ttf: TTFファイルの書き込みに失敗しました。 (File too large)\n",
       {"TTFファイルの書き込みに失敗しました。", "zelmio12.ttf: File too large"}},
  };
  return cases;
}

class MessageFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousDir = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    // Nobody must reach the inputs, but may neither read secret.bdf nor
    // write into locked/; out/ is open to everyone.
    chmod(m_dir.Path().c_str(), 0755);
    WriteBdf("6x12rk.bdf", InputRole::Roman, {PatternGlyph(0x41, 6), PatternGlyph(0xB1, 6)});
    WriteBdf("k12-1.bdf", InputRole::Plane1, {PatternGlyph(0x2121, 12)});
    WriteBdf("k12-2.bdf", InputRole::Plane2, {PatternGlyph(0x2121, 12)});
    WriteBdf("secret.bdf", InputRole::Plane2, {PatternGlyph(0x2121, 12)});
    chmod("secret.bdf", 0000);
    std::filesystem::create_directory("fonts");
    std::filesystem::create_directory("locked");
    chmod("locked", 0555);
    std::filesystem::create_directory("out");
    chmod("out", 0777);
    m_previousPresenter = AfxSetMessageBoxPresenter({});
    AfxInstallQtMessageBox();
  }
  void TearDown() override {
    AfxSetMessageBoxPresenter(m_previousPresenter);
    std::filesystem::current_path(m_previousDir);
  }

  // Runs the case through the dialog and answers every box it shows.
  std::vector<ShownBox> ConvertInTheDialog(const FailureCase& c) {
    CConverterDlg dlg;
    EXPECT_TRUE(dlg.Create());
    const std::pair<int, const std::string*> fields[] = {
        {IDC_ROMAN_BDF, &c.roman},   {IDC_KATAKANA_BDF, &c.katakana}, {IDC_PLANE1_BDF, &c.plane1},
        {IDC_PLANE2_BDF, &c.plane2}, {IDC_TTF_FILE, &c.ttf},
    };
    // The output field is read-only: its text is set as its chooser sets it.
    for (const auto& [id, text] : fields)
      qobject_cast<QLineEdit*>(dlg.GetDlgItem(id))->setText(QString::fromStdString(*text));

    std::vector<ShownBox> shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      shown.push_back({box->text().toStdString(), box->informativeText().toStdString()});
      box->buttons().front()->click();
    });
    answer.start(5);
    const bool limited = c.circumstance == Circumstance::SmallFileSizeLimit;
    std::optional<child_test::ActingAsNobody> nobody;
    if (c.circumstance == Circumstance::AsNobody) {
      nobody.emplace();
      EXPECT_TRUE(nobody->Acting()) << "cannot become nobody";
    }
    if (limited) LimitFileSize(true);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_CONVERT)), Qt::LeftButton);
    if (limited) LimitFileSize(false);
    return shown;
  }

  ScratchDir m_dir;
  std::filesystem::path m_previousDir;
  MessageBoxPresenter m_previousPresenter;
};

TEST_F(MessageFormsTest, EachFailureNamesTheFileAndTheReasonInBothFrontEnds) {
  for (const FailureCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("zelmio12.ttf");

    cli_test::ProgramSetting setting{.folder = m_dir.Path().string(),
                                     .asNobody = c.circumstance == Circumstance::AsNobody};
    if (c.circumstance == Circumstance::SmallFileSizeLimit) {
      setting.inChild = [] {
        LimitFileSize(true);
        return true;
      };
    }
    cli_test::CliResult cli = cli_test::RunCli({"convert", "-q", "--roman", c.roman, "--katakana", c.katakana,
                                                "--plane1", c.plane1, "--plane2", c.plane2, "-o", c.ttf},
                                               setting);
    EXPECT_EQ(cli.exitStatus, c.exitStatus) << cli.err;
    EXPECT_EQ(cli.err, c.cliLine);

    EXPECT_EQ(ConvertInTheDialog(c), std::vector<ShownBox>{c.box});
  }
}

}  // namespace
