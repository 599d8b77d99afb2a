// The framework's window services that the dialogs rely on without showing
// it: the Qt message box, dialog units turned into pixels, and the lookup of
// a dialog's controls by id with the exchange of their texts.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QRect>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "framework/qt/AfxWin.h"
#include "res/DialogTemplates.h"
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

// Every control of the template is found by its id, the first of the
// unnamed ones by theirs; an id the template lacks, below, between or above
// its ids, finds nothing.
TEST(DialogControls, FoundByTheirIdsAndNothingElse) {
  for (unsigned templateId : {IDD_MAIN, IDD_FONT_TEST}) {
    const DialogTemplate* dialog = ResFindDialog(templateId);
    ASSERT_NE(dialog, nullptr);
    CDialog dlg(templateId);
    ASSERT_TRUE(dlg.Create());
    std::vector<int> ids;
    for (std::size_t i = 0; i < dialog->controlCount; ++i) {
      const int id = dialog->controls[i].id;
      ids.push_back(id);
      QWidget* found = dlg.GetDlgItem(id);
      ASSERT_NE(found, nullptr) << "template " << templateId << ", control " << id;
      const std::size_t first = std::find(ids.begin(), ids.end(), id) - ids.begin();
      EXPECT_EQ(AfxGetWindowText(found), std::string(dialog->controls[first].text))
          << "template " << templateId << ", control " << id;
    }
    for (int absent : {-2, 0, IDOK, 999, 1009, 1010, 1099, 5000, 0xE146}) {
      if (std::find(ids.begin(), ids.end(), absent) != ids.end()) continue;
      EXPECT_EQ(dlg.GetDlgItem(absent), nullptr) << "template " << templateId << ", id " << absent;
    }
  }
}

// The texts the framework puts into controls are what the controls show,
// and a text typed into a field is what the next read gives, also after the
// framework has put the same text in before.
TEST(DialogControls, TextsGoInAndComeOut) {
  CDialog dlg(IDD_MAIN);
  ASSERT_TRUE(dlg.Create());
  const char* const texts[] = {"first", "first", "", "second, longer than the first", "third"};
  for (int id : {IDC_MESSAGE, IDC_ROMAN_BDF}) {
    for (const char* text : texts) {
      dlg.SetDlgItemText(id, text);
      EXPECT_EQ(AfxGetWindowText(dlg.GetDlgItem(id)), text) << "control " << id;
      EXPECT_EQ(dlg.GetDlgItemText(id), text) << "control " << id;
    }
  }
  auto* field = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_ROMAN_BDF));
  ASSERT_NE(field, nullptr);
  dlg.SetDlgItemText(IDC_ROMAN_BDF, "typed over");
  field->setText("typed");
  EXPECT_EQ(dlg.GetDlgItemText(IDC_ROMAN_BDF), "typed");
  dlg.SetDlgItemText(IDC_ROMAN_BDF, "typed over");
  EXPECT_EQ(field->text().toStdString(), "typed over");
}

// A dialog whose CString members the exchange tells unchanged by their
// stamps: whatever changed the control or the member since, the exchange
// puts the member's text back into the control, or the control's into the
// member.
class CStampedMembersDlg : public CDialog {
 public:
  CStampedMembersDlg() : CDialog(IDD_MAIN) {}
  CString m_strMessage;
  CString m_strRoman;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_MESSAGE, m_strMessage);
    DDX_Text(pDX, IDC_ROMAN_BDF, m_strRoman);
  }
};

TEST(DialogControls, StampedMembersAndControlsAgreeAfterEveryExchange) {
  CStampedMembersDlg dlg;
  ASSERT_TRUE(dlg.Create());
  auto* field = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_ROMAN_BDF));
  ASSERT_NE(field, nullptr);
  CString kept;
  struct Step {
    const char* what;
    std::function<void()> act;
    bool toMembers;     // the exchange's direction after the step
    const char* shown;  // in both controls and both members afterwards
  };
  const Step steps[] = {
      {"a member set", [&] { dlg.m_strMessage = dlg.m_strRoman = "a.bdf"; }, false, "a.bdf"},
      {"the field typed over", [&] { field->setText("typed.bdf"); }, false, "a.bdf"},
      {"the controls set past the members",
       [&] {
         dlg.SetDlgItemText(IDC_ROMAN_BDF, "set.bdf");
         dlg.SetDlgItemText(IDC_MESSAGE, "set.bdf");
       },
       false, "a.bdf"},
      {"the same text assigned again", [&] { dlg.m_strMessage = dlg.m_strRoman = "a.bdf"; }, false, "a.bdf"},
      {"typed, then read into the members",
       [&] {
         field->setText("b.bdf");
         dlg.SetDlgItemText(IDC_MESSAGE, "b.bdf");
       },
       true, "b.bdf"},
      {"a copy of another member's old text",
       [&] {
         kept = CString("c.bdf");
         dlg.m_strRoman = kept;
         dlg.m_strMessage = kept;
       },
       false, "c.bdf"},
      {"the members moved away",
       [&] {
         CString away = std::move(dlg.m_strRoman);
         CString awayToo = std::move(dlg.m_strMessage);
       },
       false, ""},
      {"the copy given back after the field changed",
       [&] {
         field->setText("d.bdf");
         dlg.m_strRoman = dlg.m_strMessage = kept;
       },
       false, "c.bdf"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    ASSERT_TRUE(dlg.UpdateData(step.toMembers));
    EXPECT_EQ(field->text().toStdString(), step.shown);
    EXPECT_EQ(AfxGetWindowText(dlg.GetDlgItem(IDC_MESSAGE)), step.shown);
    EXPECT_EQ(dlg.m_strRoman.GetString(), step.shown);
    EXPECT_EQ(dlg.m_strMessage.GetString(), step.shown);
    // A second exchange the other way finds nothing to change.
    ASSERT_TRUE(dlg.UpdateData(!step.toMembers));
    EXPECT_EQ(field->text().toStdString(), step.shown);
    EXPECT_EQ(dlg.m_strRoman.GetString(), step.shown);
  }
}

}  // namespace
