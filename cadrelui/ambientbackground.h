#pragma once

#include <QColor>
#include <QList>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRegion>
#include <QWidget>

class QPainter;
class QTimer;

namespace cadrel {

// The main window's quiet animated backdrop: three drifting soft glows and two dashed curves whose
// dashes travel. It animates on a 100 ms timer while visible and motion is on; otherwise it shows
// its composition at time zero. Each tick repaints only what moved: the thin bands around the
// curves, and the glows' areas when they take their next step (four a second: they drift so
// slowly and softly that the eye sees no steps). The fill and the glows come from a cached image.
class AmbientBackground : public QWidget
{
    Q_OBJECT

public:
    struct Keyframe
    {
        qreal phase;
        qreal dx;
        qreal dy;
        qreal scale;
    };

    struct Glow
    {
        QPointF centre;
        qreal radius;
    };

    explicit AmbientBackground(QWidget *parent = nullptr);

    bool isAnimating() const;

    // One animation step: the composition at t seconds after the start. Repaints and returns
    // the part of the widget that changed since the last step.
    QRegion advanceTo(qreal seconds);
    // Milliseconds between two frames: the faint dashes travel at most 6 px a frame.
    static constexpr int FrameMs = 100;
    // Seconds between two steps of the glows.
    static constexpr qreal GlowStepSeconds = 0.25;

    // Where a glow of size s with its square's top-left and keyframes stands at time t seconds.
    static Glow glowAt(const QPointF &topLeft, qreal size, const QList<Keyframe> &keyframes,
                       qreal periodSeconds, qreal t);
    // The three glows of a widget of the size at time t.
    static QList<Glow> glows(const QSizeF &size, qreal t);
    static void drawGlow(QPainter &painter, const QPointF &topLeft, qreal size,
                         const QList<Keyframe> &keyframes, qreal periodSeconds, const QColor &color,
                         qreal alpha, qreal t);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Whether the backdrop may animate; the kit's motion switch unless a test says otherwise.
    virtual bool motionEnabled() const;

private:
    void onTick();
    void updateTimer();
    // The time the glows and the dashes are drawn at: their step's while animating, else zero.
    qreal glowTime() const;
    qreal dashTime() const;
    QRegion glowRegion(qreal t) const;
    void ensureLayers();

    QTimer *m_timer;
    qint64 m_startMs;
    qreal m_elapsed = 0;
    qreal m_glowElapsed = 0;
    bool m_animated = true;
    // Fill and glows at m_layerTime for the present size; null when it must be drawn again.
    QImage m_layer;
    qreal m_layerTime = -1;
    QPainterPath m_curves[2];
    QRegion m_curveRegion;
};

} // namespace cadrel
