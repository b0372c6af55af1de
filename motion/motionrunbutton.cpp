/*
 * Draws the normal button, then lays a translucent accent bar over it, clipped to rounded corners;
 * progress is a plain field, so whoever changes it must also call update().
 */
#include "motion/motionrunbutton.h"

#include "cadrelui/theme/tokens.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace rigvane {

MotionRunButton::MotionRunButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
}

void MotionRunButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (progress <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    painter.setClipPath(clip);
    QColor fill = cadrel::Tokens::accent;
    fill.setAlphaF(0.35f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // At 0.25 a button 200 pixels wide gets a 50 pixel bar; values above 1 stop at full width.
    painter.drawRect(QRectF(0, 0, width() * std::min(progress, 1.0), height()));
}

} // namespace rigvane
