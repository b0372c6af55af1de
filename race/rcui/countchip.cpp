/*
 * Draws a dot, a count and a label side by side and reports the width they need. The size hint and
 * the painting measure the count with the same font, so a change to fonts or offsets has to be
 * made in both.
 */
#include "countchip.h"

#include "paintdot.h"
#include "palette.h"

#include "cadrelui/theme/fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace cadrel::race {

CountChip::CountChip(int dotKind, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_dotKind(dotKind)
    , m_label(label)
{
    setFixedHeight(32);
}

void CountChip::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    // The preferred width depends on the digits of the count, so the layout has to ask for it
    // again, as when 9 becomes 10.
    updateGeometry();
    update();
}

QSize CountChip::sizeHint() const
{
    const int countWidth = QFontMetrics(cadrel::font(13, 600)).horizontalAdvance(QString::number(m_count));
    const int labelWidth = QFontMetrics(cadrel::font(13, 400)).horizontalAdvance(m_label);
    // The 39 is made of 24 before the count, 5 between count and label, and 10 after the label.
    return {countWidth + labelWidth + 39, 32};
}

void CountChip::paintEvent(QPaintEvent *)
{
    const Palette &p = cadrel::race::palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.card);
    painter.drawRoundedRect(rect(), 16, 16);
    paintDot(painter, QRectF(10, 12, 8, 8), m_dotKind);
    const QString countText = QString::number(m_count);
    const QFont countFont = cadrel::font(13, 600);
    painter.setFont(countFont);
    painter.setPen(p.ink);
    painter.drawText(QRect(24, 0, 60, height()), Qt::AlignLeft | Qt::AlignVCenter, countText);
    const int x = 29 + QFontMetrics(countFont).horizontalAdvance(countText);
    painter.setFont(cadrel::font(13, 400));
    painter.setPen(p.muted);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

} // namespace cadrel::race
