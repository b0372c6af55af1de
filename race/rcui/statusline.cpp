/*
 * Draws a dot and one line of text, both drawn according to the same kind number. setStatus stores
 * the pair and asks for a new layout and a repaint; sizeHint and paintEvent share one font and dot
 * size, so the measured width fits what is drawn.
 */
#include "statusline.h"

#include "paintdot.h"

#include "cadrelui/theme/fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace cadrel::race {

StatusLine::StatusLine(QWidget *parent, int fontSize)
    : QWidget(parent)
    , m_fontSize(fontSize)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusLine::setStatus(const QString &text, int kind)
{
    if (text == m_text && kind == m_kind)
        return;
    m_text = text;
    m_kind = kind;
    updateGeometry();
    update();
}

QSize StatusLine::sizeHint() const
{
    const int advance = QFontMetrics(cadrel::font(m_fontSize, 600)).horizontalAdvance(m_text);
    // Twelve is the 6 pixel gap left in painting plus 6 spare: at font size 13, a 50 pixel text
    // asks for 70 by 21.
    return {advance + dotDiameter() + 12, m_fontSize + 8};
}

void StatusLine::paintEvent(QPaintEvent *)
{
    const int d = dotDiameter();
    QPainter painter(this);
    paintDot(painter, QRectF(0, (height() - d) / 2.0, d, d), m_kind);
    const QFont font = cadrel::font(m_fontSize, 600);
    const int textWidth = width() - d - 6;
    painter.setFont(font);
    painter.setPen(statusColor(m_kind));
    painter.drawText(QRect(d + 6, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(m_text, Qt::ElideRight, textWidth));
}

} // namespace cadrel::race
