/*
 * Runs the application object from start to exit on Qt's event loop. Constructing a CWinApp
 * registers it in a file-wide pointer, which AfxWinMain picks up after building the QApplication.
 * It then settles name and version, installs the message box presenter and calls InitInstance,
 * followed by Run or ExitInstance. The version is read before InitInstance, so resources set there
 * come too late for it.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <filesystem>

#include "AfxWin.h"

namespace {

CWinApp* TheApp = nullptr;

// Built on first call, so static initialisers in other files can use it in any order.
AfxWinResources& WinResources() {
  static AfxWinResources resources;
  return resources;
}

}  // namespace

void AfxSetWinResources(const AfxWinResources& resources) {
  WinResources() = resources;
}

const AfxWinResources& AfxGetWinResources() {
  return WinResources();
}

// Needs a running QApplication, because it builds pixmaps. An unknown id or an unset lookup gives
// an empty icon.
HICON AfxLoadIcon(unsigned id) {
  QIcon icon;
  const auto findIconGroup = AfxGetWinResources().findIconGroup;
  if (const IconGroup* group = findIconGroup ? findIconGroup(id) : nullptr) {
    for (std::size_t i = 0; i < group->imageCount; ++i) icon.addPixmap(QPixmap(group->images[i].xpm));
  }
  return icon;
}

CWinApp* AfxGetApp() {
  return TheApp;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) {
  TheApp = this;
}

CWinApp::~CWinApp() {
  // A later object may have taken the pointer over; it must stay registered.
  if (TheApp == this) TheApp = nullptr;
}

bool CWinApp::InitInstance() {
  return true;
}

int CWinApp::Run() {
  int code = QApplication::exec();
  // Its result is dropped here: the event loop's code is the exit code.
  ExitInstance();
  return code;
}

int CWinApp::ExitInstance() {
  return 0;
}

void CWinApp::OnHelp() {
  if (const VersionInfo* version = AfxGetWinResources().version) AfxMessageBox(version->fileDescription);
}

void AfxInstallQtMessageBox() {
  AfxSetMessageBoxPresenter([](const std::string& appName, const AfxMessage& message) {
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(appName),
                    QString::fromStdString(message.text), QMessageBox::Ok, owner);
    // The main text stays the string table's; which file and why go under it.
    std::string detail = AfxMessageDetail(message);
    if (!detail.empty()) box.setInformativeText(QString::fromStdString(detail));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  });
}

int AfxWinMain(int argc, char** argv) {
  QApplication application(argc, argv);
  CWinApp* app = AfxGetApp();

  // Without a name from the application object, the program is called as
  // its executable is, without extension: the title of every message box.
  std::string appName;
  if (app && app->m_pszAppName) {
    appName = app->m_pszAppName;
  } else if (argc > 0 && argv[0]) {
    // Only the last extension goes: "bin/tool.v2.exe" gives "tool.v2".
    appName = std::filesystem::path(argv[0]).stem().string();
  }
  if (!appName.empty()) {
    AfxSetAppName(appName);
    QCoreApplication::setApplicationName(QString::fromStdString(appName));
    QGuiApplication::setDesktopFileName(QString::fromStdString(appName));
  }
  if (const VersionInfo* version = AfxGetWinResources().version)
    QCoreApplication::setApplicationVersion(QString::fromUtf8(version->versionText));
  AfxInstallQtMessageBox();

  if (!app) return 0;
  // A false InitInstance skips the event loop, and ExitInstance supplies the exit code.
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
