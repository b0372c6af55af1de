#pragma once

#include <QColor>
#include <QList>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QPointer>
#include <QRegion>
#include <QWidget>

class QPainter;
class QTimer;
class QWindow;

namespace cadrel {

// The main window's quiet animated backdrop: three drifting soft glows and two dashed curves whose
// dashes travel. It animates on a 50 ms timer while visible and motion is on; otherwise it shows
// its composition at time zero. Each tick draws the glows and the dashes at that tick's time and
// repaints only what moved and can be seen: the small boxes the curves' dashes travel in and the
// glows' areas, less what the cards in front of it hide. Each glow is drawn once into a small
// image of its own and moved and scaled from there, at every frame, into a layer a sixteenth of
// the window's size that each paint scales up: no gradient is drawn after the first paint and no
// window-sized image is kept. While it moves, every frame draws the dashes' small boxes from
// copies of the layer scaled up once a frame, with the dashes of its phase laid over them.
// Nobody watches a backdrop whose window is minimised or covered (as the platform reports it, or
// by an active window of the program over the whole of it): it pauses then. A window that is
// merely inactive is on the screen and keeps the rate.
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
    // Milliseconds between two frames.
    static constexpr int FrameMs = 50;
    // Milliseconds between two frames at present, 0 while it does not animate.
    int frameInterval() const;

    // Where a glow of size s with its square's top-left and keyframes stands at time t seconds.
    static Glow glowAt(const QPointF &topLeft, qreal size, const QList<Keyframe> &keyframes,
                       qreal periodSeconds, qreal t);
    // The three glows of a widget of the size at time t.
    static QList<Glow> glows(const QSizeF &size, qreal t);
    static void drawGlow(QPainter &painter, const QPointF &topLeft, qreal size,
                         const QList<Keyframe> &keyframes, qreal periodSeconds, const QColor &color,
                         qreal alpha, qreal t);
    // The three glows drawn straight from their gradients at time t, as the cached images
    // stand in for.
    static void drawGlows(QPainter &painter, const QSizeF &size, qreal t);
    // The glows' images are this many times smaller than the glows: a soft gradient scaled up
    // looks the same.
    static constexpr int GlowImageScale = 4;
    // At each glow step the fill and the glows are composed into one opaque image this many
    // times smaller than the widget, and every paint until the next step draws from it scaled
    // up: one plain draw, where each glow was a blend of its own over everything it reached.
    static constexpr int GlowLayerScale = 4;
    // Pixels from which a paint draws the layer in one go rather than in thin bands.
    static constexpr qint64 LayerDrawWholeArea = 300000;
    // Bytes of the images it keeps to paint itself.
    qint64 cachedBytes() const;
    // Both dash patterns are 20 px long and travel 60 and 40 px a second: on the frames' grid
    // the dashes take this many pictures, over and over.
    static constexpr int DashPhases = 1000 / FrameMs;
    static constexpr qreal DashOpacity = 0.9;
    // The phase of the dashes at t seconds, on the frames' grid.
    static int dashPhase(qreal t);
    // How many of those phases the dashes of a curve take before they repeat.
    static int dashPhasesOf(int curve);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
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
    // The window's native surface tells when it is covered; it exists once the window is shown.
    void watchWindow();
    bool isPaused() const;
    bool isCoveredByActiveWindow() const;
    // What the cards in front of the backdrop hide of it, in its coordinates.
    const QRegion &hiddenByCards();
    // Takes the list of cards again; a new list is watched and hides anew.
    void takeCards();
    QRegion hiddenNow() const;
    // The time the glows and the dashes are drawn at while animating (the dashes on the frames'
    // grid, where their pictures are kept), else zero.
    qreal glowTime() const;
    qreal dashTime() const;
    // What the glows cover at t; the last one asked is kept, as each step asks it again.
    QRegion glowRegion(qreal t);
    struct GlowRegionAt
    {
        qreal time = -1;
        QSize size;
        QRegion region;
    };
    GlowRegionAt m_glowRegion;
    // The curves for the present size and the glows' images for the present pixel ratio.
    void ensureCache();

    QTimer *m_timer;
    qint64 m_startMs;
    qreal m_elapsed = 0;
    bool m_animated = true;
    // Animated composition (motion on, visible), whether or not the timer runs at the moment.
    bool m_moving = false;
    // The window's surface was reported not exposed (covered, or off the screen).
    bool m_covered = false;
    QPointer<QWindow> m_watchedWindow;
    static constexpr qint64 CardListMs = 5000;
    bool m_cardsStale = true;
    // The cards and the other opaque panels in front of it.
    QList<QPointer<QWidget>> m_cards;
    qint64 m_cardsTakenMs = -CardListMs;
    QRegion m_hidden;
    bool m_hiddenValid = false;
    // The dashes' boxes less what the cards hide: what every step repaints.
    QRegion m_curvesShown;
    bool m_curvesShownValid = false;
    // Each glow at its own size and in its own colour, drawn once.
    QList<QImage> m_glowImages;
    // The fill and the glows at m_glowLayerTime, GlowLayerScale times smaller than the widget.
    QImage m_glowLayer;
    qreal m_glowLayerTime = -1;
    int m_glowLayerVersion = 0;
    void composeGlowLayer(qreal t);
    // The layer scaled up under each box the dashes travel in, as it stands until the glows'
    // next step: each frame copies these rather than scale the layer anew.
    QList<QImage> m_boxBackgrounds;
    int m_boxBackgroundsVersion = -1;
    void ensureBoxBackgrounds();
    // The box's background with the dashes of the phase laid over it, in a scratch image
    // that the next call reuses.
    QImage boxWithDashes(int piece, int curve, int phase);
    QImage m_boxScratch;
    QPainterPath m_curves[2];
    QRegion m_curveRegion;
    // The pieces' boxes: all that the moving dashes touch.
    QRegion m_dashBoxes;
    // The curves cut into vertical strips, each piece with its length from the curve's start
    // and the box in the strip its dashes can reach.
    struct CurvePiece
    {
        QRect strip;
        QPolygonF line[2];
        qreal startLength[2] = {0, 0};
        QRect box[2];
    };
    static constexpr int CurveStripWidth = 64;
    QList<CurvePiece> m_pieces;
    void buildCurvePieces();
    // Strokes the piece's dashes at t, both curves or only the one given.
    void strokePiece(QPainter &painter, const CurvePiece &piece, qreal t, int only = -1) const;
    // The dashes of one curve in one strip at one phase, made at their first use.
    const QImage &dashPicture(int piece, int curve, int phase);
    QList<QImage> m_dashPictures;
    qreal m_dashRatio = 0;
};

} // namespace cadrel
