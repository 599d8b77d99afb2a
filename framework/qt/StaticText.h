// CStaticText: the predefined static text control. It draws its text as a
// QLabel does (the style's item text, wrapped at the control's width), but
// keeps the text in the bytes that the dialog hands it: a status line that
// changes thousands of times a second during a conversion then costs a byte
// copy per change, and the conversion to UTF-16 happens only when it is drawn.
#pragma once

#include <QFrame>
#include <QString>
#include <string>

#include "AfxWin.h"

class CStaticText : public QFrame, public CWindowTextControl {
 public:
  CStaticText(const std::string& text, QWidget* parent);

  std::string GetWindowText() const override { return m_text; }
  void SetWindowText(const std::string& text) override;

  // The text as it is drawn.
  QString Text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string m_text;  // UTF-8
  mutable QString m_drawnText;
  mutable bool m_drawnTextStale = true;
  bool m_updatePending = false;
};
