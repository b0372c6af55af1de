/*
 * Measures, elides and paints a rounded button of fixed 40 px height. The setters store new state
 * and request a repaint; those that affect the width also renew the layout hint and the tooltip.
 * shownTexts() decides what survives at a given width, and painting and tooltip both take its
 * answer, so they agree. The size hints, shownTexts() and paintEvent() rely on the same fonts,
 * paddings and gaps, so a change to one has to reach the others.
 */
#include "pill.h"

#include "palette.h"

#include "cadrelui/theme/fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace cadrel::race {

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
    // The base class holds a copy of the text, while painting and measuring read m_text.
    setText(text);
    updateGeometry();
    updateToolTip();
    update();
}

// Selection changes colours only, so neither the layout hint nor the tooltip needs renewing.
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
    updateToolTip();
    update();
}

QSize Pill::sizeHint() const
{
    int width = QFontMetrics(cadrel::font(m_outlined ? 14 : 15, 600)).horizontalAdvance(m_text);
    // 44 is the text start of 30 plus 14 on the right; 32 is 16 on both sides. Without dots, a 60
    // px text and a 30 px sub-text give 60 + 32 + 30 + 8 = 130; shownTexts(130) then has 98 px of
    // room, exactly 60 + 8 + 30, so nothing is cut.
    width += m_dotKind != 0 ? 44 : 32;
    if (!m_subText.isEmpty())
        width += QFontMetrics(cadrel::font(13, 400)).horizontalAdvance(m_subText) + 8;
    if (m_trailingDot)
        width += 16;
    return {width, 40};
}

QSize Pill::minimumSizeHint() const
{
    const QFontMetrics metrics(cadrel::font(m_outlined ? 14 : 15, 600));
    const int few = metrics.horizontalAdvance(m_text.left(3) + QStringLiteral("…"));
    // The cap at sizeHint() matters for very short texts: "Ab" would otherwise demand the width of
    // "Ab…", more than it needs in full. No room is reserved for the sub-text.
    return {std::min(sizeHint().width(), textStart() + few + rightPadding() + trailingRoom()), 40};
}

Pill::Shown Pill::shownTexts(int width) const
{
    const QFontMetrics textMetrics(cadrel::font(m_outlined ? 14 : 15, 600));
    const QFontMetrics subMetrics(cadrel::font(13, 400));
    // What the text may use: the pill less its dot, its right padding and a trailing dot.
    const int room = width - textStart() - rightPadding() - trailingRoom();
    const int textAdvance = textMetrics.horizontalAdvance(m_text);
    Shown shown;
    if (m_subText.isEmpty()) {
        shown.text = textAdvance <= room ? m_text : textMetrics.elidedText(m_text, Qt::ElideRight, room);
    } else if (textAdvance + 8 + subMetrics.horizontalAdvance(m_subText) <= room) {
        shown.text = m_text;
        shown.subText = m_subText;
    } else if (textAdvance <= room) {
        // The name matters more than its count: the count shortens first.
        shown.text = m_text;
        const QString sub = subMetrics.elidedText(m_subText, Qt::ElideRight, room - textAdvance - 8);
        // A lone ellipsis tells the reader nothing, so the sub-text is then left out.
        if (sub != QStringLiteral("…"))
            shown.subText = sub;
    } else {
        shown.text = textMetrics.elidedText(m_text, Qt::ElideRight, room);
    }
    // A sub-text left out entirely counts as cut too, because shown.subText is empty while
    // m_subText is not.
    shown.cut = shown.text != m_text || shown.subText != m_subText;
    return shown;
}

void Pill::updateToolTip()
{
    const Shown shown = shownTexts(width());
    const QString whole = m_subText.isEmpty() ? m_text : m_text + QLatin1Char(' ') + m_subText;
    // An empty string removes the tooltip once everything fits again.
    setToolTip(shown.cut ? whole : QString());
}

void Pill::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    updateToolTip();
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
    const Palette &p = cadrel::race::palette();
    const bool enabled = isEnabled();
    // A disabled pill is painted as unselected even while m_selected stays true.
    const bool on = m_selected && enabled;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The inset is half the 1.5 px pen, which keeps the outline inside the widget.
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
    // Has to match textStart(): 16 without a dot, or 30 with one, which is 14 of margin, 8 of dot
    // and 8 of gap.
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

    const Shown shown = shownTexts(width());
    const QFont textFont = cadrel::font(m_outlined ? 14 : 15, 600);
    const int textAdvance = QFontMetrics(textFont).horizontalAdvance(shown.text);
    painter.setFont(textFont);
    painter.setPen(textColor);
    painter.drawText(QRect(x, 0, textAdvance + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, shown.text);
    x += textAdvance + 8;

    if (!shown.subText.isEmpty()) {
        const QFont subFont = cadrel::font(13, 400);
        const int subAdvance = QFontMetrics(subFont).horizontalAdvance(shown.subText);
        painter.setFont(subFont);
        painter.setPen(on ? p.onInkMuted : p.muted);
        painter.drawText(QRect(x, 0, subAdvance + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, shown.subText);
        x += subAdvance + 8;
    }

    // x already includes the 8 px gap after the last text, so gap and dot together fill the 16 px
    // of trailingRoom().
    if (m_trailingDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.greenText);
        painter.drawEllipse(QRectF(x, (height() - 8) / 2.0, 8, 8));
    }
}

} // namespace cadrel::race
