#include "ConverterDlg.h"

#include <QWidget>

#include "ConversionDriver.h"
#include "FontTestDlg.h"
#include "res/Resource.h"

namespace {

// The status line is drawn at most this often while a conversion runs: often
// enough to watch it move, rarely enough that drawing costs nothing next to
// the conversion (a plane-1 file sends some 8,800 status texts).
constexpr std::chrono::milliseconds StatusPaintInterval{33};

}  // namespace

// Qt draws a minimised window's icon from the window icon and gives no drag
// icon, so the paint and drag-icon entries of the Windows dialog have nothing
// left to do here.
BEGIN_MESSAGE_MAP(CConverterDlg, CDialog)
ON_BN_CLICKED(IDC_CONVERT, &CConverterDlg::OnConvert)
ON_BN_CLICKED(IDC_FONT_TEST, &CConverterDlg::OnFontTest)
ON_BN_CLICKED(IDC_EXIT, &CConverterDlg::OnExit)
END_MESSAGE_MAP()

CConverterDlg::CConverterDlg(QWidget* pParent)
    : CDialog(IDD_MAIN, pParent),
      m_strRomanBdf(ConversionFiles{}.romanBdf),
      m_strKatakanaBdf(ConversionFiles{}.katakanaBdf),
      m_strPlane1Bdf(ConversionFiles{}.plane1Bdf),
      m_strPlane2Bdf(ConversionFiles{}.plane2Bdf),
      m_strTtfFile(ConversionFiles{}.ttfFile),
      m_hIcon(AfxLoadIcon(IDI_APP)) {}

CConverterDlg::~CConverterDlg() = default;

void CConverterDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_MESSAGE, m_strMessage);
  DDX_Text(pDX, IDC_ROMAN_BDF, m_strRomanBdf);
  DDX_Text(pDX, IDC_KATAKANA_BDF, m_strKatakanaBdf);
  DDX_Text(pDX, IDC_PLANE1_BDF, m_strPlane1Bdf);
  DDX_Text(pDX, IDC_PLANE2_BDF, m_strPlane2Bdf);
  DDX_Text(pDX, IDC_TTF_FILE, m_strTtfFile);
}

bool CConverterDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);

  m_strMessage = AfxLoadString(IDS_PRESS_CONVERT);
  UpdateData(false);
  return true;  // the focus goes to the first tab stop, the Convert button
}

void CConverterDlg::ShowStatus(const std::string& text) {
  m_strMessage = text;
  UpdateData(false);
  // The handler does not return to the event loop until the conversion ends,
  // so the status line is drawn here, without handling any input.
  auto now = std::chrono::steady_clock::now();
  if (now - m_lastStatusPaint >= StatusPaintInterval) {
    if (QWidget* status = GetDlgItem(IDC_MESSAGE)) status->repaint();
    m_lastStatusPaint = now;
  }
}

void CConverterDlg::OnConvert() {
  UpdateData(true);
  const ConversionFiles files{
      .romanBdf = m_strRomanBdf,
      .katakanaBdf = m_strKatakanaBdf,
      .plane1Bdf = m_strPlane1Bdf,
      .plane2Bdf = m_strPlane2Bdf,
      .ttfFile = m_strTtfFile,
  };
  m_lastStatusPaint = {};  // the first status text of a run is drawn at once
  RunConversion(files, m_glyphStore, m_builder,
                [this](unsigned, const std::string& text) { ShowStatus(text); });
}

void CConverterDlg::OnFontTest() {
  CFontTestDlg dlg;
  dlg.DoModal();
}

void CConverterDlg::OnExit() {
  EndDialog(IDOK);
}
