#pragma once

#include "cadrelui/ambientcardcover.h"
#include "cadrelui/ambientcurves.h"
#include "cadrelui/ambientglows.h"
#include "cadrelui/ambientpausewatch.h"

#include <QRegion>
#include <QWidget>

class QTimer;

namespace cadrel {

// The main window's quiet animated backdrop: three drifting soft glows and two dashed curves whose
// dashes travel. It animates on a 50 ms timer while visible and motion is on; otherwise it shows
// its composition at time zero. Each tick draws the glows and the dashes at that tick's time and
// repaints only what moved and can be seen: the small boxes the curves' dashes travel in and the
// glows' areas, less what the cards in front of it hide. Each paint scales up the glows' small
// layer; while it moves, every frame draws the dashes' small boxes from copies of the layer
// scaled up once a frame, with the dashes of its phase laid over them.
// Nobody watches a backdrop whose window is minimised or covered: it pauses then. A window that
// is merely inactive is on the screen and keeps the rate.
class AmbientBackground : public QWidget
{
    Q_OBJECT

public:
    explicit AmbientBackground(QWidget *parent = nullptr);

    bool isAnimating() const;

    // One animation step: the composition at t seconds after the start. Repaints and returns
    // the part of the widget that changed since the last step.
    QRegion advanceTo(qreal seconds);
    // Milliseconds between two frames.
    static constexpr int FrameMs = AmbientCurves::FrameMs;
    // Milliseconds between two frames at present, 0 while it does not animate.
    int frameInterval() const;

    // Pixels from which a paint draws the layer in one go rather than in thin bands.
    static constexpr qint64 LayerDrawWholeArea = 300000;
    // Bytes of the images it keeps to paint itself.
    qint64 cachedBytes() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The cards in front of it and its window tell it of their changes here.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    // Whether the backdrop may animate; the kit's motion switch unless a test says otherwise.
    virtual bool motionEnabled() const;
    // Whether the moving dashes are drawn from pictures kept per phase (a test's twin strokes
    // them at every paint).
    virtual bool keepsDashPictures() const { return true; }

private:
    void onTick();
    void updateTimer();
    // The time the glows and the dashes are drawn at while animating (the dashes on the frames'
    // grid, where their pictures are kept), else zero.
    qreal glowTime() const;
    qreal dashTime() const;
    // The curves for the present size and the glows' images for the present pixel ratio.
    void ensureCache();

    QTimer *m_timer;
    qint64 m_startMs;
    qreal m_elapsed = 0;
    bool m_animated = true;
    // Animated composition (motion on, visible), whether or not the timer runs at the moment.
    bool m_moving = false;
    AmbientPauseWatch m_pauseWatch;
    AmbientCardCover m_cardCover;
    // The dashes' boxes less what the cards hide: what every step repaints.
    QRegion m_curvesShown;
    bool m_curvesShownValid = false;
    AmbientGlows m_glows;
    AmbientCurves m_curves;
};

} // namespace cadrel
