// The font test dialog where "Zelmio-12" is not installed: a substitute draws
// the bytes as the system's own code page reads them, so that the frame does
// not look right without the font, a line above the frame says why, and the
// dialog still opens and closes as usual.
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QtTest/QTest>

#include "DialogTestSupport.h"
#include "app/charset/Iconv.h"
#include "app/dialogs/FontTestDlg.h"
#include "app/dialogs/SjisTextControls.h"
#include "app/render/SampleText.h"
#include "app/render/SjisTextRenderer.h"
#include "res/DialogTemplates.h"
#include "res/Resource.h"

namespace {

// What the system's code page makes of the sample's first lines: the NEC
// circled digits are there, the JIS X0213 additions are its default
// character, one for each double-byte code.
TEST(FontTestSubstitute, ReadsTheBytesInTheSystemsCodePage) {
  const struct {
    const char* name;
    std::string sjis;
    std::string shown;
  } cases[] = {
      {"circled 1, black circled 1 (0x869F), small roman 1 (0x86B3)", "\x87\x40\x86\x9F\x86\xB3", "①・・"},
      {"card suits (0x83B7, 0x83B8)", "\x83\xB7\x83\xB8", "・・"},
      {"ASCII and hiragana stay", "Y = \x82\xA0", "Y = あ"},
      {"a kanji JIS X0213 adds (0x87AB) amid JIS X0208 ones", "\x89\xE4\x88\xA4\x87\xAB", "我愛・"},
      {"a lead byte at the very end", "A\x81", "A・"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cp932ToUtf8Replacing(c.sjis), c.shown);
  }
}

TEST(FontTestSubstitute, DrawsTheSampleAsTheSystemReadsIt) {
  CFontTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  ASSERT_FALSE(dlg.DrawsWithTemplateFace()) << "this program's fontconfig has no Zelmio-12";

  auto* frame = dynamic_cast<CSjisStatic*>(dlg.GetDlgItem(IDC_MESSAGE));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWindowText(), SampleText) << "the control keeps the bytes unchanged";
  const std::string unicode = Cp932ToUtf8Replacing(SampleText);
  EXPECT_EQ(frame->SubstituteText(), QString::fromStdString(unicode));
  EXPECT_EQ(frame->SubstituteText().count('\n'), 10);
  // ❶ (0x869F), a JIS X0213 addition outside the code page, is not drawn
  // as itself; ① (0x8740), which the code page has, is.
  std::string rightReading;
  ASSERT_TRUE(SjisX0213ToUtf8(SampleText, &rightReading));
  ASSERT_NE(rightReading.find("❶"), std::string::npos);
  EXPECT_FALSE(frame->SubstituteText().contains(QString::fromUtf8("❶")));
  EXPECT_TRUE(frame->SubstituteText().startsWith(QString::fromUtf8("①②③④⑤⑥⑦・・・")));
  EXPECT_NE(frame->SubstituteText(), QString::fromStdString(rightReading));

  // What the frame shows is that text, drawn in the control's font.
  QImage shown = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QImage expected(shown.size(), QImage::Format_RGB32);
  expected.fill(frame->palette().color(QPalette::Window));
  {
    QPainter painter(&expected);
    painter.setFont(frame->font());
    painter.setPen(frame->palette().color(QPalette::WindowText));
    painter.drawText(frame->contentsRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QString::fromStdString(unicode));
  }
  QRect text = frame->contentsRect();
  EXPECT_EQ(shown.copy(text), expected.copy(text));
  int inked = 0;
  const QRgb ink = frame->palette().color(QPalette::WindowText).rgb();
  for (int y = text.top(); y <= text.bottom(); ++y) {
    for (int x = text.left(); x <= text.right(); ++x) inked += shown.pixel(x, y) == ink;
  }
  EXPECT_GT(inked, 500) << "the text is drawn";

  // A few pixels of paper between the frame's border and the text.
  EXPECT_GE(text.left(), 3);
  EXPECT_GE(text.top(), 3);
  EXPECT_LE(text.right(), frame->width() - 4);
}

// One line above the frame says that the face is not installed; the
// template's first line stays as it is, and nothing overlaps.
TEST(FontTestSubstitute, SaysAboveTheFrameThatTheFaceIsNotInstalled) {
  CFontTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  QWidget* line = dlg.FaceNotInstalledLine();
  ASSERT_NE(line, nullptr);
  auto* label = qobject_cast<QLabel*>(line);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text().toStdString(), "フォント「Zelmio-12」はインストールされていません。");
  EXPECT_EQ(label->text().toStdString(), AfxFormatString(IDS_FACE_NOT_INSTALLED, "Zelmio-12"));

  auto* caption = dlg.GetSafeHwnd()->findChild<CSjisStatic*>(QString::number(IDC_STATIC));
  ASSERT_NE(caption, nullptr);
  const DialogTemplate* dialog = ResFindDialog(IDD_FONT_TEST);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(caption->SubstituteText().toStdString(), dialog->controls[0].text)
      << "the first line is unchanged";

  QWidget* frame = dlg.GetDlgItem(IDC_MESSAGE);
  QWidget* ok = dlg.GetDlgItem(IDOK);
  const QRect captionInk =
      caption->fontMetrics()
          .boundingRect(caption->contentsRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                        caption->SubstituteText())
          .translated(caption->pos());
  EXPECT_LE(label->geometry().bottom(), frame->geometry().top()) << "above the frame";
  EXPECT_GT(label->geometry().top(), captionInk.bottom()) << "below the first line's text";
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << "one whole line";
  EXPECT_LE(ok->geometry().bottom(), dlg.GetSafeHwnd()->height()) << "OK stays in the window";
  EXPECT_LT(frame->geometry().bottom(), ok->geometry().top());
}

TEST(FontTestSubstitute, EnterGivesOkAndEscapeCancel) {
  const struct {
    const char* name;
    Qt::Key key;
    int result;
  } cases[] = {
      {"Enter: OK is the default button", Qt::Key_Return, IDOK},
      {"Escape", Qt::Key_Escape, IDCANCEL},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    CFontTestDlg dlg;
    QTimer::singleShot(0, [&] {
      // The focus is on OK; a key sent to the frame reaches the dialog too.
      EXPECT_EQ(dlg.GetSafeHwnd()->focusWidget(), dlg.GetDlgItem(IDOK));
      QTest::keyClick(dlg.GetDlgItem(IDC_MESSAGE), test.key);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      ADD_FAILURE() << "the dialog did not end";
      dlg.EndDialog(-1);
    });
    guard.start(10000);
    EXPECT_EQ(dlg.DoModal(), test.result);
  }
}

}  // namespace
