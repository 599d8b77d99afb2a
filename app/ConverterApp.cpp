#include "ConverterApp.h"

#include "ConverterDlg.h"

BEGIN_MESSAGE_MAP(CConverterApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// No application name: the framework takes the executable's.
CConverterApp::CConverterApp() = default;

CConverterApp::~CConverterApp() = default;

bool CConverterApp::InitInstance() {
  Enable3dControls();

  CConverterDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;

  // The dialog has ended, and with it the program: no message loop follows.
  return false;
}
