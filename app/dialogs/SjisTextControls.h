// The controls of the font test dialog. They keep their text as Shift_JIS
// X0213 bytes, the code page the generated font is keyed by, and draw it
// through the font's own Shift_JIS character map, as the original platform
// drew a dialog whose font is that face. Without the face they draw what the
// original platform drew then: the bytes read in its own code page (CP932),
// where most JIS X0213 additions are not characters, in the toolkit's
// default font.
#pragma once

#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QString>
#include <string>

#include "app/render/SjisTextRenderer.h"
#include "framework/qt/AfxWin.h"

// A raster as an image: ink black, paper transparent.
QImage InkImage(const InkRaster& raster);

// A static text; with WS_BORDER it is the frame of the sample.
class CSjisStatic : public QFrame, public CWindowTextControl {
 public:
  // `renderer` null: the face is not installed.
  CSjisStatic(const CSjisTextRenderer* renderer, QWidget* parent);

  std::string GetWindowText() const override { return m_sjisText; }
  void SetWindowText(const std::string& sjisText) override;

  // What the substitute draws: the text as CP932 reads it.
  const QString& SubstituteText() const { return m_substituteText; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const CSjisTextRenderer* m_renderer;
  std::string m_sjisText;
  QString m_substituteText;
  QImage m_inkImage;  // the text drawn at the current width; null when stale
};

// A push button whose label is drawn the same way.
class CSjisPushButton : public QPushButton, public CWindowTextControl {
 public:
  CSjisPushButton(const CSjisTextRenderer* renderer, QWidget* parent);

  std::string GetWindowText() const override { return m_sjisText; }
  void SetWindowText(const std::string& sjisText) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const CSjisTextRenderer* m_renderer;
  std::string m_sjisText;
  QImage m_inkImage;
};
