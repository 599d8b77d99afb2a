// The framework's window services that the dialogs rely on without showing
// it: the Qt message box, and dialog units turned into pixels.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRect>
#include <QTimer>

#include "DialogTestSupport.h"
#include "framework/qt/AfxWin.h"
#include "res/Resource.h"

// Lets a failure show the rectangle.
void PrintTo(const QRect& rect, std::ostream* out) {
  *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

TEST(QtMessageBox, IsModalWithOneOkButtonTitledWithTheApplicationName) {
  MessageBoxPresenter previous = AfxSetMessageBoxPresenter({});
  AfxInstallQtMessageBox();
  AfxSetAppName("pellorin");

  QString title, text;
  int buttons = -1;
  bool modal = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box";
      return;
    }
    title = box->windowTitle();
    text = box->text();
    buttons = static_cast<int>(box->buttons().size());
    modal = box->windowModality() == Qt::ApplicationModal;
    box->buttons().front()->click();
  });
  EXPECT_EQ(AfxMessageBox(IDS_BDF_OPEN_FAILED), IDOK);  // returns once the box is closed

  AfxSetMessageBoxPresenter(previous);
  EXPECT_EQ(title, "pellorin");
  EXPECT_EQ(text.toStdString(), AfxLoadString(IDS_BDF_OPEN_FAILED));
  EXPECT_EQ(buttons, 1);
  EXPECT_TRUE(modal);
}

// As Windows' MapDialogRect: a quarter of the base width and an eighth of
// the base height per unit, each edge rounded on its own.
TEST(DialogUnits, MapToPixelsEdgeByEdge) {
  const struct {
    int x, y, cx, cy;
    QSize base;
    QRect pixels;
  } cases[] = {
      {0, 0, 302, 185, {6, 12}, {0, 0, 453, 278}},      // 277.5 rounds up
      {10, 45, 280, 105, {6, 12}, {15, 68, 420, 157}},  // edges 67.5 and 225 rounded each
      {125, 160, 50, 15, {6, 12}, {188, 240, 75, 23}},  // 187.5 and 262.5 both round up
      {1, 1, 1, 1, {7, 13}, {2, 2, 2, 1}},              // 1.75 -> 2, 3.5 -> 4; 1.625 -> 2, 3.25 -> 3
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.x << "," << test.y << " " << test.cx << "x" << test.cy);
    EXPECT_EQ(AfxMapDialogRect(test.x, test.y, test.cx, test.cy, test.base), test.pixels);
  }
}

TEST(DialogUnits, PointsArePixelsAt96Dpi) {
  EXPECT_EQ(AfxPointsToPixels(9), 12);
  EXPECT_EQ(AfxPointsToPixels(10), 13);  // 13.33
  EXPECT_EQ(AfxPointsToPixels(8), 11);   // 10.67
}

}  // namespace
