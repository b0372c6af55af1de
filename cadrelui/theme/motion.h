#pragma once

#include <QEasingCurve>
#include <QObject>

namespace cadrel {

// Whether the kit's animations may run. Off while the user asks for reduced motion ("ui/reduceMotion")
// and always off on the headless platforms ("offscreen", "minimal"), so tests see end states at once.
class Motion : public QObject
{
    Q_OBJECT
public:
    static Motion *instance();
    static bool enabled();

    bool reduced() const { return m_reduced; }
    void setReduced(bool reduced);

signals:
    void reducedChanged(bool reduced);

private:
    Motion();

    bool m_reduced = false;
};

// The duration when motion is enabled, else 0 (so an animation jumps to its end values).
int motionMs(int durationMs);

// The easing every kit and chrome animation shares: one cubic segment with control points
// (0.2, firstControlY) and (0.2, 1.0). The sidebar's width animation passes 0.7.
QEasingCurve kitEasingCurve(qreal firstControlY = 0.8);

} // namespace cadrel
