// The window services of the dialog framework on Qt 6 Widgets: the
// application object, command routing through message maps, modal dialogs
// built from the application's dialog templates, and data exchange between
// controls and text members.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/AfxCore.h"
#include "framework/String.h"
#include "framework/qt/WinResources.h"

class QDialog;
class QFont;
class QRect;
class QWidget;

// The framework's standard Help command.
constexpr unsigned ID_HELP = 0xE146;

// An icon handle. QIcon is implicitly shared, so it copies like a handle.
using HICON = QIcon;

// The icon group `id` of the program's resources, every size of it; a null
// icon when there is none.
HICON AfxLoadIcon(unsigned id);

// ---------------------------------------------------------------------------
// Message maps: each class that handles commands lists them in a static table
// that names its base's table, so a command is looked up from the most
// derived class to the root, and a derived class can take over a command
// without touching its base.

class CCmdTarget;
using AFX_PMSG = void (CCmdTarget::*)();

struct AFX_MSGMAP_ENTRY {
  unsigned nID;  // command id; 0 ends the table
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { \
    return GetThisMessageMap();                       \
  }                                                   \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
    using TheBaseClass = baseClass;                   \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define ON_COMMAND(id, memberFxn) {static_cast<unsigned>(id), static_cast<AFX_PMSG>(memberFxn)},
#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND(id, memberFxn)
#define END_MESSAGE_MAP()                                                           \
  { 0, nullptr }                                                                    \
  }                                                                                 \
  ;                                                                                 \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &messageMap;                                                               \
  }

class CCmdTarget {
 public:
  CCmdTarget();
  virtual ~CCmdTarget();
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  // Runs the handler that the message maps give for command `nID`. True
  // when one ran. A CFileException that escapes the handler is shown in a
  // message box (with string AFX_IDP_FAILED_IO_ERROR_READ when it brings no
  // text of its own), and the command ends there.
  virtual bool OnCmdMsg(unsigned nID);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---------------------------------------------------------------------------
// Dialog units.

// Points as pixels on the 96-dpi screen the templates were laid out for.
int AfxPointsToPixels(int points);
// The template's font: its face (or the installed face that stands in for
// it), pixel size, weight and slant.
QFont AfxTemplateFont(const DialogTemplate& dialog);
// Windows takes a font's dialog base units, in pixels, from the width of
// these 52 letters drawn in one line and from the font's line height.
inline constexpr char AfxBaseUnitLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The base units from those two measures: the average width of a letter,
// rounded as Windows rounds it, and the line height.
QSize AfxBaseUnits(int lettersWidth, int lineHeight);
// The base units of a font that Qt draws.
QSize AfxFontBaseUnits(const QFont& font);
// A rectangle in dialog units as pixels.
QRect AfxMapDialogRect(int x, int y, int cx, int cy, QSize baseUnits);

// ---------------------------------------------------------------------------
// Dialogs.

class CDialog;

// Text of a control as the framework exchanges it: bytes of the control's
// own code page. The predefined controls keep UTF-8; a control that holds
// another encoding implements this to take the bytes unchanged. It leaves a
// control that already holds `text` untouched, so the dialog hands it every
// refresh without keeping a copy of its own.
class CWindowTextControl {
 public:
  virtual ~CWindowTextControl() = default;
  virtual std::string GetWindowText() const = 0;
  virtual void SetWindowText(const std::string& text) = 0;
};

// The window text of any control of a dialog.
std::string AfxGetWindowText(const QWidget* control);
// Sets it; a control that already shows `text` is left untouched, so a
// refresh of unchanged members costs no redraw.
void AfxSetWindowText(QWidget* control, const std::string& text);

class CDataExchange {
 public:
  CDataExchange(CDialog* pDlgWnd, bool bSaveAndValidate);
  // The control `nIDC`; a missing control is a program error and aborts.
  QWidget* PrepareCtrl(int nIDC);

  bool m_bSaveAndValidate;  // true: controls to members
  CDialog* m_pDlgWnd;
};

inline void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);
// A CString member: one whose stamp is the one the control's text was last
// exchanged with is left alone without reading either text.
inline void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);

class CDialog : public CCmdTarget {
 public:
  // The window is built from template `nIDTemplate` when the dialog starts.
  explicit CDialog(unsigned nIDTemplate, QWidget* pParentWnd = nullptr);
  ~CDialog() override;

  // Builds the window, runs OnInitDialog and waits until EndDialog; returns
  // its result. The window is destroyed before this returns. -1 when the
  // template does not exist.
  virtual int DoModal();
  // Builds and shows the window without waiting (a modeless dialog). False
  // when the template does not exist.
  bool Create();
  // Ends the dialog with `nResult`: DoModal returns it.
  void EndDialog(int nResult);
  void DestroyWindow();

  // true: controls to members; false: members to controls.
  bool UpdateData(bool bSaveAndValidate = true);

  QDialog* GetSafeHwnd() const { return m_window; }
  // The control `nID` of the window, nullptr when there is none.
  QWidget* GetDlgItem(int nID) const;
  // The window text of control `nID`, as AfxGetWindowText gives it.
  std::string GetDlgItemText(int nID);
  // Sets it; a control that already shows `text` is left untouched.
  void SetDlgItemText(int nID, const std::string& text);
  // The result given to EndDialog; 0 while the dialog runs.
  int GetModalResult() const { return m_nModalResult; }

  void SetIcon(const HICON& hIcon, bool bBigIcon);

  bool OnCmdMsg(unsigned nID) override;

  // How the framework's dialog window reaches its dialog (keys, close box).
  void OnDefaultEnter();
  void OnCloseBox();

 protected:
  // Called once the controls exist. The base copies the members into the
  // controls. True lets the framework give the focus to the first control
  // with a tab stop.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(CDataExchange*) {}
  // The default OK handling: controls into members, then EndDialog(IDOK).
  virtual void OnOK();
  // The default Cancel handling: EndDialog(IDCANCEL).
  virtual void OnCancel();

  // Makes the widget for one template control. The base makes the
  // predefined controls; a dialog that draws a control its own way makes it
  // here. The widget goes into `parent` at the control's place afterwards.
  virtual QWidget* CreateControl(const DialogControl& control, const QFont& dialogFont, QWidget* parent);
  // The dialog base units in pixels; the base takes them from the template
  // font as Qt resolves it. A dialog that draws its texts itself gives the
  // units of the font it draws with.
  virtual QSize GetDialogBaseUnits(const QFont& dialogFont) const;

  const DialogTemplate* GetTemplate() const { return m_template; }

  DECLARE_MESSAGE_MAP()

 private:
  bool BuildWindow();
  void PlaceControls(const QFont& dialogFont, QSize baseUnits);
  void SetFirstTabStopFocus();

  unsigned m_nIDTemplate;
  QWidget* m_pParentWnd;
  const DialogTemplate* m_template = nullptr;
  QDialog* m_window = nullptr;
  struct ControlSite {
    const DialogControl* control;
    QWidget* widget;
    // Kept beside the widget because the dialog refreshes every control after
    // each status text of a conversion: a lookup then reads no template and
    // makes no cast.
    int id;
    CWindowTextControl* ownTextControl;
    // The text the framework last put into or read from the control, while
    // nothing else has changed it: a refresh of an unchanged member then
    // costs a byte comparison. Typing clears it. Unused for a control that
    // keeps its own text, which compares it itself.
    std::string knownText;
    bool textKnown = false;
    // The stamp of the CString that knownText was last exchanged with, or
    // none: while the text is known, a member with this stamp holds it.
    std::uint64_t knownStamp = NoStamp;
  };
  static constexpr std::uint64_t NoStamp = ~std::uint64_t{0};
  // DDX_Text runs after every status text of a conversion, six times: it
  // looks its control up once and goes to the site's text directly.
  // The lookup and the refresh of an unchanged control stay inline.
  friend class CDataExchange;
  friend void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);
  friend void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
  const ControlSite* FindSite(int nID) const {
    if (m_siteById.empty() || nID < 0) return FindUnindexedSite(nID);
    // Every control with an id of 0 or more is in the table.
    const auto slot = static_cast<std::size_t>(static_cast<unsigned>(nID - m_firstIndexedId));
    return slot < m_siteById.size() ? m_siteById[slot] : nullptr;
  }
  ControlSite* FindSite(int nID) { return const_cast<ControlSite*>(std::as_const(*this).FindSite(nID)); }
  const ControlSite* FindUnindexedSite(int nID) const;
  [[gnu::always_inline]] ControlSite& PrepareSite(int nIDC) {
    ControlSite* site = FindSite(nIDC);
    if (!site) NoSuchControl(nIDC);
    return *site;
  }
  [[noreturn]] static void NoSuchControl(int nIDC);
  std::string SiteText(ControlSite& site);
  [[gnu::always_inline]] void SetSiteText(ControlSite& site, const std::string& text) {
    if (site.ownTextControl) {
      site.ownTextControl->SetWindowText(text);
    } else if (!site.textKnown || site.knownText != text) {
      ChangeSiteText(site, text);
    }
  }
  [[gnu::always_inline]] void SetSiteText(ControlSite& site, const CString& text) {
    // A control that keeps its own text can be changed past the site.
    if (!site.ownTextControl && site.textKnown && site.knownStamp == text.Stamp()) return;
    SetSiteText(site, text.GetString());
    if (!site.ownTextControl) site.knownStamp = text.Stamp();
  }
  void ChangeSiteText(ControlSite& site, const std::string& text);
  void IndexSites();
  std::vector<ControlSite> m_controls;  // in template order
  // The first control with id m_firstIndexedId + i, null where there is
  // none: a data exchange looks up each of its controls after every status
  // text of a conversion. Empty when the ids spread too far to be worth a
  // table. The sites stay where they are while the window lives.
  std::vector<ControlSite*> m_siteById;
  int m_firstIndexedId = 0;
  int m_nModalResult = 0;
  bool m_ended = false;
  QPixmap m_bigIcon;
  QPixmap m_smallIcon;
};

// Inline: after each status text of a conversion a dialog's exchange is six
// of these in a row, each a lookup and, for an unchanged member, a
// comparison of its stamp or its text.
[[gnu::always_inline]] inline void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
  CDialog::ControlSite& site = pDX->m_pDlgWnd->PrepareSite(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = pDX->m_pDlgWnd->SiteText(site);
  } else {
    pDX->m_pDlgWnd->SetSiteText(site, value);
  }
}

[[gnu::always_inline]] inline void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  CDialog::ControlSite& site = pDX->m_pDlgWnd->PrepareSite(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = pDX->m_pDlgWnd->SiteText(site);
    if (!site.ownTextControl) site.knownStamp = value.Stamp();
  } else {
    pDX->m_pDlgWnd->SetSiteText(site, value);
  }
}

// ---------------------------------------------------------------------------
// The application.

class CWinApp : public CCmdTarget {
 public:
  // `appName` null: the executable's name without its extension.
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  // Starts the program. False ends it without a message loop.
  virtual bool InitInstance();
  // Runs the message loop; only called when InitInstance gives true.
  virtual int Run();
  virtual int ExitInstance();

  HICON LoadIcon(unsigned nIDResource) const { return AfxLoadIcon(nIDResource); }

  // The default help handler. The program ships no help file, so the help
  // command shows what the desktop shows of it: name and version.
  void OnHelp();

  CDialog* m_pMainWnd = nullptr;
  const char* m_pszAppName;

 protected:
  DECLARE_MESSAGE_MAP()
};

// The one application object, or nullptr before it is built.
CWinApp* AfxGetApp();

// The program's main(): builds the Qt application, sets the application name
// (the executable's name without extension unless the application object
// gives one), shows message boxes as modal Qt message boxes, and runs the
// application object.
int AfxWinMain(int argc, char** argv);

// Replaces the message-box presenter with modal QMessageBox windows titled
// with the application name.
void AfxInstallQtMessageBox();
