/*
 * Draws a row of five lamps, the first m_lit of them filled red and the rest as outlined discs.
 * The widget's size is fixed from diameter and gap at construction.
 */
#include "lights.h"

#include "palette.h"

#include <QPainter>

namespace cadrel::race {

Lights::Lights(QWidget *parent, int diameter, int gap)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_gap(gap)
{
    setFixedSize(sizeHint());
}

void Lights::setLit(int lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

QSize Lights::sizeHint() const
{
    // Five lamps, four gaps and a margin of 4 on each side: diameter 20 and gap 10 give 148 by 28.
    return {5 * m_diameter + 4 * m_gap + 8, m_diameter + 8};
}

void Lights::paintEvent(QPaintEvent *)
{
    const Palette &p = cadrel::race::palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i) {
        const QRectF square(4 + i * (m_diameter + m_gap), 4, m_diameter, m_diameter);
        if (i < m_lit) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(p.red);
            painter.drawEllipse(square);
        } else {
            painter.setPen(QPen(p.line, 2));
            painter.setBrush(p.fill);
            // Half of the 2 wide outline falls outside the ellipse, so insetting by 1 keeps unlit
            // lamps as large as lit ones.
            painter.drawEllipse(square.adjusted(1, 1, -1, -1));
        }
    }
}

} // namespace cadrel::race
