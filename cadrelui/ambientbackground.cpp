#include "cadrelui/ambientbackground.h"

#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/tokens.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>

#include <cmath>

namespace cadrel {

namespace {

struct GlowSpec
{
    QColor color;
    qreal size;
    qreal period;
    qreal alpha;
    QList<AmbientBackground::Keyframe> keyframes;
};

const QList<GlowSpec> &glowSpecs()
{
    static const QList<GlowSpec> specs = {
        {QColor(76, 194, 255), 620, 16, 0.48,
         {{0, 0, 0, 1}, {0.33, -260, 160, 1.25}, {0.66, -80, 260, 0.95}, {1, 0, 0, 1}}},
        {QColor(76, 194, 255), 520, 20, 0.32, {{0, 0, 0, 1}, {0.5, 320, -180, 1.2}, {1, 0, 0, 1}}},
        {QColor(255, 47, 44), 380, 13, 0.16, {{0, 0, 0, 1}, {0.5, -220, -160, 1.3}, {1, 0, 0, 1}}},
    };
    return specs;
}

QPointF glowTopLeft(int index, qreal w, qreal h)
{
    switch (index) {
    case 0:
        return {w + 140 - 620, -180};
    case 1:
        return {180, h + 220 - 520};
    default:
        return {w - 0.22 * w - 380, h - 0.08 * h - 380};
    }
}

} // namespace

AmbientBackground::AmbientBackground(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_startMs(QDateTime::currentMSecsSinceEpoch())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &AmbientBackground::onTick);
    connect(Motion::instance(), &Motion::reducedChanged, this, [this] {
        updateTimer();
        update();
    });
}

bool AmbientBackground::isAnimating() const
{
    return m_timer->isActive();
}

bool AmbientBackground::motionEnabled() const
{
    return Motion::enabled();
}

void AmbientBackground::onTick()
{
    if (window()->isMinimized())
        return;
    m_elapsed = (QDateTime::currentMSecsSinceEpoch() - m_startMs) / 1000.0;
    update();
}

void AmbientBackground::updateTimer()
{
    const bool run = m_animated && isVisible() && motionEnabled();
    if (run && !m_timer->isActive())
        m_timer->start();
    else if (!run)
        m_timer->stop();
}

void AmbientBackground::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void AmbientBackground::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void AmbientBackground::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}

AmbientBackground::Glow AmbientBackground::glowAt(const QPointF &topLeft, qreal size,
                                                  const QList<Keyframe> &keyframes,
                                                  qreal periodSeconds, qreal t)
{
    const qreal p = periodSeconds > 0 ? std::fmod(t, periodSeconds) / periodSeconds : 0.0;
    qreal dx = 0;
    qreal dy = 0;
    qreal scale = 1;
    for (int i = 0; i + 1 < keyframes.size(); ++i) {
        const Keyframe &a = keyframes.at(i);
        const Keyframe &b = keyframes.at(i + 1);
        if (a.phase <= p && p <= b.phase) {
            const qreal span = b.phase - a.phase;
            const qreal h = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(span > 0 ? (p - a.phase) / span : 0);
            dx = a.dx + (b.dx - a.dx) * h;
            dy = a.dy + (b.dy - a.dy) * h;
            scale = a.scale + (b.scale - a.scale) * h;
            break;
        }
    }
    const qreal r = size / 2 * scale;
    return {QPointF(topLeft.x() + size / 2 + dx, topLeft.y() + size / 2 + dy), r};
}

QList<AmbientBackground::Glow> AmbientBackground::glows(const QSizeF &size, qreal t)
{
    QList<Glow> result;
    const QList<GlowSpec> &specs = glowSpecs();
    for (int i = 0; i < specs.size(); ++i)
        result.append(glowAt(glowTopLeft(i, size.width(), size.height()), specs[i].size, specs[i].keyframes,
                             specs[i].period, t));
    return result;
}

void AmbientBackground::drawGlow(QPainter &painter, const QPointF &topLeft, qreal size,
                                 const QList<Keyframe> &keyframes, qreal periodSeconds,
                                 const QColor &color, qreal alpha, qreal t)
{
    const Glow glow = glowAt(topLeft, size, keyframes, periodSeconds, t);
    if (glow.radius <= 0)
        return;
    QRadialGradient gradient(glow.centre, glow.radius);
    QColor inner = color;
    inner.setAlphaF(float(alpha));
    QColor outer = color;
    outer.setAlphaF(0);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(glow.centre, glow.radius, glow.radius);
}

void AmbientBackground::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRegion(event->region());
    const qreal w = width();
    const qreal h = height();
    const qreal t = m_timer->isActive() ? m_elapsed : 0.0;

    painter.fillRect(rect(), Tokens::bg);

    const QList<GlowSpec> &specs = glowSpecs();
    for (int i = 0; i < specs.size(); ++i)
        drawGlow(painter, glowTopLeft(i, w, h), specs[i].size, specs[i].keyframes, specs[i].period,
                 specs[i].color, specs[i].alpha, t);

    // The curves are designed on a 1600×1000 canvas; the points stretch with the widget, the
    // pens do not.
    const auto at = [w, h](qreal x, qreal y) { return QPointF(x * w / 1600.0, y * h / 1000.0); };
    painter.setBrush(Qt::NoBrush);
    painter.setOpacity(0.9);

    QPainterPath first(at(-40, 760));
    first.cubicTo(at(300, 640), at(520, 900), at(820, 720));
    first.cubicTo(at(1120, 540), at(1300, 420), at(1660, 560));
    QPen firstPen(QColor(159, 196, 227), 1.4);
    firstPen.setDashPattern({6 / 1.4, 10});
    firstPen.setDashOffset(std::fmod(t, 40.0) / 40.0 * 2400.0 / 1.4);
    painter.setPen(firstPen);
    painter.drawPath(first);

    QPainterPath second(at(-40, 820));
    second.cubicTo(at(340, 700), at(560, 960), at(860, 780));
    second.cubicTo(at(1160, 600), at(1320, 500), at(1660, 640));
    QPen secondPen(QColor(188, 208, 226), 1.2);
    secondPen.setDashPattern({2 / 1.2, 15});
    secondPen.setDashOffset(-std::fmod(t, 60.0) / 60.0 * 2400.0 / 1.2);
    painter.setPen(secondPen);
    painter.drawPath(second);
}

} // namespace cadrel
