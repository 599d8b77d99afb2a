// The main dialog as a user meets it: start-up, the Convert button on small
// BDF files, the keys and buttons that end the dialog, and the font test.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <cerrno>
#include <filesystem>

#include "DialogTestSupport.h"
#include "app/dialogs/ConverterDlg.h"
#include "app/render/SampleText.h"
#include "app/render/SjisTextRenderer.h"
#include "framework/File.h"
#include "res/Resource.h"

namespace dialog_test {

std::vector<std::string> PrepareFontFolders(const ScratchDir&) {
  // The system's fonts only: no "Zelmio-12" among them.
  return {"/usr/share/fonts"};
}

}  // namespace dialog_test

namespace {

using bdf_fixture::PatternGlyph;
using dialog_test::FreeTypeFont;
using dialog_test::WriteBdf;

QLineEdit* Field(const CDialog& dlg, int id) {
  return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
}
QAbstractButton* Button(const CDialog& dlg, int id) {
  return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
}
std::string StatusLine(const CDialog& dlg) {
  return AfxGetWindowText(dlg.GetDlgItem(IDC_MESSAGE));
}

// Replaces a field's text as a user does: select all, then type.
void Type(QLineEdit* field, const std::string& text) {
  field->setFocus();
  field->selectAll();
  if (text.empty()) {
    QTest::keyClick(field, Qt::Key_Delete);
  } else {
    QTest::keyClicks(field, QString::fromStdString(text));
  }
}

// Runs the dialog modally while `script` acts on it from inside its loop.
// A dialog that does not end within seconds fails the test and is ended.
int RunModal(CDialog& dlg, const std::function<void()>& script) {
  QTimer::singleShot(0, script);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&dlg] {
    ADD_FAILURE() << "the dialog did not end";
    dlg.EndDialog(-1);
  });
  guard.start(10000);
  return dlg.DoModal();
}

// Runs the event loop until `done` holds, for five seconds at most.
bool WaitFor(const std::function<bool()>& done) {
  for (int waited = 0; !done() && waited < 5000; waited += 10) QTest::qWait(10);
  return done();
}

// Whether the font's glyph for `sjis` shows exactly the dots of `glyph`.
::testing::AssertionResult FontShowsGlyph(const std::string& fontPath, std::uint16_t sjis,
                                          const bdf_fixture::Glyph& glyph) {
  FreeTypeFont font(fontPath);
  if (!font.Ready()) return ::testing::AssertionFailure() << fontPath << " has no 12-ppem Shift_JIS strike";
  auto drawn = font.Glyph(sjis);
  if (!drawn) return ::testing::AssertionFailure() << "no glyph for 0x" << std::hex << sjis;
  const int cellTop = font.Ascender();
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < static_cast<int>(glyph.width); ++x) {
      bool expected = glyph.Ink(x, y);
      bool actual = drawn->InkAt(x - drawn->left, y - (cellTop - drawn->top));
      if (expected != actual) {
        return ::testing::AssertionFailure()
               << "glyph 0x" << std::hex << sjis << std::dec << " differs at x " << x << ", y " << y;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class MainDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousDir = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());  // the default names are relative
    CFileFaults::Reset();
  }
  void TearDown() override {
    CFileFaults::Reset();
    std::filesystem::current_path(m_previousDir);
  }

  // The four inputs under their default names, in the current folder: one
  // file for Roman and Katakana, and a few plane-1 and plane-2 glyphs.
  void WriteDefaultInputs() {
    WriteBdf("6x12rk.bdf", InputRole::Roman, {m_letterA, PatternGlyph(0x7F, 6), m_katakanaA});
    WriteBdf("k12-1.bdf", InputRole::Plane1, {m_ideographicSpace, PatternGlyph(0x2422, 12)});
    WriteBdf("k12-2.bdf", InputRole::Plane2, {PatternGlyph(0x2121, 12)});
  }

  ScratchDir m_dir;
  std::filesystem::path m_previousDir;
  MessageBoxRecorder m_messages;
  const bdf_fixture::Glyph m_letterA = PatternGlyph(0x41, 6);
  const bdf_fixture::Glyph m_katakanaA = PatternGlyph(0xB1, 6);
  const bdf_fixture::Glyph m_ideographicSpace = PatternGlyph(0x2121, 12);  // Shift_JIS 0x8140
};

TEST_F(MainDialogTest, StartsWithTheDefaultNamesStringEightAndTheFocusOnConvert) {
  CConverterDlg dlg;
  ASSERT_TRUE(dlg.Create());

  const struct {
    int id;
    const char* name;
  } defaults[] = {
      {IDC_ROMAN_BDF, "6x12rk.bdf"}, {IDC_KATAKANA_BDF, "6x12rk.bdf"}, {IDC_PLANE1_BDF, "k12-1.bdf"},
      {IDC_PLANE2_BDF, "k12-2.bdf"}, {IDC_TTF_FILE, "zelmio12.ttf"},
  };
  for (const auto& field : defaults) {
    ASSERT_NE(Field(dlg, field.id), nullptr) << field.id;
    EXPECT_EQ(Field(dlg, field.id)->text().toStdString(), field.name) << "control " << field.id;
  }
  EXPECT_EQ(StatusLine(dlg), AfxLoadString(IDS_PRESS_CONVERT));
  EXPECT_EQ(dlg.m_strMessage, AfxLoadString(IDS_PRESS_CONVERT));
  EXPECT_EQ(dlg.GetSafeHwnd()->focusWidget(), dlg.GetDlgItem(IDC_CONVERT));

  QList<QSize> iconSizes = dlg.GetSafeHwnd()->windowIcon().availableSizes();
  EXPECT_TRUE(iconSizes.contains(QSize(32, 32)) && iconSizes.contains(QSize(16, 16)))
      << "the big and the small icon are set";
}

TEST_F(MainDialogTest, ConvertWritesTheFontAndEndsWithStringNine) {
  WriteDefaultInputs();
  CConverterDlg dlg;
  dlg.Create();

  QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);

  EXPECT_TRUE(m_messages.Texts().empty());
  EXPECT_EQ(StatusLine(dlg), AfxFormatString(IDS_CONVERSION_DONE, "zelmio12.ttf"));
  ASSERT_TRUE(std::filesystem::exists("zelmio12.ttf"));
  EXPECT_EQ(std::filesystem::file_size("zelmio12.ttf"), FontFileLength);
  EXPECT_TRUE(FontShowsGlyph("zelmio12.ttf", 0x41, m_letterA));
  EXPECT_TRUE(FontShowsGlyph("zelmio12.ttf", 0xB1, m_katakanaA));
  EXPECT_TRUE(FontShowsGlyph("zelmio12.ttf", 0x8140, m_ideographicSpace));
}

// A failure shows its message where it happens; the run goes on.
TEST_F(MainDialogTest, ConvertReportsEachFailureAndGoesOn) {
  const struct {
    const char* name;
    int field;
    std::string fileName;  // typed into the field, relative to the test folder
    unsigned message;
    std::string finalStatus;
    bool fontWritten;
  } cases[] = {
      {"Roman file missing", IDC_ROMAN_BDF, "no-such.bdf", IDS_BDF_OPEN_FAILED,
       AfxFormatString(IDS_CONVERSION_DONE, "zelmio12.ttf"), true},
      {"plane-2 name empty", IDC_PLANE2_BDF, "", IDS_BDF_OPEN_FAILED,
       AfxFormatString(IDS_CONVERSION_DONE, "zelmio12.ttf"), true},
      // The output field takes no typing; its text is set as a program would.
      {"output folder missing", IDC_TTF_FILE, "no-such-folder/zelmio12.ttf", IDS_TTF_CREATE_FAILED,
       AfxLoadString(IDS_TTF_CREATE_FAILED), false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    WriteDefaultInputs();
    std::filesystem::remove("zelmio12.ttf");
    m_messages.Clear();
    CConverterDlg dlg;
    dlg.Create();
    if (Field(dlg, test.field)->isReadOnly()) {
      Field(dlg, test.field)->setText(QString::fromStdString(test.fileName));
    } else {
      Type(Field(dlg, test.field), test.fileName);
    }

    QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);

    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{AfxLoadString(test.message)});
    EXPECT_EQ(StatusLine(dlg), test.finalStatus);
    EXPECT_EQ(std::filesystem::exists("zelmio12.ttf"), test.fontWritten);
    if (test.fontWritten) {
      // The files that could be read still gave their glyphs.
      EXPECT_TRUE(FontShowsGlyph("zelmio12.ttf", 0x8140, m_ideographicSpace));
    }
  }
}

// A read error inside a BDF file ends the command: the framework shows the
// file error's reason, the status keeps its last text, no font is written.
TEST_F(MainDialogTest, FileErrorInsideConvertEndsTheCommandWithItsReason) {
  WriteDefaultInputs();
  CConverterDlg dlg;
  dlg.Create();
  CFileFaults::FailNth(FileOp::Read, 1, EIO);

  QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);

  EXPECT_EQ(m_messages.Messages(),
            std::vector<AfxMessage>{
                AfxMessage(AfxLoadString(AFX_IDP_FAILED_IO_ERROR_READ), "6x12rk.bdf", AfxOsErrorText(EIO))});
  EXPECT_EQ(StatusLine(dlg), AfxFormatString(IDS_READING_FILE, "6x12rk.bdf"));
  EXPECT_FALSE(std::filesystem::exists("zelmio12.ttf"));
  EXPECT_TRUE(dlg.GetSafeHwnd()->isVisible()) << "the dialog goes on";
}

TEST_F(MainDialogTest, EachConversionReadsTheFieldsAfresh) {
  WriteDefaultInputs();
  const bdf_fixture::Glyph first = PatternGlyph(0x3001, 12);
  const bdf_fixture::Glyph second = PatternGlyph(0x3002, 12);
  bdf_fixture::Glyph inFirstFile = first;
  inFirstFile.code = 0x2121;
  bdf_fixture::Glyph inSecondFile = second;
  inSecondFile.code = 0x2121;
  WriteBdf("first.bdf", InputRole::Plane1, {inFirstFile});
  WriteBdf("second.bdf", InputRole::Plane1, {inSecondFile});

  CConverterDlg dlg;
  dlg.Create();
  Type(Field(dlg, IDC_PLANE1_BDF), "first.bdf");
  QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
  EXPECT_TRUE(FontShowsGlyph("zelmio12.ttf", 0x8140, first));
  EXPECT_EQ(Field(dlg, IDC_PLANE1_BDF)->text(), "first.bdf") << "the field keeps what was typed";

  Type(Field(dlg, IDC_PLANE1_BDF), "second.bdf");
  QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);
  EXPECT_TRUE(FontShowsGlyph("zelmio12.ttf", 0x8140, second));
  EXPECT_EQ(dlg.m_strPlane1Bdf, "second.bdf");
}

// The status line is drawn while the handler still runs, without a return
// to the event loop: the first status text of a run reaches the screen.
TEST_F(MainDialogTest, StatusLineIsDrawnDuringTheConversion) {
  WriteDefaultInputs();
  CConverterDlg dlg;
  dlg.Create();
  QApplication::processEvents();  // the first paint of the window is done

  struct PaintRecorder : QObject {
    std::vector<std::string> painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted.push_back(AfxGetWindowText(static_cast<QWidget*>(watched)));
      return false;
    }
  } recorder;
  dlg.GetDlgItem(IDC_MESSAGE)->installEventFilter(&recorder);

  dlg.OnConvert();

  ASSERT_FALSE(recorder.painted.empty());
  EXPECT_EQ(recorder.painted.front(), AfxFormatString(IDS_READING_FILE, "6x12rk.bdf"));
}

TEST_F(MainDialogTest, EnterOnAFocusedPushButtonPressesIt) {
  WriteDefaultInputs();
  CConverterDlg dlg;
  dlg.Create();
  QWidget* convert = dlg.GetDlgItem(IDC_CONVERT);
  convert->setFocus();

  QTest::keyClick(convert, Qt::Key_Return);

  EXPECT_EQ(StatusLine(dlg), AfxFormatString(IDS_CONVERSION_DONE, "zelmio12.ttf"));
  EXPECT_TRUE(std::filesystem::exists("zelmio12.ttf"));
  EXPECT_EQ(dlg.GetModalResult(), 0) << "Convert does not end the dialog";
}

// Each way out, and whether the fields reach the members on the way.
TEST_F(MainDialogTest, KeysAndButtonsEndTheDialog) {
  const struct {
    const char* name;
    int focus;  // the control that has the focus
    std::function<void(CConverterDlg&)> act;
    int result;
    const char* romanMember;  // after the dialog ended
  } cases[] = {
      {"Enter in the Roman field", IDC_ROMAN_BDF,
       [](CConverterDlg& dlg) { QTest::keyClick(dlg.GetDlgItem(IDC_ROMAN_BDF), Qt::Key_Return); }, IDOK,
       "typed.bdf"},
      {"keypad Enter in the plane-2 field", IDC_PLANE2_BDF,
       [](CConverterDlg& dlg) {
         QTest::keyClick(dlg.GetDlgItem(IDC_PLANE2_BDF), Qt::Key_Enter, Qt::KeypadModifier);
       },
       IDOK, "typed.bdf"},
      {"Enter in the output field", IDC_TTF_FILE,
       [](CConverterDlg& dlg) { QTest::keyClick(dlg.GetDlgItem(IDC_TTF_FILE), Qt::Key_Return); }, IDOK,
       "typed.bdf"},
      {"Escape in a field", IDC_KATAKANA_BDF,
       [](CConverterDlg& dlg) { QTest::keyClick(dlg.GetDlgItem(IDC_KATAKANA_BDF), Qt::Key_Escape); },
       IDCANCEL, "6x12rk.bdf"},
      {"Escape on the Convert button", IDC_CONVERT,
       [](CConverterDlg& dlg) { QTest::keyClick(dlg.GetDlgItem(IDC_CONVERT), Qt::Key_Escape); }, IDCANCEL,
       "6x12rk.bdf"},
      {"the close box", IDC_ROMAN_BDF, [](CConverterDlg& dlg) { dlg.GetSafeHwnd()->close(); }, IDCANCEL,
       "6x12rk.bdf"},
      // Exit ends the dialog without the OK handling's copy.
      {"a click on Exit", IDC_ROMAN_BDF,
       [](CConverterDlg& dlg) { QTest::mouseClick(dlg.GetDlgItem(IDC_EXIT), Qt::LeftButton); }, IDOK,
       "6x12rk.bdf"},
      {"the access key Alt+X of Exit", IDC_ROMAN_BDF,
       [](CConverterDlg& dlg) {
         // Access keys work in the active window only.
         dlg.GetSafeHwnd()->activateWindow();
         if (!QTest::qWaitForWindowActive(dlg.GetSafeHwnd())) ADD_FAILURE() << "the window is not active";
         QTest::keyClick(dlg.GetDlgItem(IDC_ROMAN_BDF), Qt::Key_X, Qt::AltModifier);
       },
       IDOK, "6x12rk.bdf"},
      {"Enter on the focused Exit button", IDC_EXIT,
       [](CConverterDlg& dlg) { QTest::keyClick(dlg.GetDlgItem(IDC_EXIT), Qt::Key_Return); }, IDOK,
       "6x12rk.bdf"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    CConverterDlg dlg;
    int result = RunModal(dlg, [&] {
      Type(Field(dlg, IDC_ROMAN_BDF), "typed.bdf");
      dlg.GetDlgItem(test.focus)->setFocus();
      test.act(dlg);
    });
    EXPECT_EQ(result, test.result);
    EXPECT_EQ(dlg.m_strRomanBdf, test.romanMember);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr) << "the window is gone";
  }
  EXPECT_TRUE(m_messages.Texts().empty());
}

// Alt+C and Alt+T press Convert and Font test from anywhere in the active
// dialog (Alt+X, Exit, is among the ways out above).
TEST_F(MainDialogTest, AccessKeysPressTheirButtons) {
  WriteDefaultInputs();
  CConverterDlg dlg;
  dlg.Create();
  dlg.GetSafeHwnd()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.GetSafeHwnd()));
  QWidget* field = dlg.GetDlgItem(IDC_PLANE1_BDF);
  field->setFocus();

  // An access key presses its button visibly: the click comes a moment later.
  QTest::keyClick(field, Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(
      WaitFor([&] { return StatusLine(dlg) == AfxFormatString(IDS_CONVERSION_DONE, "zelmio12.ttf"); }));

  // The font test runs modally once the click comes; it is closed as soon
  // as it shows.
  bool fontTestOpened = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* test = QApplication::activeModalWidget();
    if (!test || test == dlg.GetSafeHwnd()) return;
    fontTestOpened = true;
    test->close();
  });
  watch.start(10);
  QTest::keyClick(field, Qt::Key_T, Qt::AltModifier);
  EXPECT_TRUE(WaitFor([&] { return fontTestOpened; }));
}

TEST_F(MainDialogTest, OutputFieldRejectsTyping) {
  CConverterDlg dlg;
  dlg.Create();
  const struct {
    int id;
    QString afterTyping;
  } cases[] = {
      {IDC_TTF_FILE, "zelmio12.ttf"},
      {IDC_PLANE1_BDF, "k12-1.bdfx"},  // a file-name field beside it does take the keys
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.id);
    QLineEdit* field = Field(dlg, test.id);
    field->setFocus();
    field->end(false);
    QTest::keyClicks(field, "xy");
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), test.afterTyping);
  }
}

// The font test opens modally on top, shows the sample, and closes with
// Enter; a second opening is a new dialog with the same text.
TEST_F(MainDialogTest, FontTestButtonShowsTheSampleEveryTime) {
  CConverterDlg dlg;
  dlg.Create();
  std::vector<std::string> shown;
  for (int opening = 0; opening < 2; ++opening) {
    QTimer::singleShot(0, [&] {
      auto* test = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!test || test == dlg.GetSafeHwnd()) {
        ADD_FAILURE() << "no font test dialog";
        return;
      }
      shown.push_back(AfxGetWindowText(test->findChild<QWidget*>(QString::number(IDC_MESSAGE))));
      QTest::keyClick(test, Qt::Key_Return);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      ADD_FAILURE() << "the font test dialog did not end";
      if (QWidget* stuck = QApplication::activeModalWidget()) stuck->close();
    });
    guard.start(10000);
    QTest::mouseClick(Button(dlg, IDC_FONT_TEST), Qt::LeftButton);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{SampleText, SampleText}));
  EXPECT_EQ(dlg.GetModalResult(), 0) << "the main dialog stays open";
}

// An output field naming one of the inputs: Convert shows one message box
// naming both, the status line says the same, and the input stays as it was.
TEST_F(MainDialogTest, ConvertRefusesAnOutputThatIsAnInput) {
  WriteDefaultInputs();
  const std::string before = ReadFileText("k12-1.bdf");
  CConverterDlg dlg;
  dlg.Create();
  Field(dlg, IDC_TTF_FILE)->setText("./k12-1.bdf");

  QTest::mouseClick(Button(dlg, IDC_CONVERT), Qt::LeftButton);

  const std::string expected = AfxFormatString2(IDS_OUTPUT_IS_INPUT, "./k12-1.bdf", "k12-1.bdf");
  EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{expected});
  EXPECT_EQ(StatusLine(dlg), expected);
  EXPECT_EQ(ReadFileText("k12-1.bdf"), before);
  EXPECT_FALSE(std::filesystem::exists("zelmio12.ttf"));
}

}  // namespace
