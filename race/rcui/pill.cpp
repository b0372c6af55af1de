#include "pill.h"

#include "palette.h"

#include "cadrelui/theme/fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace rcui {

Pill::Pill(QWidget *parent, bool outlined)
    : QAbstractButton(parent)
    , m_outlined(outlined)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
}

void Pill::setContent(const QString &text, const QString &subText, int dotKind)
{
    if (text == m_text && subText == m_subText && dotKind == m_dotKind)
        return;
    m_text = text;
    m_subText = subText;
    m_dotKind = dotKind;
    setText(text);
    updateGeometry();
    update();
}

void Pill::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void Pill::setTrailingDot(bool on)
{
    if (on == m_trailingDot)
        return;
    m_trailingDot = on;
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const
{
    int width = QFontMetrics(cadrel::font(m_outlined ? 14 : 15, 600)).horizontalAdvance(m_text);
    width += m_dotKind != 0 ? 44 : 32;
    if (!m_subText.isEmpty())
        width += QFontMetrics(cadrel::font(13, 400)).horizontalAdvance(m_subText) + 8;
    if (m_trailingDot)
        width += 16;
    return {width, 40};
}

void Pill::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Pill::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Pill::paintEvent(QPaintEvent *)
{
    const Palette &p = rcui::palette();
    const bool enabled = isEnabled();
    const bool on = m_selected && enabled;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF body = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (m_outlined && on) {
        // Selected text is in the on-ink colour, which reads only on an ink body.
        painter.setPen(QPen(p.ink, 1.5));
        painter.setBrush(p.ink);
    } else if (m_outlined) {
        painter.setPen(QPen(enabled ? p.stroke : p.line, 1.5));
        painter.setBrush(m_hovered && enabled ? QBrush(p.fill) : QBrush(Qt::transparent));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(on ? p.ink : p.fill);
    }
    painter.drawRoundedRect(body, 20, 20);

    const QColor textColor = on ? p.onInk : (enabled ? p.ink : p.muted);
    int x = 16;
    if (m_dotKind != 0) {
        const QRectF dot(14, (height() - 8) / 2.0, 8, 8);
        if (m_dotKind == 2) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(p.stroke, 1.5));
            painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_dotKind == 3 ? p.greenText : p.green);
            painter.drawEllipse(dot);
        }
        x = 30;
    }

    const QFont textFont = cadrel::font(m_outlined ? 14 : 15, 600);
    const int textAdvance = QFontMetrics(textFont).horizontalAdvance(m_text);
    painter.setFont(textFont);
    painter.setPen(textColor);
    painter.drawText(QRect(x, 0, textAdvance + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    x += textAdvance + 8;

    if (!m_subText.isEmpty()) {
        const QFont subFont = cadrel::font(13, 400);
        const int subAdvance = QFontMetrics(subFont).horizontalAdvance(m_subText);
        painter.setFont(subFont);
        painter.setPen(on ? p.onInkMuted : p.muted);
        painter.drawText(QRect(x, 0, subAdvance + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, m_subText);
        x += subAdvance + 8;
    }

    if (m_trailingDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.greenText);
        painter.drawEllipse(QRectF(x, (height() - 8) / 2.0, 8, 8));
    }
}

} // namespace rcui
