// The font test dialog with a converted "Zelmio-12" installed in this
// program's private fontconfig configuration: the frame must show, cell by
// cell, the glyphs that the font holds for the sample's codes.
#include <QDialog>
#include <QImage>
#include <QPushButton>

#include "DialogTestSupport.h"
#include "app/charset/Iconv.h"
#include "app/dialogs/FontFaceLookup.h"
#include "app/dialogs/FontTestDlg.h"
#include "app/dialogs/SjisTextControls.h"
#include "app/render/SampleText.h"
#include "app/render/SjisTextRenderer.h"
#include "res/DialogTemplates.h"
#include "res/Resource.h"

namespace {

std::string& InstalledFontPath() {
  static std::string path;
  return path;
}

}  // namespace

namespace dialog_test {

std::vector<std::string> PrepareFontFolders(const ScratchDir& dir) {
  // Converted from pattern files, so every code of the sample has a picture
  // of its own.
  std::filesystem::create_directory(dir.Path() / "fonts");
  InstalledFontPath() = dir / "fonts/zelmio12.ttf";
  if (!WritePatternFont(dir, InstalledFontPath())) ADD_FAILURE() << "the pattern font was not written";
  return {dir / "fonts", "/usr/share/fonts"};
}

}  // namespace dialog_test

namespace {

using dialog_test::DrawnGlyph;
using dialog_test::FreeTypeFont;

bool IsInk(const QImage& image, int x, int y) {
  return (image.pixel(x, y) & 0xFFFFFF) == 0;
}

// The part of a control that its text is drawn in, as an image.
QImage TextArea(QWidget* control) {
  QImage whole = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
  return whole.copy(control->contentsRect());
}

bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

TEST(FontTestFace, IsFoundThroughFontconfig) {
  EXPECT_EQ(FindInstalledFaceFile("Zelmio-12"), InstalledFontPath());
  EXPECT_EQ(FindInstalledFaceFile("Zelmio"), "") << "only the exact name will do";
  CFontTestDlg dlg;
  EXPECT_TRUE(dlg.DrawsWithTemplateFace());
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.FaceNotInstalledLine(), nullptr) << "nothing says the face is missing";
  EXPECT_EQ(dlg.GetSafeHwnd()->findChild<QWidget*>("faceNotInstalled"), nullptr);
}

TEST(FontTestFace, FrameShowsTheFontsGlyphsCellByCell) {
  FreeTypeFont font(InstalledFontPath());
  ASSERT_TRUE(font.Ready());
  CFontTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  QWidget* frame = dlg.GetDlgItem(IDC_MESSAGE);
  ASSERT_NE(frame, nullptr);
  const QImage shown = TextArea(frame);

  // The sample laid out as the platform lays out a static text: LF breaks
  // the line, and a character that would cross the right edge starts a new
  // one. Each cell is the character's advance by the line height.
  const std::string_view sample = SampleText;
  const int lineHeight = font.LineHeight();
  int penX = 0, line = 0, cells = 0, inkExpected = 0, badCells = 0;
  bool lineHasContent = false;
  for (std::size_t at = 0; at < sample.size();) {
    auto byte = static_cast<unsigned char>(sample[at]);
    if (byte == '\n') {
      penX = 0, ++line, lineHasContent = false, ++at;
      continue;
    }
    bool doubleByte = IsLeadByte(byte);
    std::uint16_t code = doubleByte ? byte << 8 | static_cast<unsigned char>(sample[at + 1]) : byte;
    at += doubleByte ? 2 : 1;
    std::optional<DrawnGlyph> glyph = font.Glyph(code);
    ASSERT_TRUE(glyph) << "the pattern font has a glyph for 0x" << std::hex << code;
    if (lineHasContent && penX + glyph->advance > shown.width()) penX = 0, ++line;
    lineHasContent = true;

    const int top = line * lineHeight;
    ASSERT_LE(top + lineHeight, shown.height()) << "the sample fits in the frame";
    int wrongPixels = 0;
    for (int y = 0; y < lineHeight; ++y) {
      for (int x = 0; x < glyph->advance; ++x) {
        bool expected = glyph->InkAt(x - glyph->left, y - (font.Ascender() - glyph->top));
        inkExpected += expected;
        wrongPixels += expected != IsInk(shown, penX + x, top + y);
      }
    }
    if (wrongPixels && ++badCells <= 5) {
      ADD_FAILURE() << "cell of 0x" << std::hex << code << std::dec << " on line " << line << " at x " << penX
                    << ": " << wrongPixels << " pixels differ";
    }
    penX += glyph->advance;
    ++cells;
  }
  EXPECT_EQ(badCells, 0) << "of " << cells << " cells";

  int inkShown = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) inkShown += IsInk(shown, x, y);
  }
  EXPECT_EQ(inkShown, inkExpected) << "nothing is drawn outside the cells";
  EXPECT_GT(line, 10) << "lines wider than the frame wrap";
}

// The dialog's own texts are Unicode in the template; they are drawn in the
// face too, through their Shift_JIS X0213 form.
TEST(FontTestFace, DialogTextsAreDrawnInTheFace) {
  CSjisTextRenderer face;
  ASSERT_TRUE(face.Open(InstalledFontPath(), 12, nullptr));
  CFontTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  const DialogTemplate* dialog = ResFindDialog(IDD_FONT_TEST);
  ASSERT_NE(dialog, nullptr);

  // The first static text, wrapped at its width.
  QWidget* caption = dlg.GetSafeHwnd()->findChild<QWidget*>(QString::number(IDC_STATIC));
  ASSERT_NE(caption, nullptr);
  std::string captionSjis;
  ASSERT_TRUE(Utf8ToSjisX0213(dialog->controls[0].text, &captionSjis));
  QImage shown = TextArea(caption);
  InkRaster expected = face.Render(captionSjis, shown.width());
  ASSERT_LE(expected.width, shown.width());
  ASSERT_LE(expected.height, shown.height());
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      bool ink = x < expected.width && y < expected.height && expected.At(x, y);
      wrong += ink != IsInk(shown, x, y);
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(expected.height, face.LineHeight()) << "the text wraps";

  // The OK label: the button's only pure black pixels are the label's ink.
  auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());
  QImage button = ok->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QRect buttonInk;
  for (int y = 0; y < button.height(); ++y) {
    for (int x = 0; x < button.width(); ++x) {
      if (IsInk(button, x, y)) buttonInk |= QRect(x, y, 1, 1);
    }
  }
  InkRaster label = face.Render("OK");
  QRect labelInk;
  for (int y = 0; y < label.height; ++y) {
    for (int x = 0; x < label.width; ++x) {
      if (label.At(x, y)) labelInk |= QRect(x, y, 1, 1);
    }
  }
  ASSERT_FALSE(labelInk.isEmpty());
  ASSERT_EQ(buttonInk.size(), labelInk.size());
  for (int y = 0; y < labelInk.height(); ++y) {
    for (int x = 0; x < labelInk.width(); ++x) {
      ASSERT_EQ(IsInk(button, buttonInk.left() + x, buttonInk.top() + y),
                label.At(labelInk.left() + x, labelInk.top() + y) == 1)
          << "label pixel " << x << ", " << y;
    }
  }
  EXPECT_NEAR(buttonInk.center().x(), button.width() / 2, 6) << "the label is centred";
}

TEST(FontTestFace, EachOpeningShowsTheSameSample) {
  QImage first, second;
  for (QImage* shown : {&first, &second}) {
    CFontTestDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(AfxGetWindowText(dlg.GetDlgItem(IDC_MESSAGE)), SampleText);
    *shown = TextArea(dlg.GetDlgItem(IDC_MESSAGE));
  }
  EXPECT_EQ(first, second);
}

}  // namespace
