#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "AfxWin.h"
#include "StaticText.h"

// The Qt window of a CDialog. It turns the keys and the close box into the
// commands of the Windows dialog manager: Enter presses the focused push
// button or else gives the default command, Escape and the close box give
// IDCANCEL, F1 gives the help command.
class CDialogWindow : public QDialog {
 public:
  CDialogWindow(CDialog* owner, QWidget* parent, Qt::WindowFlags flags)
      : QDialog(parent, flags), m_owner(owner) {}

  void reject() override { m_owner->OnCmdMsg(IDCANCEL); }

  bool m_ending = false;  // set by EndDialog, so the close it makes goes through

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!plain) break;
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
          button->click();
        } else {
          m_owner->OnDefaultEnter();
        }
        return;
      case Qt::Key_Escape:
        if (!plain) break;
        m_owner->OnCmdMsg(IDCANCEL);
        return;
      case Qt::Key_F1:
        if (!plain) break;
        m_owner->OnCmdMsg(ID_HELP);
        return;
      default:
        break;
    }
    QWidget::keyPressEvent(event);  // not QDialog's: its own Enter and Escape handling is replaced
  }

  void closeEvent(QCloseEvent* event) override {
    if (m_ending) {
      event->accept();
      return;
    }
    // The close box asks; the Cancel handling decides. It runs after this
    // event, so that its EndDialog closes a window that is not closing.
    event->ignore();
    QMetaObject::invokeMethod(
        this, [owner = m_owner] { owner->OnCloseBox(); }, Qt::QueuedConnection);
  }

 private:
  CDialog* m_owner;
};

// ---------------------------------------------------------------------------
// Window text.

std::string AfxGetWindowText(const QWidget* control) {
  QString text;
  if (auto* own = dynamic_cast<const CWindowTextControl*>(control)) return own->GetWindowText();
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
    text = edit->text();
  } else if (auto* label = qobject_cast<const QLabel*>(control)) {
    text = label->text();
  } else if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
    text = button->text();
  } else if (auto* group = qobject_cast<const QGroupBox*>(control)) {
    text = group->title();
  } else if (control) {
    text = control->windowTitle();
  }
  return text.toStdString();
}

void AfxSetWindowText(QWidget* control, const std::string& text) {
  if (auto* own = dynamic_cast<CWindowTextControl*>(control)) {
    own->SetWindowText(text);
    return;
  }
  // Compared before converting: a refresh of unchanged members, after every
  // status text of a conversion, then allocates nothing.
  const QUtf8StringView value(text.data(), static_cast<qsizetype>(text.size()));
  auto differs = [&value](const QString& shown) { return !QAnyStringView::equal(shown, value); };
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    if (differs(edit->text())) edit->setText(value.toString());
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    if (differs(label->text())) label->setText(value.toString());
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    if (differs(button->text())) button->setText(value.toString());
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    if (differs(group->title())) group->setTitle(value.toString());
  } else if (control) {
    control->setWindowTitle(value.toString());
  }
}

// ---------------------------------------------------------------------------
// Data exchange.

CDataExchange::CDataExchange(CDialog* pDlgWnd, bool bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

QWidget* CDataExchange::PrepareCtrl(int nIDC) {
  return m_pDlgWnd->PrepareSite(nIDC).widget;
}

// ---------------------------------------------------------------------------
// CDialog.

BEGIN_MESSAGE_MAP(CDialog, CCmdTarget)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(unsigned nIDTemplate, QWidget* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
  DestroyWindow();
}

void CDialog::DestroyWindow() {
  delete m_window;
  m_window = nullptr;
  m_controls.clear();
  m_siteById.clear();
}

void CDialog::IndexSites() {
  m_siteById.clear();
  // Ids below 0 (the unnamed statics) are left to the search below.
  int first = 0;
  int last = -1;
  for (const ControlSite& site : m_controls) {
    if (site.id < 0) continue;
    first = last < 0 ? site.id : std::min(first, site.id);
    last = std::max(last, site.id);
  }
  constexpr int MaxIndexedSpan = 4096;
  if (last < 0 || last - first >= MaxIndexedSpan) return;
  m_firstIndexedId = first;
  m_siteById.assign(static_cast<std::size_t>(last - first + 1), nullptr);
  for (std::size_t i = m_controls.size(); i-- > 0;) {  // backwards: the first of equal ids stays
    if (m_controls[i].id >= 0) m_siteById[m_controls[i].id - first] = &m_controls[i];
  }
}

const CDialog::ControlSite* CDialog::FindUnindexedSite(int nID) const {
  for (const ControlSite& site : m_controls) {
    if (site.id == nID) return &site;
  }
  return nullptr;
}

QWidget* CDialog::GetDlgItem(int nID) const {
  const ControlSite* site = FindSite(nID);
  return site ? site->widget : nullptr;
}

void CDialog::NoSuchControl(int nIDC) {
  // A data exchange with a control that the template lacks is a fault of
  // the program, not of its input.
  std::fprintf(stderr, "dialog data exchange: no control %d\n", nIDC);
  std::abort();
}

std::string CDialog::SiteText(ControlSite& site) {
  if (site.ownTextControl) return site.ownTextControl->GetWindowText();
  if (!site.textKnown) {
    site.knownText = AfxGetWindowText(site.widget);
    site.textKnown = true;
    site.knownStamp = NoStamp;
  }
  return site.knownText;
}

void CDialog::ChangeSiteText(ControlSite& site, const std::string& text) {
  AfxSetWindowText(site.widget, text);
  site.knownText = text;
  site.textKnown = true;
  site.knownStamp = NoStamp;
}

std::string CDialog::GetDlgItemText(int nID) {
  ControlSite* site = FindSite(nID);
  return site ? SiteText(*site) : std::string();
}

void CDialog::SetDlgItemText(int nID, const std::string& text) {
  if (ControlSite* site = FindSite(nID)) SetSiteText(*site, text);
}

QWidget* CDialog::CreateControl(const DialogControl& control, const QFont&, QWidget* parent) {
  const QString text = QString::fromUtf8(control.text);
  const Qt::FocusPolicy focus = (control.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
  switch (control.windowClass) {
    case ControlClass::Static: {
      auto* label = new CStaticText(control.text, parent);
      if (control.style & WS_BORDER) label->setFrameStyle(QFrame::Box | QFrame::Plain);
      return label;
    }
    case ControlClass::Button: {
      if ((control.style & BS_TYPEMASK) == BS_GROUPBOX) return new QGroupBox(text, parent);
      auto* button = new QPushButton(text, parent);
      // The window's key handling decides what Enter presses.
      button->setAutoDefault(false);
      button->setDefault((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      button->setFocusPolicy(focus);
      return button;
    }
    case ControlClass::Edit: {
      auto* edit = new QLineEdit(text, parent);
      edit->setFrame(control.style & WS_BORDER);
      edit->setReadOnly(control.style & ES_READONLY);
      edit->setFocusPolicy(focus);
      return edit;
    }
  }
  return nullptr;
}

QSize CDialog::GetDialogBaseUnits(const QFont& dialogFont) const {
  return AfxFontBaseUnits(dialogFont);
}

bool CDialog::BuildWindow() {
  const auto findDialog = AfxGetWinResources().findDialog;
  m_template = findDialog ? findDialog(m_nIDTemplate) : nullptr;
  if (!m_template) return false;
  DestroyWindow();
  m_nModalResult = 0;
  m_ended = false;

  // An application window gets a taskbar button of its own; a plain dialog
  // stays with its owner.
  Qt::WindowFlags flags = (m_template->exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint;
  if ((m_template->style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (m_template->style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (m_template->style & DS_MODALFRAME) flags |= Qt::MSWindowsFixedSizeDialogHint;

  auto* window = new CDialogWindow(this, m_pParentWnd, flags);
  m_window = window;
  window->setWindowTitle(QString::fromUtf8(m_template->caption));
  const QFont font = AfxTemplateFont(*m_template);
  window->setFont(font);
  const QSize baseUnits = GetDialogBaseUnits(font);
  window->setFixedSize(AfxMapDialogRect(0, 0, m_template->cx, m_template->cy, baseUnits).size());
  PlaceControls(font, baseUnits);

  // Centred over the owner, or on the screen when there is none.
  QRect area = m_pParentWnd ? m_pParentWnd->window()->frameGeometry()
                            : (window->screen() ? window->screen()->availableGeometry() : QRect());
  if (area.isValid()) {
    QRect frame(QPoint(), window->size());
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
  }
  return true;
}

void CDialog::PlaceControls(const QFont& dialogFont, QSize baseUnits) {
  // Made in template order, which Qt takes as the tab order, and which also
  // stacks a later control above an earlier one, as on Windows: the fields
  // lie above their group box.
  for (std::size_t i = 0; i < m_template->controlCount; ++i) {
    const DialogControl& control = m_template->controls[i];
    QWidget* widget = CreateControl(control, dialogFont, m_window);
    if (!widget) continue;
    widget->setObjectName(QString::number(control.id));
    // A template control keeps its size, and saying so spares Qt a layout
    // request whenever its text changes.
    const QRect place = AfxMapDialogRect(control.x, control.y, control.cx, control.cy, baseUnits);
    widget->setFixedSize(place.size());
    widget->move(place.topLeft());
    if (control.windowClass == ControlClass::Button && (control.style & BS_TYPEMASK) != BS_GROUPBOX &&
        control.id != IDC_STATIC) {
      auto* button = qobject_cast<QAbstractButton*>(widget);
      const unsigned id = static_cast<unsigned>(control.id);
      if (button) QObject::connect(button, &QAbstractButton::clicked, m_window, [this, id] { OnCmdMsg(id); });
    }
    m_controls.push_back(
        {&control, widget, control.id, dynamic_cast<CWindowTextControl*>(widget), {}, false});
    // Only an edit changes its text by itself; the index stays valid, as
    // the sites are all made before the window runs.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      const std::size_t index = m_controls.size() - 1;
      QObject::connect(edit, &QLineEdit::textChanged, m_window,
                       [this, index] { m_controls[index].textKnown = false; });
    }
  }
  IndexSites();
}

void CDialog::SetFirstTabStopFocus() {
  for (const ControlSite& site : m_controls) {
    if ((site.control->style & WS_TABSTOP) && site.widget->isEnabled()) {
      site.widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

bool CDialog::Create() {
  if (!BuildWindow()) return false;
  if (OnInitDialog()) SetFirstTabStopFocus();
  if (!m_ended) m_window->show();
  return true;
}

int CDialog::DoModal() {
  if (!BuildWindow()) return -1;
  if (OnInitDialog()) SetFirstTabStopFocus();
  // An EndDialog inside OnInitDialog ends the dialog before it is shown.
  if (!m_ended) m_window->exec();
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  m_ended = true;
  if (auto* window = static_cast<CDialogWindow*>(m_window)) {
    window->m_ending = true;
    window->done(nResult);
  }
}

bool CDialog::UpdateData(bool bSaveAndValidate) {
  if (!m_window) return false;
  CDataExchange exchange(this, bSaveAndValidate);
  DoDataExchange(&exchange);
  return true;
}

void CDialog::SetIcon(const HICON& hIcon, bool bBigIcon) {
  if (!m_window) return;
  // Windows keeps a big and a small icon per window; Qt keeps one icon with
  // several sizes. The big one is the given icon's largest image, the small
  // one its smallest.
  QList<QSize> sizes = hIcon.availableSizes();
  if (sizes.isEmpty()) return;
  auto byArea = [](QSize a, QSize b) { return a.width() * a.height() < b.width() * b.height(); };
  QSize size = bBigIcon ? *std::max_element(sizes.begin(), sizes.end(), byArea)
                        : *std::min_element(sizes.begin(), sizes.end(), byArea);
  (bBigIcon ? m_bigIcon : m_smallIcon) = hIcon.pixmap(size);
  QIcon windowIcon;
  if (!m_bigIcon.isNull()) windowIcon.addPixmap(m_bigIcon);
  if (!m_smallIcon.isNull()) windowIcon.addPixmap(m_smallIcon);
  m_window->setWindowIcon(windowIcon);
}

bool CDialog::OnCmdMsg(unsigned nID) {
  if (CCmdTarget::OnCmdMsg(nID)) return true;
  // Commands that the dialog does not handle go to the application, as the
  // help command does.
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID);
}

void CDialog::OnDefaultEnter() {
  // The default push button of the template, if any, or else IDOK.
  for (const ControlSite& site : m_controls) {
    if (site.control->windowClass == ControlClass::Button &&
        (site.control->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      if (site.widget->isEnabled()) OnCmdMsg(static_cast<unsigned>(site.control->id));
      return;
    }
  }
  OnCmdMsg(IDOK);
}

void CDialog::OnCloseBox() {
  if (!m_ended) OnCmdMsg(IDCANCEL);
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}
