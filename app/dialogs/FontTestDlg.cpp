#include "FontTestDlg.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

#include "FontFaceLookup.h"
#include "SjisTextControls.h"
#include "app/charset/Iconv.h"
#include "app/render/SampleText.h"
#include "app/render/SjisTextRenderer.h"
#include "res/DialogTemplates.h"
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
  if (!face->Open(file, static_cast<unsigned>(AfxPointsToPixels(dialog->pointSize)))) return nullptr;
  return face;
}

// Pixels between the frame and the text inside it, and between the line
// that says the face is missing and what lies above and below it.
constexpr int FramePadding = 3;
constexpr int NoticeGap = 2;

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
  if (!m_face) ShowFaceNotInstalled();
  return true;  // the focus goes to OK
}

// Without its face the frame shows what the system makes of the bytes, and
// that looks plausible enough to be taken for the font: one line says so,
// under the template's first line, which stays as it is.
void CFontTestDlg::ShowFaceNotInstalled() {
  QDialog* window = GetSafeHwnd();
  QWidget* frame = GetDlgItem(IDC_MESSAGE);
  auto* caption = window ? window->findChild<CSjisStatic*>(QString::number(IDC_STATIC)) : nullptr;
  if (!frame || !caption) return;
  auto* line = new QLabel(window);
  line->setObjectName("faceNotInstalled");
  line->setFont(frame->font());
  line->setText(QString::fromStdString(AfxFormatString(IDS_FACE_NOT_INSTALLED, GetTemplate()->faceName)));
  const int lineHeight = QFontMetrics(line->font()).height();

  // The first line's text ends where its wrapped lines end, often well above
  // the bottom of its control.
  const QRect captionText = caption->contentsRect();
  const int captionBottom = caption->y() + captionText.top() +
                            QFontMetrics(caption->font())
                                .boundingRect(captionText, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                              caption->SubstituteText())
                                .height();
  int top = frame->y() - NoticeGap - lineHeight;
  // Too little room: the frame and everything below it move down, and the
  // window grows by as much.
  const int shift = std::max(0, captionBottom + NoticeGap - top);
  if (shift > 0) {
    const int frameTop = frame->y();
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (control != line && control->y() >= frameTop) control->move(control->x(), control->y() + shift);
    }
    window->setFixedSize(window->width(), window->height() + shift);
    top += shift;
  }
  line->setGeometry(frame->x(), top, frame->width(), lineHeight);
  line->show();
  m_faceNotInstalledLine = line;
}

QSize CFontTestDlg::GetDialogBaseUnits(const QFont& dialogFont) const {
  if (!m_face) return AfxFontBaseUnits(SubstituteFont(dialogFont));
  // The units of the face that draws the dialog, taken as Windows takes them
  // from a font.
  return AfxBaseUnits(m_face->Render(AfxBaseUnitLetters).width, m_face->LineHeight());
}

QWidget* CFontTestDlg::CreateControl(const DialogControl& control, const QFont& dialogFont, QWidget* parent) {
  // The template's texts are Unicode; the controls keep Shift_JIS X0213, so
  // the system's converter turns them over, and the face draws them.
  std::string sjisText;
  if (!Utf8ToSjisX0213(control.text, &sjisText)) sjisText.clear();
  const QFont substitute = SubstituteFont(dialogFont);

  if (control.windowClass == ControlClass::Static) {
    auto* text = new CSjisStatic(m_face.get(), parent);
    if (control.style & WS_BORDER) {
      text->setFrameStyle(QFrame::Box | QFrame::Plain);
      // Glyphs that touch the frame are hard to judge.
      text->setContentsMargins(FramePadding, FramePadding, FramePadding, FramePadding);
    }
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
