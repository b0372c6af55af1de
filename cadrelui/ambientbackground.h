#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

class QPainter;
class QTimer;

namespace cadrel {

// The main window's quiet animated backdrop: three drifting soft glows and two dashed curves whose
// dashes travel. It animates on a 50 ms timer while visible and motion is on; otherwise it shows
// its composition at time zero.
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
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Whether the backdrop may animate; the kit's motion switch unless a test says otherwise.
    virtual bool motionEnabled() const;

private:
    void onTick();
    void updateTimer();

    QTimer *m_timer;
    qint64 m_startMs;
    qreal m_elapsed = 0;
    bool m_animated = true;
};

} // namespace cadrel
