#include "car/ffbbar.h"

#include "cadrelui/theme/tokens.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace rigvane {

FfbBar::FfbBar(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(22);
}

void FfbBar::setValue(float level)
{
    // A non-finite level would poison the drawing: it reads as no force.
    const float v = std::isfinite(level) ? std::clamp(level, -1.0f, 1.0f) : 0.0f;
    if (v == m_value)
        return;
    m_value = v;
    update();
}

void FfbBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = std::min(10, height());
    const QRectF track(0, (height() - h) / 2.0, width(), h);
    p.setPen(Qt::NoPen);
    // Theme colours, so the bar reads on the dark theme's card as on the light one.
    p.setBrush(cadrel::Tokens::subtle);
    p.drawRoundedRect(track, h / 2, h / 2);

    const double cx = track.center().x();
    const double w = track.width() * 0.5 * std::fabs(m_value);
    if (w > 0.5) {
        const QRectF level = m_value > 0 ? QRectF(cx, track.top(), w, h)
                                         : QRectF(cx - w, track.top(), w, h);
        p.setBrush(cadrel::Tokens::ink);
        p.drawRoundedRect(level, h / 2, h / 2);
    }

    p.setPen(QPen(cadrel::Tokens::disabled, 2));
    const double x = std::round(cx) + 0.5;
    p.drawLine(QPointF(x, track.top() - 2), QPointF(x, track.bottom() + 2));
}

} // namespace rigvane
