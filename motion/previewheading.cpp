/*
 * Paints a car seen from above at the last yaw it was given. setState only stores values and
 * requests a repaint, and paintEvent later takes the header text and the shape from that state.
 */
#include "motion/previewheading.h"

#include "motion/previewpainting.h"

#include "cadrelui/theme/tokens.h"

#include <QPainter>
#include <QPolygonF>

namespace rigvane {

PreviewHeading::PreviewHeading(QWidget *parent)
    : QWidget(parent)
{
}

void PreviewHeading::setState(float yawDeg, bool fresh)
{
    m_yaw = yawDeg;
    m_fresh = fresh;
    update();
}

QString PreviewHeading::valueText() const
{
    return m_fresh ? signedNumber(m_yaw, 0, tr("°")) : tr("no data");
}

void PreviewHeading::paintEvent(QPaintEvent *)
{
    using cadrel::Tokens;
    QPainter p(this);
    drawPreviewPanel(p, rect());
    drawPreviewHeader(p, rect(), tr("Heading"), valueText());
    p.setRenderHint(QPainter::Antialiasing, true);
    // Translate comes before rotate so the car turns about its own middle, not the widget's
    // corner.
    p.translate(width() / 2.0, height() / 2.0 + 12.0);
    p.rotate(m_yaw);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fresh ? Tokens::inverse : Tokens::disabled);
    p.drawRoundedRect(QRectF(-12, -26, 24, 52), 7, 7);
    p.setBrush(Tokens::red);
    p.drawPolygon(QPolygonF({QPointF(0, -37), QPointF(-8, -26), QPointF(8, -26)}));
}

} // namespace rigvane
