/*
 * Paints a sidebar item by hand and keeps its face in a PaintCache. The setters and the hover
 * events only change a flag and ask for an update; paintEvent then builds a key from those flags
 * and the text, and has paintFace draw the picture for it. The live dot is a child widget, placed
 * on resize and not part of the painted face.
 */
#include "cadrelui/navbutton.h"

#include "cadrelui/components/dot.h"
#include "cadrelui/components/paintcache.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace cadrel {

NavButton::NavButton(const QString &text, QWidget *parent, IconKind kind)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_dot(new Dot(this, 6))
    , m_face(new PaintCache(this))
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Names the item when only its icon shows. It is taken once: a later setText changes the
    // painted label but not the tooltip.
    setToolTip(text);
    m_dot->setColor(Tokens::green);
    m_dot->hide();
}

void NavButton::setActive(bool active)
{
    m_active = active;
    update();
}

// Expanding again leaves the dot hidden; showing it is up to the code that uses liveDot().
void NavButton::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    if (collapsed)
        m_dot->hide();
    update();
}

QSize NavButton::sizeHint() const
{
    return {200, 40};
}

void NavButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // Keeps the dot at the right edge, centred vertically: at 200 by 40 it sits at (182, 17). The
    // 6 matches the size given to Dot in the constructor.
    m_dot->move(width() - 18, (height() - 6) / 2);
}

void NavButton::paintEvent(QPaintEvent *event)
{
    // Holds the member state paintFace reads that can change, such as "100" and the text for an
    // active, unhovered, expanded item. The kind is fixed at construction and stays out. A new
    // flag that alters the face must be added here, or its change would not alter the key.
    const QString key = QStringLiteral("%1%2%3").arg(int(m_active)).arg(int(m_hovered)).arg(int(m_collapsed)) + text();
    m_face->picture(size(), key, [this](QPainter &p) { paintFace(p); });
    QPainter painter(this);
    m_face->draw(painter, event->region());
}

void NavButton::paintFace(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal cy = r.center().y();

    painter.setPen(Qt::NoPen);
    if (m_active && m_kind == Info) {
        painter.setBrush(Tokens::inverse);
        painter.drawRoundedRect(r, 10, 10);
    } else if (m_hovered && !m_active) {
        QColor hover = Tokens::inverse;
        hover.setAlphaF(0.04f);
        painter.setBrush(hover);
        painter.drawRoundedRect(r, 10, 10);
    }

    // Drops the background's brush, which would otherwise fill the icon outlines below.
    painter.setBrush(Qt::NoBrush);
    qreal textStart = 40;
    switch (m_kind) {
    case Info: {
        const QColor color = m_active ? Tokens::onInverse : Tokens::faint;
        painter.setPen(QPen(color, 1.5));
        painter.drawEllipse(QPointF(20, cy), 7.25, 7.25);
        painter.setFont(cadrel::font(10, 700));
        painter.drawText(QRectF(12, cy - 8, 16, 16), Qt::AlignCenter, QStringLiteral("i"));
        break;
    }
    case Moon: {
        painter.setPen(QPen(Tokens::faint, 1.5, Qt::SolidLine, Qt::RoundCap));
        QPainterPath outer;
        outer.addEllipse(QPointF(20, cy), 7, 7);
        // The second circle is offset up and right and crosses the first one's edge, so
        // subtracting it leaves a crescent.
        QPainterPath bite;
        bite.addEllipse(QPointF(24, cy - 3.5), 6, 6);
        painter.drawPath(outer.subtracted(bite));
        break;
    }
    case Sun: {
        painter.setPen(QPen(Tokens::faint, 1.5, Qt::SolidLine, Qt::RoundCap));
        const QPointF centre(20, cy);
        painter.drawEllipse(centre, 3.5, 3.5);
        // Eight rays, 45 degrees apart, each from 5.8 to 7.8 pixels off the centre. With y growing
        // downwards, k = 2 points straight down.
        for (int k = 0; k < 8; ++k) {
            const qreal angle = k * 45.0 * 3.14159265358979323846 / 180.0;
            const QPointF direction(std::cos(angle), std::sin(angle));
            painter.drawLine(centre + direction * 5.8, centre + direction * 7.8);
        }
        break;
    }
    case Ring:
        painter.setPen(QPen(m_active ? Tokens::accent : QColor(0xC3, 0xCA, 0xD4), 1.5));
        painter.drawEllipse(QPointF(16, cy), 3.25, 3.25);
        textStart = 32;
        break;
    }

    if (!m_collapsed) {
        painter.setFont(cadrel::font(14, 500));
        painter.setPen(m_active ? Tokens::onInverse : Tokens::inkSoft);
        // Stops 24 pixels before the right edge to keep clear of the dot: a Ring item 200 wide has
        // its text between 32 and 176, and the dot starts at 182.
        painter.drawText(QRectF(textStart, 0, width() - textStart - 24, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

void NavButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace cadrel
