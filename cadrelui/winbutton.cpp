/*
 * Draws a window button by hand: a fill while hovered and a glyph chosen by its kind. The hover
 * events and setMaximized only change a flag and ask for an update; paintEvent reads the flags and
 * places the glyph around the button's centre.
 */
#include "cadrelui/winbutton.h"

#include "cadrelui/theme/tokens.h"

#include <QPainter>
#include <QPainterPath>

namespace cadrel {

WinButton::WinButton(Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setFixedSize(46, 38);
    setAttribute(Qt::WA_Hover);
    // A click must not take the keyboard focus from the widget in use.
    setFocusPolicy(Qt::NoFocus);
}

void WinButton::setMaximized(bool maximized)
{
    if (maximized == m_maximized)
        return;
    m_maximized = maximized;
    update();
}

void WinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal cx = r.center().x();
    const qreal cy = r.center().y();

    QColor glyph = Tokens::muted;
    if (m_hovered) {
        if (m_kind == Close) {
            painter.fillRect(r, Tokens::red);
            glyph = Qt::white;
        } else {
            QColor hover = Tokens::inverse;
            // At 6% opacity the fill only tints what lies beneath.
            hover.setAlphaF(0.06f);
            painter.fillRect(r, hover);
        }
    }

    painter.setPen(QPen(glyph, 1));
    painter.setBrush(Qt::NoBrush);
    switch (m_kind) {
    case Minimize:
        // The centre lies at y 19, between two pixel rows; the added half puts the line fully on
        // one row at scale 1.
        painter.drawLine(QPointF(cx - 5, cy + 0.5), QPointF(cx + 5, cy + 0.5));
        break;
    case Maximize:
        if (!m_maximized) {
            painter.drawRoundedRect(QRectF(cx - 4.5, cy - 4.5, 9, 9), 2, 2);
        } else {
            // Only the rear square's top and right edges are drawn, as the front one would cover
            // the rest. It stands out by 2 pixels on both sides.
            QPainterPath behind;
            behind.moveTo(cx - 2.5, cy - 4.5);
            behind.lineTo(cx + 3.5, cy - 4.5);
            behind.quadTo(cx + 5, cy - 4.5, cx + 5, cy - 3);
            behind.lineTo(cx + 5, cy + 3);
            painter.drawPath(behind);
            painter.drawRoundedRect(QRectF(cx - 4.5, cy - 2.5, 7.5, 7.5), 1.5, 1.5);
        }
        break;
    case Close:
        painter.setPen(QPen(glyph, 1.1));
        painter.drawLine(QPointF(cx - 5, cy - 5), QPointF(cx + 5, cy + 5));
        painter.drawLine(QPointF(cx + 5, cy - 5), QPointF(cx - 5, cy + 5));
        break;
    }
}

void WinButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WinButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace cadrel
