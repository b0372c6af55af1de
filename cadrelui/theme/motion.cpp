#include "cadrelui/theme/motion.h"

#include "cadrelui/store/settingssync.h"

#include <QGuiApplication>
#include <QSettings>

namespace cadrel {

namespace {

const QString reduceMotionKey = QStringLiteral("ui/reduceMotion");

} // namespace

Motion::Motion()
    : m_reduced(QSettings().value(reduceMotionKey, false).toBool())
{
}

Motion *Motion::instance()
{
    // Lives until the process ends: widgets connect to it from anywhere.
    static Motion *const motion = new Motion;
    return motion;
}

bool Motion::enabled()
{
    // Asked from paint and timer code: the platform test is done once.
    static const bool headless = [] {
        const QString platform = QGuiApplication::platformName();
        return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    }();
    return !headless && !instance()->reduced();
}

void Motion::setReduced(bool reduced)
{
    if (reduced == m_reduced)
        return;
    m_reduced = reduced;
    rigvane::storeSetting(reduceMotionKey, reduced);
    emit reducedChanged(reduced);
}

int motionMs(int durationMs)
{
    return Motion::enabled() ? durationMs : 0;
}

QEasingCurve kitEasingCurve(qreal firstControlY)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, firstControlY), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace cadrel
