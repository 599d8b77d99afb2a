// The font test dialog where "Zelmio-12" is not installed: a substitute draws
// the same texts in Unicode, and the dialog still opens and closes as usual.
#include <QDialog>
#include <QPainter>
#include <QTimer>
#include <QtTest/QTest>

#include "DialogTestSupport.h"
#include "app/FontTestDlg.h"
#include "app/SampleText.h"
#include "app/SjisTextControls.h"
#include "app/Iconv.h"
#include "app/SjisTextRenderer.h"
#include "res/Resource.h"

namespace {

TEST(FontTestSubstitute, DrawsTheSampleInUnicodeWithTheDefaultFont) {
  CFontTestDlg dlg;
  ASSERT_TRUE(dlg.Create());
  ASSERT_FALSE(dlg.DrawsWithTemplateFace()) << "this program's fontconfig has no Zelmio-12";

  auto* frame = dynamic_cast<CSjisStatic*>(dlg.GetDlgItem(IDC_MESSAGE));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWindowText(), SampleText) << "the control keeps the bytes unchanged";
  std::string unicode;
  ASSERT_TRUE(SjisX0213ToUtf8(SampleText, &unicode));
  EXPECT_EQ(frame->SubstituteText(), QString::fromStdString(unicode));
  EXPECT_EQ(frame->SubstituteText().count('\n'), 10);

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
