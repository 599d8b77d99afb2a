#include "SjisTextControls.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "app/charset/Iconv.h"

namespace {

// What the substitute shows: the bytes read as the system's own code page.
QString SubstituteForm(const std::string& sjisText) {
  return QString::fromStdString(Cp932ToUtf8Replacing(sjisText));
}

QString UnicodeForm(const std::string& sjisText) {
  std::string utf8;
  // A byte sequence that is not Shift_JIS X0213 is drawn as the bytes it
  // holds, one replacement mark per bad sequence.
  if (!SjisX0213ToUtf8(sjisText, &utf8)) return QString::fromLatin1(sjisText.c_str());
  return QString::fromStdString(utf8);
}

}  // namespace

QImage InkImage(const InkRaster& raster) {
  QImage image(std::max(raster.width, 1), std::max(raster.height, 1), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (int y = 0; y < raster.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < raster.width; ++x) {
      if (raster.At(x, y)) line[x] = qRgb(0, 0, 0);
    }
  }
  return image;
}

CSjisStatic::CSjisStatic(const CSjisTextRenderer* renderer, QWidget* parent)
    : QFrame(parent), m_renderer(renderer) {}

void CSjisStatic::SetWindowText(const std::string& sjisText) {
  if (sjisText == m_sjisText) return;
  m_sjisText = sjisText;
  m_substituteText = SubstituteForm(sjisText);
  m_inkImage = QImage();
  update();
}

void CSjisStatic::resizeEvent(QResizeEvent* event) {
  m_inkImage = QImage();  // wrapped at the old width
  QFrame::resizeEvent(event);
}

void CSjisStatic::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);  // the border, when there is one
  QPainter painter(this);
  const QRect text = contentsRect();
  painter.setClipRect(text);
  if (!m_renderer) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_substituteText);
    return;
  }
  // An LF breaks the line; a line wider than the control wraps before the
  // character that does not fit, as a Windows static text wraps.
  if (m_inkImage.isNull()) m_inkImage = InkImage(m_renderer->Render(m_sjisText, text.width()));
  painter.drawImage(text.topLeft(), m_inkImage);
}

CSjisPushButton::CSjisPushButton(const CSjisTextRenderer* renderer, QWidget* parent)
    : QPushButton(parent), m_renderer(renderer) {}

void CSjisPushButton::SetWindowText(const std::string& sjisText) {
  if (sjisText == m_sjisText && !text().isEmpty()) return;
  m_sjisText = sjisText;
  // Also what the substitute draws, and what accessibility tools read.
  setText(m_renderer ? UnicodeForm(sjisText) : SubstituteForm(sjisText));
  m_inkImage = m_renderer ? InkImage(m_renderer->Render(m_sjisText)) : QImage();
  update();
}

void CSjisPushButton::paintEvent(QPaintEvent* event) {
  if (!m_renderer) {
    QPushButton::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();  // the face draws the label
  painter.drawControl(QStyle::CE_PushButton, option);
  QRect label = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  QRect image(QPoint(), m_inkImage.size());
  image.moveCenter(label.center());
  painter.drawImage(image.topLeft(), m_inkImage);
}
