#include "cadrelui/ambientbackground.h"

#include "cadrelui/components/paintbands.h"
#include "cadrelui/theme/motion.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace cadrel {

AmbientBackground::AmbientBackground(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_startMs(QDateTime::currentMSecsSinceEpoch())
    , m_pauseWatch(this)
    , m_cardCover(this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer->setInterval(FrameMs);
    connect(m_timer, &QTimer::timeout, this, &AmbientBackground::onTick);
    connect(Motion::instance(), &Motion::reducedChanged, this, [this] {
        updateTimer();
        update();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &AmbientBackground::updateTimer);
}

int AmbientBackground::frameInterval() const
{
    return m_timer->isActive() ? m_timer->interval() : 0;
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
    advanceTo((QDateTime::currentMSecsSinceEpoch() - m_startMs) / 1000.0);
}

QRegion AmbientBackground::advanceTo(qreal seconds)
{
    // Where the glows stood is where they were drawn at the last frame.
    const qreal before = glowTime();
    m_elapsed = seconds;
    if (m_curves.region().isEmpty())
        ensureCache();
    if (m_cardCover.refresh())
        m_curvesShownValid = false;
    const QRegion &hidden = m_cardCover.region();
    if (!m_curvesShownValid) {
        m_curvesShown = (m_curves.dashBoxes() & rect()) - hidden;
        m_curvesShownValid = true;
    }
    const QRegion glowsMoved = m_glows.region(size(), before) + m_glows.region(size(), glowTime());
    const QRegion dirty = m_curvesShown + ((glowsMoved & rect()) - hidden);
    update(dirty);
    return dirty;
}

qreal AmbientBackground::glowTime() const
{
    return m_moving ? m_elapsed : 0.0;
}

qreal AmbientBackground::dashTime() const
{
    if (!m_moving)
        return 0.0;
    // On the frames' grid, where the dashes take one of their phases' pictures.
    return std::round(m_elapsed * 1000.0 / FrameMs) * FrameMs / 1000.0;
}

void AmbientBackground::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_curves.forgetLayout();
    m_curvesShownValid = false;
}

void AmbientBackground::ensureCache()
{
    m_curves.ensureLaidOut(size());
    m_glows.ensureImages(devicePixelRatioF());
}

qint64 AmbientBackground::cachedBytes() const
{
    return m_glows.cachedBytes() + m_curves.cachedBytes();
}

void AmbientBackground::updateTimer()
{
    const bool moving = m_animated && isVisible() && motionEnabled();
    const bool run = moving && !m_pauseWatch.isPaused();
    if (run != m_timer->isActive()) {
        if (run)
            m_timer->start();
        else
            m_timer->stop();
    }
    if (moving == m_moving)
        return;
    m_moving = moving;
    // From the still composition to the animated one or back: everything changes.
    update();
}

bool AmbientBackground::eventFilter(QObject *watched, QEvent *event)
{
    m_cardCover.noteEvent(event->type());
    if (m_pauseWatch.noteEvent(watched, event))
        updateTimer();
    return QWidget::eventFilter(watched, event);
}

void AmbientBackground::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->added() || event->removed())
        m_cardCover.noteChildChange();
}

void AmbientBackground::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_pauseWatch.watchWindow();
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
    // The backdrop as a window of its own is told of its minimising here.
    if (event->type() == QEvent::WindowStateChange)
        updateTimer();
}

void AmbientBackground::paintEvent(QPaintEvent *event)
{
    ensureCache();
    m_glows.compose(size(), devicePixelRatioF(), glowTime());
    QPainter painter(this);
    // While the dashes move, the boxes they travel in are drawn from copies of the layer scaled
    // once a frame, the dashes of the phase laid over them, each box once; the layer is
    // scaled up only outside them. A small repaint of the still picture takes the boxes'
    // copies too.
    const qreal t = dashTime();
    const int phase = m_moving && keepsDashPictures() ? AmbientCurves::dashPhase(t) : -1;
    const QRegion &region = event->region();
    const bool fromBoxes = m_curves.hasPieces()
        && (phase >= 0 || regionArea(region & rect()) < LayerDrawWholeArea);
    const QRegion fromLayer = fromBoxes ? region - m_curves.dashBoxes() : region;
    // The layer scaled up: the glows' large area in one draw, which the raster engine shares
    // out to its helper threads; anything small in bands too thin for the helpers, as waking
    // them costs more than their few pixels. The one draw covers the boxes too, so they come
    // after it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRect &band : paintBands(fromLayer, rect(), LayerDrawWholeArea)) {
        painter.setClipRect(band);
        painter.drawImage(QRectF(rect()), m_glows.layer());
    }
    painter.setClipping(false);
    if (fromBoxes)
        m_curves.drawBoxes(painter, region, phase, m_glows.layer(), m_glows.layerVersion(), rect(),
                           devicePixelRatioF());
    // Outside the boxes there are no dashes to draw.
    const bool dashesDrawn = fromBoxes && phase >= 0;

    const QRegion curves = event->region() & m_curves.region();
    if (curves.isEmpty() || dashesDrawn)
        return;
    // The still picture (or a twin that keeps no pictures) strokes its dashes.
    m_curves.strokeDashes(painter, curves, t);
}

} // namespace cadrel
