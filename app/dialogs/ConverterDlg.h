// CConverterDlg: the main dialog. Five file-name fields, the status line, and
// the buttons Convert, Font test and Exit. It owns the glyph store and the
// font builder for its whole life.
#pragma once

#include <chrono>
#include <string>

class QLineEdit;

#include "bdf/GlyphStore.h"
#include "framework/qt/AfxWin.h"
#include "ttf/TtfBuilder.h"

class CConverterDlg : public CDialog {
 public:
  explicit CConverterDlg(QWidget* pParent = nullptr);
  ~CConverterDlg() override;

  // Bound to the controls 1002 to 1007, in this order.
  CString m_strMessage;
  CString m_strRomanBdf;
  CString m_strKatakanaBdf;
  CString m_strPlane1Bdf;
  CString m_strPlane2Bdf;
  CString m_strTtfFile;

  // The command handlers; public so that a benchmark or test can run a
  // command as the button does.
  void OnConvert();
  void OnFontTest();
  void OnExit();

  // The file chooser of a name field, as a double click opens it: it starts
  // in the folder of the field's file, and the chosen file's path replaces
  // the field's text. Public so that a test can drive it.
  void ChooseFileFor(int nIDField);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  bool OnInitDialog() override;

  HICON m_hIcon;
  CGlyphStore m_glyphStore;
  CTtfBuilder m_builder;

  DECLARE_MESSAGE_MAP()

 private:
  void ShowStatus(const std::string& text);
  void WatchNameField(int nIDField);

  // When the status line was last drawn during a conversion, and how many
  // status texts are still to come before the clock is read again.
  std::chrono::steady_clock::time_point m_lastStatusPaint;
  unsigned m_statusTextsBeforeClock = 0;
};
