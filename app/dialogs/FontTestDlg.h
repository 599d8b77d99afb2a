// CFontTestDlg: shows the sample text in the installed generated font, so the
// user can judge the font by eye. Every text of the dialog is drawn in the
// face that the template names, "Zelmio-12", when it is installed.
#pragma once

#include <memory>
#include <string>

#include "framework/qt/AfxWin.h"

class CSjisTextRenderer;

class CFontTestDlg : public CDialog {
 public:
  explicit CFontTestDlg(QWidget* pParent = nullptr);
  ~CFontTestDlg() override;

  std::string m_strSample;  // bound to the frame, control 1002

  // Whether the template's face is installed and draws the dialog's texts;
  // otherwise a substitute draws them in Unicode.
  bool DrawsWithTemplateFace() const { return m_face != nullptr; }
  // The line above the frame that says the face is not installed; null
  // when it is, or before the dialog has started.
  QWidget* FaceNotInstalledLine() const { return m_faceNotInstalledLine; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  bool OnInitDialog() override;
  QWidget* CreateControl(const DialogControl& control, const QFont& dialogFont, QWidget* parent) override;
  QSize GetDialogBaseUnits(const QFont& dialogFont) const override;

  DECLARE_MESSAGE_MAP()

 private:
  // The template's face at the template's pixel size; null when the face is
  // not installed or cannot draw Shift_JIS.
  std::unique_ptr<CSjisTextRenderer> m_face;
  QWidget* m_faceNotInstalledLine = nullptr;  // owned by the window

  void ShowFaceNotInstalled();
};
