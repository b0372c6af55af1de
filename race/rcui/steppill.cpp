/*
 * Paints a clickable pill with a number in a circle and a label beside it. A click only emits the
 * button's signals: the look changes when the owner calls setActive, which repaints on a real
 * change.
 */
#include "steppill.h"

#include "palette.h"
#include "racefont.h"

#include "cadrelui/theme/fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace cadrel::race {

StepPill::StepPill(int number, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_number(number)
    , m_text(text)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(44);
}

void StepPill::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

QSize StepPill::sizeHint() const
{
    // The label starts at x = 48 in paintEvent, so 64 leaves 16 pixels free after it.
    return {QFontMetrics(cadrel::font(16, 600)).horizontalAdvance(m_text) + 64, 44};
}

void StepPill::paintEvent(QPaintEvent *)
{
    const Palette &p = cadrel::race::palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.35);
    painter.setPen(Qt::NoPen);
    if (m_active) {
        painter.setBrush(p.ink);
        // A radius of 22 is half the fixed height of 44, which makes both ends semicircles.
        painter.drawRoundedRect(rect(), 22, 22);
    }
    const QRect circle(6, 6, 32, 32);
    painter.setBrush(m_active ? p.onInk : p.fill);
    painter.drawEllipse(circle);
    painter.setFont(raceFont(20, 700));
    painter.setPen(m_active ? p.ink : p.muted);
    painter.drawText(circle, Qt::AlignCenter, QString::number(m_number));
    painter.setFont(cadrel::font(16, 600));
    painter.setPen(m_active ? p.onInk : p.muted);
    painter.drawText(QRect(48, 0, width() - 48, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace cadrel::race
