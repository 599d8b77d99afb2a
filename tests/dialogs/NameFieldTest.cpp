// The main dialog's name fields as a file manager and a file chooser reach
// them: a file dropped on an input field puts its path there, and a double
// click opens a chooser in the folder of the field's file.
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>
#include <map>

#include "DialogTestSupport.h"
#include "app/dialogs/ConverterDlg.h"
#include "res/Resource.h"

namespace {

using bdf_fixture::PatternGlyph;
using dialog_test::WriteBdf;

QLineEdit* Field(const CDialog& dlg, int id) {
  return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
}

// Drags `data` onto the middle of `field` and drops it there, as Qt delivers
// a drop from another program. True when the field took the drag.
bool DropOn(QLineEdit* field, QMimeData* data) {
  const QPointF middle = QRectF(field->rect()).center();
  QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(middle, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &drop);
  return drop.isAccepted();
}

class NameFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousDir = std::filesystem::current_path();
    std::filesystem::create_directory(m_dir.Path() / "fonts");
    std::filesystem::current_path(m_dir.Path());
  }
  void TearDown() override { std::filesystem::current_path(m_previousDir); }

  ScratchDir m_dir;
  std::filesystem::path m_previousDir;
  MessageBoxRecorder m_messages;
};

TEST_F(NameFieldTest, ADroppedFileFillsTheInputField) {
  const std::string dropped = m_dir / "fonts/plane one.bdf";
  WriteBdf(dropped, InputRole::Plane1, {PatternGlyph(0x2121, 12)});
  struct DropCase {
    const char* name;
    int field;
    std::function<void(QMimeData*)> fill;
    bool taken;
  };
  const DropCase cases[] = {
      {"one local file on plane 1", IDC_PLANE1_BDF,
       [&](QMimeData* data) { data->setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))}); }, true},
      {"one local file on Roman", IDC_ROMAN_BDF,
       [&](QMimeData* data) { data->setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))}); }, true},
      {"two files at once", IDC_PLANE2_BDF,
       [&](QMimeData* data) {
         data->setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped)),
                        QUrl::fromLocalFile(QString::fromStdString(dropped))});
       },
       false},
      {"a web address", IDC_PLANE2_BDF,
       [](QMimeData* data) { data->setUrls({QUrl("https://example.org/k12-1.bdf")}); }, false},
      {"on the read-only output field", IDC_TTF_FILE,
       [&](QMimeData* data) { data->setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))}); },
       false},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    CConverterDlg dlg;
    ASSERT_TRUE(dlg.Create());
    QLineEdit* field = Field(dlg, c.field);
    ASSERT_NE(field, nullptr);
    const int fields[] = {IDC_ROMAN_BDF, IDC_KATAKANA_BDF, IDC_PLANE1_BDF, IDC_PLANE2_BDF, IDC_TTF_FILE};
    std::map<int, QString> before;
    for (int id : fields) before[id] = Field(dlg, id)->text();
    QMimeData data;
    c.fill(&data);
    EXPECT_EQ(DropOn(field, &data), c.taken);
    EXPECT_EQ(field->text().toStdString(), c.taken ? dropped : before[c.field].toStdString());
    for (int id : fields) {
      if (id != c.field) {
        EXPECT_EQ(Field(dlg, id)->text(), before[id]) << "field " << id << " keeps its text";
      }
    }
  }
}

// The conversion reads what was dropped: the glyph of the dropped file is in
// the font.
TEST_F(NameFieldTest, ConvertReadsTheDroppedFile) {
  const std::string dropped = m_dir / "fonts/dropped.bdf";
  WriteBdf(dropped, InputRole::Plane1, {PatternGlyph(0x2121, 12)});
  CConverterDlg dlg;
  ASSERT_TRUE(dlg.Create());
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
  ASSERT_TRUE(DropOn(Field(dlg, IDC_PLANE1_BDF), &data));
  dlg.OnConvert();
  EXPECT_EQ(dlg.m_strPlane1Bdf, dropped);
  dialog_test::FreeTypeFont font(m_dir / "zelmio12.ttf");
  ASSERT_TRUE(font.Ready());
  EXPECT_TRUE(font.Glyph(0x8140).has_value());
  // The other three defaults do not exist here: three open failures, none
  // for the dropped file.
  for (const AfxMessage& message : m_messages.Messages()) EXPECT_NE(message.fileName, dropped);
  EXPECT_EQ(m_messages.Messages().size(), 3u);
}

// A double click opens the chooser in the folder of the field's file; what
// is chosen replaces the text, and a cancelled chooser changes nothing.
TEST_F(NameFieldTest, DoubleClickOpensAChooserInTheFieldsFolder) {
  const std::string chosen = m_dir / "fonts/chosen.bdf";
  WriteBdf(chosen, InputRole::Plane1, {PatternGlyph(0x2121, 12)});
  struct ChooserCase {
    const char* name;
    int field;
    std::string text;    // typed into the field first
    std::string folder;  // where the chooser must start
    bool accept;
    QFileDialog::AcceptMode mode;
  };
  const std::string here = std::filesystem::current_path().string();
  const ChooserCase cases[] = {
      {"a relative default name: the current folder", IDC_PLANE1_BDF, "k12-1.bdf", here, true,
       QFileDialog::AcceptOpen},
      {"a path: its folder", IDC_PLANE2_BDF, m_dir / "fonts/k12-2.bdf", m_dir / "fonts", true,
       QFileDialog::AcceptOpen},
      {"a folder that does not exist: the current one", IDC_ROMAN_BDF, "/no/such/folder/6x12rk.bdf", here,
       false, QFileDialog::AcceptOpen},
      {"the output: a chooser to save", IDC_TTF_FILE, "", here, false, QFileDialog::AcceptSave},
  };
  for (const ChooserCase& c : cases) {
    SCOPED_TRACE(c.name);
    CConverterDlg dlg;
    ASSERT_TRUE(dlg.Create());
    QLineEdit* field = Field(dlg, c.field);
    ASSERT_NE(field, nullptr);
    if (!c.text.empty()) field->setText(QString::fromStdString(c.text));
    const QString before = field->text();
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!chooser) {
        ADD_FAILURE() << "no file chooser";
        return;
      }
      seen = true;
      EXPECT_EQ(std::filesystem::path(chooser->directory().absolutePath().toStdString()),
                std::filesystem::path(c.folder));
      EXPECT_EQ(chooser->acceptMode(), c.mode);
      if (c.accept) {
        chooser->selectFile(QString::fromStdString(chosen));
        static_cast<QDialog*>(chooser)->accept();  // QFileDialog's own is protected
      } else {
        chooser->reject();
      }
    });
    QTest::mouseDClick(field, Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_EQ(field->text().toStdString(), c.accept ? chosen : before.toStdString());
  }
}

}  // namespace
