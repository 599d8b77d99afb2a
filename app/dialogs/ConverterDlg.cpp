#include "ConverterDlg.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <ctime>

#include "FontTestDlg.h"
#include "app/convert/ConversionDriver.h"
#include "framework/FileException.h"
#include "framework/ReplacingFile.h"
#include "res/Resource.h"

namespace {

// The status line is drawn at most this often while a conversion runs: often
// enough to watch it move, rarely enough that drawing costs nothing next to
// the conversion (a plane-1 file sends some 8,800 status texts).
constexpr std::chrono::milliseconds StatusPaintInterval{33};
// The clock is read once in this many status texts: glyph texts come a few
// hundred nanoseconds apart, so a paint is late by microseconds at most.
constexpr unsigned StatusTextsPerClockReading = 16;

// The time as of the system's last timer tick. Read hundreds of times
// between two paints, it costs a fraction of the exact clock; it is the
// exact clock's own reading at that tick, so it never runs ahead of it, and
// a paint it finds due is never early.
std::chrono::steady_clock::time_point CoarseNow() {
#ifdef CLOCK_MONOTONIC_COARSE
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
  }
#endif
  return std::chrono::steady_clock::now();
}

// The four input fields take a dropped file; the output field is read-only,
// and a file dropped on it would be replaced without a question: its file is
// chosen only in the chooser, which asks before it names an existing file.
constexpr int InputNameFields[] = {IDC_ROMAN_BDF, IDC_KATAKANA_BDF, IDC_PLANE1_BDF, IDC_PLANE2_BDF};

// The one local file a drag carries, or an empty text.
QString DraggedLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return QString();
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

// Takes drops of one file and double clicks on a name field. The field keeps
// every other way of editing as it is.
class CNameFieldWatcher : public QObject {
 public:
  CNameFieldWatcher(CConverterDlg* dlg, int nIDField, bool takesDrops, QObject* parent)
      : QObject(parent), m_dlg(dlg), m_nIDField(nIDField), m_takesDrops(takesDrops) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!m_takesDrops || DraggedLocalFile(drag->mimeData()).isEmpty()) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = m_takesDrops ? DraggedLocalFile(drop->mimeData()) : QString();
        if (file.isEmpty()) return false;
        field->setText(file);
        drop->acceptProposedAction();
        return true;
      }
      case QEvent::MouseButtonDblClick:
        m_dlg->ChooseFileFor(m_nIDField);
        return true;
      default:
        return false;
    }
  }

 private:
  CConverterDlg* m_dlg;
  int m_nIDField;
  bool m_takesDrops;
};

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
      m_hIcon(AfxLoadIcon(IDI_APP)) {
  // The conversion runs on the window's thread: a FIFO chosen as the font
  // that nobody reads is refused at once ("no reader"), or the window would
  // wait in open() for good, Exit and all.
  CReplacingFile::SetWaitsForReader(false);
}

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
  for (int nIDField : InputNameFields) WatchNameField(nIDField);
  WatchNameField(IDC_TTF_FILE);
  return true;  // the focus goes to the first tab stop, the Convert button
}

void CConverterDlg::WatchNameField(int nIDField) {
  auto* field = qobject_cast<QLineEdit*>(GetDlgItem(nIDField));
  if (!field) return;
  const bool takesDrops = nIDField != IDC_TTF_FILE;
  field->setAcceptDrops(takesDrops);
  field->installEventFilter(new CNameFieldWatcher(this, nIDField, takesDrops, field));
}

void CConverterDlg::ChooseFileFor(int nIDField) {
  auto* field = qobject_cast<QLineEdit*>(GetDlgItem(nIDField));
  if (!field) return;
  const bool output = nIDField == IDC_TTF_FILE;
  // A relative name is relative to the current folder, as the conversion
  // takes it; a folder that does not exist starts the chooser there.
  const QFileInfo named(field->text());
  const QString folder = QFileInfo(named.absolutePath()).isDir() ? named.absolutePath() : QDir::currentPath();

  QFileDialog chooser(
      GetSafeHwnd(), QString(), folder,
      QString::fromStdString(AfxLoadString(output ? IDS_TTF_FILE_FILTER : IDS_BDF_FILE_FILTER)));
  chooser.setAcceptMode(output ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  chooser.setFileMode(output ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!named.fileName().isEmpty()) chooser.selectFile(named.fileName());
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  field->setText(chooser.selectedFiles().front());
}

void CConverterDlg::ShowStatus(const std::string& text) {
  m_strMessage = text;
  UpdateData(false);
  if (m_statusTextsBeforeClock > 0) {
    --m_statusTextsBeforeClock;
    return;
  }
  m_statusTextsBeforeClock = StatusTextsPerClockReading - 1;
  // The handler does not return to the event loop until the conversion ends,
  // so the status line is drawn here, without handling any input.
  if (CoarseNow() - m_lastStatusPaint >= StatusPaintInterval) {
    m_lastStatusPaint = std::chrono::steady_clock::now();
    if (QWidget* status = GetDlgItem(IDC_MESSAGE)) status->repaint();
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
  // The first status text of a run is drawn at once.
  m_lastStatusPaint = {};
  m_statusTextsBeforeClock = 0;
  // Each failure that the run goes on after, or ends with, is a message box
  // at the moment it happens; a read failure that ends the run is the
  // framework's to show, as it ends the command.
  ConversionHooks hooks;
  hooks.failed = [](const CFileException& failure) { failure.ReportError(); };
  RunConversion(
      files, m_glyphStore, m_builder, [this](unsigned, const std::string& text) { ShowStatus(text); }, {},
      hooks);
}

void CConverterDlg::OnFontTest() {
  CFontTestDlg dlg;
  dlg.DoModal();
}

void CConverterDlg::OnExit() {
  EndDialog(IDOK);
}
