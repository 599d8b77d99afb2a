// CConverterApp: the application object of `pellorin`. Its start-up shows the
// main dialog modally; when that closes, the program ends.
#pragma once

#include "framework/qt/AfxWin.h"

class CConverterApp : public CWinApp {
 public:
  CConverterApp();
  ~CConverterApp() override;

  bool InitInstance() override;

  DECLARE_MESSAGE_MAP()
};
