#include "FontTestDlg.h"

#include <QApplication>

#include "FontFaceLookup.h"
#include "SampleText.h"
#include "SjisTextControls.h"
#include "Iconv.h"
#include "SjisTextRenderer.h"
#include "res/Resource.h"

namespace {

// The face of the template, opened at the template's size. Not installed, or
// not a font with Shift_JIS glyphs at that size: null, and the dialog asks
// nothing; its first line tells the user what a wrong frame means.
std::unique_ptr<CSjisTextRenderer> OpenTemplateFace() {
  const DialogTemplate* dialog = ResFindDialog(IDD_FONT_TEST);
  if (!dialog) return nullptr;
  std::string file = FindInstalledFaceFile(dialog->faceName);
  if (file.empty()) return nullptr;
  auto face = std::make_unique<CSjisTextRenderer>();
  if (!face->Open(file, static_cast<unsigned>(AfxPointsToPixels(dialog->pointSize)), nullptr)) return nullptr;
  return face;
}

// The toolkit's default face at the template's size, for a dialog whose face
// is missing.
QFont SubstituteFont(const QFont& dialogFont) {
  QFont font = QApplication::font();
  font.setPixelSize(dialogFont.pixelSize());
  return font;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFontTestDlg, CDialog)
END_MESSAGE_MAP()

CFontTestDlg::CFontTestDlg(QWidget* pParent) : CDialog(IDD_FONT_TEST, pParent), m_face(OpenTemplateFace()) {}

CFontTestDlg::~CFontTestDlg() {
  DestroyWindow();  // the controls draw with m_face, so they go first
}

void CFontTestDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_MESSAGE, m_strSample);
}

bool CFontTestDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  // The bytes go to the control as they are: it keeps Shift_JIS X0213.
  m_strSample = SampleText;
  UpdateData(false);
  return true;  // the focus goes to OK
}

QSize CFontTestDlg::GetDialogBaseUnits(const QFont& dialogFont) const {
  if (!m_face) return AfxFontBaseUnits(SubstituteFont(dialogFont));
  // The units of the face that draws the dialog, taken as Windows takes them
  // from a font: the 52 letters' width and the line height.
  InkRaster alphabet = m_face->Render("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return QSize((alphabet.width / 26 + 1) / 2, m_face->LineHeight());
}

QWidget* CFontTestDlg::CreateControl(const DialogControl& control, const QFont& dialogFont, QWidget* parent) {
  // The template's texts are Unicode; the controls keep Shift_JIS X0213, so
  // the system's converter turns them over, and the face draws them.
  std::string sjisText;
  if (!Utf8ToSjisX0213(control.text, &sjisText)) sjisText.clear();
  const QFont substitute = SubstituteFont(dialogFont);

  if (control.windowClass == ControlClass::Static) {
    auto* text = new CSjisStatic(m_face.get(), parent);
    if (control.style & WS_BORDER) text->setFrameStyle(QFrame::Box | QFrame::Plain);
    text->setFont(substitute);
    text->SetWindowText(sjisText);
    return text;
  }
  if (control.windowClass == ControlClass::Button && (control.style & BS_TYPEMASK) != BS_GROUPBOX) {
    auto* button = new CSjisPushButton(m_face.get(), parent);
    button->setAutoDefault(false);
    button->setDefault((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    button->setFocusPolicy((control.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    button->setFont(substitute);
    button->SetWindowText(sjisText);
    return button;
  }
  return CDialog::CreateControl(control, dialogFont, parent);
}
