#include "StaticText.h"

#include <QPainter>
#include <QStyle>

CStaticText::CStaticText(const std::string& text, QWidget* parent) : QFrame(parent), m_text(text) {}

void CStaticText::SetWindowText(const std::string& text) {
  if (text == m_text) return;
  m_text = text;
  m_drawnTextStale = true;
  // One request until the next paint is enough.
  if (!m_updatePending) {
    m_updatePending = true;
    update();
  }
}

QString CStaticText::Text() const {
  if (m_drawnTextStale) {
    m_drawnText = QString::fromStdString(m_text);
    m_drawnTextStale = false;
  }
  return m_drawnText;
}

void CStaticText::paintEvent(QPaintEvent* event) {
  m_updatePending = false;
  QFrame::paintEvent(event);  // the border, when there is one
  QPainter painter(this);
  // A Windows static text wraps at its width and clips what does not fit.
  style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(),
                        isEnabled(), Text(), QPalette::WindowText);
}
