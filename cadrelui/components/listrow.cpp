/*
 * Draws a clickable row by hand, working inwards from the right edge: chevron, trailing text, then
 * title and subtitle in the room left between. The title is the button's own text; the setters and
 * hover events change state and ask for a repaint, and paintEvent reads it all back.
 */
#include "cadrelui/components/listrow.h"

#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace cadrel {

ListRow::ListRow(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The height is fixed to the size hint's, while the width takes what the parent offers.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ListRow::setSubtitle(const QString &text)
{
    m_subtitle = text;
    // The hint's height depends on whether there is a subtitle, so the parent layout must ask
    // again; the trailing text does not affect it.
    updateGeometry();
    update();
}

void ListRow::setTrailingText(const QString &text)
{
    m_trailing = text;
    update();
}

QSize ListRow::sizeHint() const
{
    return QSize(200, m_subtitle.isEmpty() ? 44 : 56);
}

void ListRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ListRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ListRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const bool enabled = isEnabled();

    // A pressed row takes the pressed colour even while hovered, and a disabled one gets no
    // background.
    if (enabled && (m_hovered || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? Tokens::subtle : Tokens::bg);
        p.drawRoundedRect(r, 10, 10);
    }
    const QColor ink = enabled ? Tokens::ink : Tokens::disabled;

    // The right edge still free, moved left as parts are drawn. In a row 200 wide the chevron ends
    // at 188 and the trailing text at 172; if that text is 40 wide, a becomes 120 and the title
    // gets 108, from 12 to 120.
    qreal a = r.right() - 12;
    const qreal cy = r.center().y();
    QPen chevronPen(enabled ? Tokens::faint : Tokens::disabled, 1.6);
    chevronPen.setCapStyle(Qt::RoundCap);
    chevronPen.setJoinStyle(Qt::RoundJoin);
    p.setPen(chevronPen);
    p.setBrush(Qt::NoBrush);
    QPainterPath chevron;
    chevron.moveTo(a - 4, cy - 4.5);
    chevron.lineTo(a, cy);
    chevron.lineTo(a - 4, cy + 4.5);
    p.drawPath(chevron);
    a -= 16;

    if (!m_trailing.isEmpty()) {
        const QFont trailingFont = cadrel::monoFont(12, 400);
        p.setFont(trailingFont);
        p.setPen(Tokens::faint);
        p.drawText(QRectF(r.left(), 0, a - r.left(), height()), Qt::AlignRight | Qt::AlignVCenter, m_trailing);
        // The texts end where the trailing text begins, not under it.
        a -= QFontMetrics(trailingFont).horizontalAdvance(m_trailing) + 12;
    }
    // A narrow row or long trailing text can push a below the left padding, so the room is held at
    // zero.
    const int room = std::max(0, int(a) - 12);

    const QFont titleFont = cadrel::font(14, 500);
    p.setFont(titleFont);
    p.setPen(ink);
    const QString title = QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, room);
    if (m_subtitle.isEmpty()) {
        p.drawText(QRectF(12, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        return;
    }
    const int h = height();
    // The two lines meet around the middle: at height 56 the title sits on the bottom of a box
    // ending at 29 and the subtitle starts at 31.
    p.drawText(QRectF(12, 0, room, h / 2 + 1), Qt::AlignLeft | Qt::AlignBottom, title);
    const QFont subtitleFont = cadrel::font(12.5, 400);
    p.setFont(subtitleFont);
    p.setPen(Tokens::faint);
    const QString elided = QFontMetrics(subtitleFont).elidedText(m_subtitle, Qt::ElideRight, room);
    p.drawText(QRectF(12, h / 2 + 3, room, h / 2), Qt::AlignLeft | Qt::AlignTop, elided);
}

} // namespace cadrel
