#include "ConverterApp.h"

#include <cstdio>

#include "ConverterDlg.h"
#include "FontFaceLookup.h"

BEGIN_MESSAGE_MAP(CConverterApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// No application name: the framework takes the executable's.
CConverterApp::CConverterApp() = default;

CConverterApp::~CConverterApp() = default;

bool CConverterApp::InitInstance() {
  // Every text of the dialogs is Japanese: without a face that has its
  // characters they come out as empty boxes, and the user should learn why.
  if (!IsLanguageCovered("ja")) {
    std::fprintf(stderr,
                 "%s: no installed font has Japanese characters, so the dialog's texts show as empty boxes; "
                 "install a Japanese font such as IPA Gothic (Debian: fonts-ipafont-gothic)\n",
                 AfxGetAppName().c_str());
    std::fflush(stderr);
  }

  CConverterDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;

  // The dialog has ended, and with it the program: no message loop follows.
  return false;
}
