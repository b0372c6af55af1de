#include "cadrelui/ambientbackground.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/coverageblend.h"
#include "cadrelui/components/paintbands.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/tokens.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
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

QRgb dashColor(int curve)
{
    return curve == 0 ? qRgb(159, 196, 227) : qRgb(188, 208, 226);
}

// The two curves, designed on a 1600×1000 canvas: the points stretch with the widget, the pens
// do not.
QPainterPath curvePath(int index, qreal w, qreal h)
{
    const auto at = [w, h](qreal x, qreal y) { return QPointF(x * w / 1600.0, y * h / 1000.0); };
    if (index == 0) {
        QPainterPath first(at(-40, 760));
        first.cubicTo(at(300, 640), at(520, 900), at(820, 720));
        first.cubicTo(at(1120, 540), at(1300, 420), at(1660, 560));
        return first;
    }
    QPainterPath second(at(-40, 820));
    second.cubicTo(at(340, 700), at(560, 960), at(860, 780));
    second.cubicTo(at(1160, 600), at(1320, 500), at(1660, 640));
    return second;
}

// The band a curve's dashes can touch: short boxes along it, a few pixels wider than the pen
// and its antialiasing. Short enough that where the curve climbs its boxes stay thin, and few
// enough that the region stays cheap to clip to for every widget that repaints over it.
QRegion curveBand(const QPainterPath &path)
{
    const int segments = std::max(12, int(std::ceil(path.length() / 96.0)));
    QRegion band;
    QPointF previous = path.pointAtPercent(0);
    for (int k = 1; k <= segments; ++k) {
        const QPointF next = path.pointAtPercent(qreal(k) / segments);
        band += QRectF(previous, next).normalized().adjusted(-4, -4, 4, 4).toAlignedRect();
        previous = next;
    }
    return band;
}

// What a glow covers: its disc, in bands a little larger than the circle; the corners of its
// square stay untouched (the gradient has faded out there).
QRegion discRegion(const QPointF &centre, qreal radius)
{
    constexpr qreal BandHeight = 40;
    QRegion disc;
    const qreal r = radius + 1;
    for (qreal top = centre.y() - r; top < centre.y() + r; top += BandHeight) {
        const qreal bottom = std::min(top + BandHeight, centre.y() + r);
        // The band is as wide as the circle where it comes nearest the centre.
        const qreal nearest = top <= centre.y() && centre.y() <= bottom
            ? 0
            : std::min(std::abs(top - centre.y()), std::abs(bottom - centre.y()));
        const qreal half = std::sqrt(std::max<qreal>(0, r * r - nearest * nearest)) + 1;
        disc += QRectF(centre.x() - half, top, 2 * half, bottom - top).toAlignedRect();
    }
    return disc;
}

} // namespace

AmbientBackground::AmbientBackground(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_startMs(QDateTime::currentMSecsSinceEpoch())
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
    if (m_curveRegion.isEmpty())
        ensureCache();
    const QRegion &hidden = hiddenByCards();
    if (!m_curvesShownValid) {
        m_curvesShown = (m_dashBoxes & rect()) - hidden;
        m_curvesShownValid = true;
    }
    const QRegion glowsMoved = glowRegion(before) + glowRegion(glowTime());
    const QRegion dirty = m_curvesShown + ((glowsMoved & rect()) - hidden);
    update(dirty);
    return dirty;
}

const QRegion &AmbientBackground::hiddenByCards()
{
    // Walking the whole tree every frame costs more than the paint it saves: the list is taken
    // again when a card or a parent of one gains or loses a child, and now and then for a card
    // elsewhere. A card newer than the list is painted around, which only costs.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_cardsStale || now - m_cardsTakenMs >= CardListMs || now < m_cardsTakenMs) {
        takeCards();
        m_cardsTakenMs = now;
        m_cardsStale = false;
    }
    // What they hide changes only with the layout, which the cards and their parents are
    // watched for.
    if (!m_hiddenValid) {
        m_hidden = hiddenNow();
        m_hiddenValid = true;
        m_curvesShownValid = false;
    }
    return m_hidden;
}

void AmbientBackground::takeCards()
{
    QList<QWidget *> cards;
    const QList<QWidget *> widgets = findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // Every card, whatever it hides now (its region is made later, when it counts).
        if (qobject_cast<Card *>(widget) || !opaqueBodyOf(widget).isEmpty())
            cards.append(widget);
    }
    bool same = cards.size() == m_cards.size();
    for (qsizetype i = 0; same && i < cards.size(); ++i)
        same = cards.at(i) == m_cards.at(i).data();
    if (same)
        return;
    m_cards.clear();
    for (QWidget *card : std::as_const(cards)) {
        m_cards.append(card);
        // Installing a filter twice keeps one.
        for (QWidget *w = card; w && w != this; w = w->parentWidget())
            w->installEventFilter(this);
    }
    m_hiddenValid = false;
}

QRegion AmbientBackground::hiddenNow() const
{
    QRegion hidden;
    for (const QPointer<QWidget> &card : std::as_const(m_cards)) {
        // A card in a window of its own (a popup, a dialog) hides nothing of this one.
        if (!card || !card->isVisible() || card->window() != window())
            continue;
        QRegion body = opaqueBodyOf(card);
        if (body.isEmpty())
            continue;
        // A page fading in is see-through, cards and all.
        bool seeThrough = false;
        for (QWidget *w = card->parentWidget(); w && w != this && !seeThrough; w = w->parentWidget())
            seeThrough = w->graphicsEffect() != nullptr;
        if (seeThrough)
            continue;
        body &= card->visibleRegion();
        hidden += body.translated(card->mapTo(this, QPoint(0, 0)));
    }
    return hidden;
}

qreal AmbientBackground::glowTime() const
{
    return m_moving ? m_elapsed : 0.0;
}

QRegion AmbientBackground::glowRegion(qreal t)
{
    if (m_glowRegion.time == t && m_glowRegion.size == size())
        return m_glowRegion.region;
    QRegion region;
    for (const Glow &glow : glows(size(), t)) {
        if (glow.radius > 0)
            region += discRegion(glow.centre, glow.radius);
    }
    m_glowRegion = {t, size(), region};
    return region;
}

void AmbientBackground::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_curveRegion = QRegion();
    m_curvesShownValid = false;
}

void AmbientBackground::ensureCache()
{
    if (m_curveRegion.isEmpty()) {
        for (int i = 0; i < 2; ++i) {
            m_curves[i] = curvePath(i, width(), height());
            m_curveRegion += curveBand(m_curves[i]);
        }
        buildCurvePieces();
        m_dashPictures.clear();
    }
    const qreal ratio = devicePixelRatioF();
    if (!m_glowImages.isEmpty() && m_glowImages.first().devicePixelRatio() == ratio)
        return;
    m_glowImages.clear();
    for (const GlowSpec &spec : glowSpecs()) {
        // The gradient at its still size, centred in a square image.
        const int side = std::max(2, int(std::ceil(spec.size * ratio / GlowImageScale)));
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            drawGlow(painter, QPointF(0, 0), side, {}, 0, spec.color, spec.alpha, 0);
        }
        image.setDevicePixelRatio(ratio);
        m_glowImages.append(image);
    }
}

void AmbientBackground::composeGlowLayer(qreal t)
{
    const QSize layerSize(std::max(1, int(std::ceil(width() * devicePixelRatioF() / GlowLayerScale))),
                          std::max(1, int(std::ceil(height() * devicePixelRatioF() / GlowLayerScale))));
    if (m_glowLayerTime == t && m_glowLayer.size() == layerSize)
        return;
    if (m_glowLayer.size() != layerSize)
        m_glowLayer = QImage(layerSize, QImage::Format_RGB32);
    m_glowLayerTime = t;
    ++m_glowLayerVersion;
    m_glowLayer.fill(Tokens::bg);
    QPainter painter(&m_glowLayer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(qreal(layerSize.width()) / std::max(1, width()),
                  qreal(layerSize.height()) / std::max(1, height()));
    const QList<Glow> now = glows(size(), t);
    for (int i = 0; i < now.size() && i < m_glowImages.size(); ++i) {
        const Glow &glow = now.at(i);
        if (glow.radius > 0)
            painter.drawImage(QRectF(glow.centre.x() - glow.radius, glow.centre.y() - glow.radius,
                                     2 * glow.radius, 2 * glow.radius),
                              m_glowImages.at(i));
    }
}

void AmbientBackground::ensureBoxBackgrounds()
{
    if (m_boxBackgroundsVersion == m_glowLayerVersion && m_boxBackgrounds.size() == 2 * m_pieces.size())
        return;
    m_boxBackgroundsVersion = m_glowLayerVersion;
    m_boxBackgrounds.resize(2 * m_pieces.size());
    const qreal ratio = devicePixelRatioF();
    for (int k = 0; k < m_pieces.size(); ++k) {
        for (int i = 0; i < 2; ++i) {
            const QRect &box = m_pieces.at(k).box[i];
            QImage &image = m_boxBackgrounds[2 * k + i];
            if (box.isEmpty()) {
                image = QImage();
                continue;
            }
            const QSize pixels = (QSizeF(box.size()) * ratio).toSize();
            if (image.size() != pixels || image.devicePixelRatio() != ratio) {
                image = QImage(pixels, QImage::Format_RGB32);
                image.setDevicePixelRatio(ratio);
            }
            // Sampled at the very points the whole layer's draw samples it.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.translate(-box.topLeft());
            painter.drawImage(QRectF(rect()), m_glowLayer);
        }
    }
}

QImage AmbientBackground::boxWithDashes(int piece, int curve, int phase)
{
    const QImage &background = m_boxBackgrounds.at(2 * piece + curve);
    if (m_boxScratch.width() < background.width() || m_boxScratch.height() < background.height())
        m_boxScratch = QImage(std::max(m_boxScratch.width(), background.width()),
                              std::max(m_boxScratch.height(), background.height()), QImage::Format_RGB32);
    // A view of the scratch image at the box's size: nothing allocated per frame.
    QImage composed(m_boxScratch.bits(), background.width(), background.height(),
                    m_boxScratch.bytesPerLine(), QImage::Format_RGB32);
    composed.setDevicePixelRatio(background.devicePixelRatio());
    for (int y = 0; y < background.height(); ++y)
        std::copy_n(background.constScanLine(y), background.bytesPerLine(), composed.scanLine(y));
    // Both curves' dashes where the two boxes of the strip overlap, in the order they are
    // drawn elsewhere: the box drawn last keeps the other's dashes.
    const qreal ratio = background.devicePixelRatio();
    const QRect &box = m_pieces.at(piece).box[curve];
    for (int i = 0; i < 2; ++i) {
        const QRect &other = m_pieces.at(piece).box[i];
        if (other.isEmpty() || !other.intersects(box))
            continue;
        const QImage &picture = dashPicture(piece, i, phase % dashPhasesOf(i));
        if (!picture.isNull())
            blendCoverage(composed, (QPointF(other.topLeft() - box.topLeft()) * ratio).toPoint(), picture,
                          dashColor(i));
    }
    return composed;
}

qint64 AmbientBackground::cachedBytes() const
{
    qint64 bytes = m_glowLayer.sizeInBytes();
    for (const QImage &image : m_boxBackgrounds)
        bytes += image.sizeInBytes();
    for (const QImage &image : m_glowImages)
        bytes += image.sizeInBytes();
    for (const QImage &image : m_dashPictures)
        bytes += image.sizeInBytes();
    return bytes;
}

void AmbientBackground::drawGlows(QPainter &painter, const QSizeF &size, qreal t)
{
    const QList<GlowSpec> &specs = glowSpecs();
    for (int i = 0; i < specs.size(); ++i)
        drawGlow(painter, glowTopLeft(i, size.width(), size.height()), specs[i].size, specs[i].keyframes,
                 specs[i].period, specs[i].color, specs[i].alpha, t);
}

bool AmbientBackground::isPaused() const
{
    return window()->isMinimized() || m_covered || isCoveredByActiveWindow();
}

bool AmbientBackground::isCoveredByActiveWindow() const
{
    // Not every platform reports a covered window; one of the program's own is known: the
    // active window is on top, and the full-screen dashboard hides the main window whole.
    const QWindow *mine = window()->windowHandle();
    const QWindow *active = QGuiApplication::focusWindow();
    return mine && active && active != mine && active->isVisible()
        && active->frameGeometry().contains(mine->frameGeometry());
}

void AmbientBackground::updateTimer()
{
    const bool moving = m_animated && isVisible() && motionEnabled();
    const bool run = moving && !isPaused();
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

void AmbientBackground::watchWindow()
{
    QWindow *handle = window()->windowHandle();
    if (!handle || handle == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = handle;
    handle->installEventFilter(this);
    if (window() != this)
        window()->installEventFilter(this);
}

bool AmbientBackground::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // A card or one of its parents moved, showed, hid, or took or lost a child: a graphics
    // effect (a dimmed card, a fading page) is one; the opaque body is a property.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
    case QEvent::DynamicPropertyChange:
        m_hiddenValid = false;
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        m_hiddenValid = false;
        m_cardsStale = true;
        break;
    default:
        break;
    }
    if (watched == m_watchedWindow && event->type() == QEvent::Expose) {
        m_covered = !m_watchedWindow->isExposed();
        updateTimer();
    } else if (watched == window() && event->type() == QEvent::WindowStateChange) {
        updateTimer();
    }
    return QWidget::eventFilter(watched, event);
}

void AmbientBackground::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->added() || event->removed()) {
        m_cardsStale = true;
        m_hiddenValid = false;
    }
}

void AmbientBackground::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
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
    ensureCache();
    composeGlowLayer(glowTime());
    QPainter painter(this);
    // While the dashes move, the boxes they travel in are drawn from copies of the layer scaled
    // once a frame, the dashes of the phase laid over them, each box once; the layer is
    // scaled up only outside them. A small repaint of the still picture takes the boxes'
    // copies too.
    const qreal t = dashTime();
    const int phase = m_moving && keepsDashPictures() ? dashPhase(t) : -1;
    const QRegion &region = event->region();
    const bool fromBoxes = !m_pieces.isEmpty()
        && (phase >= 0 || regionArea(region & rect()) < LayerDrawWholeArea);
    const QRegion fromLayer = fromBoxes ? region - m_dashBoxes : region;
    // The layer scaled up: the glows' large area in one draw, which the raster engine shares
    // out to its helper threads; anything small in bands too thin for the helpers, as waking
    // them costs more than their few pixels. The one draw covers the boxes too, so they come
    // after it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRect &band : paintBands(fromLayer, rect(), LayerDrawWholeArea)) {
        painter.setClipRect(band);
        painter.drawImage(QRectF(rect()), m_glowLayer);
    }
    painter.setClipping(false);
    if (fromBoxes) {
        ensureBoxBackgrounds();
        for (int k = 0; k < m_pieces.size(); ++k) {
            for (int i = 0; i < 2; ++i) {
                const QRect &box = m_pieces.at(k).box[i];
                if (!box.isEmpty() && region.intersects(box))
                    painter.drawImage(box.topLeft(), phase < 0 ? m_boxBackgrounds.at(2 * k + i)
                                                               : boxWithDashes(k, i, phase));
            }
        }
    }
    // Outside the boxes there are no dashes to draw.
    const bool dashesDrawn = fromBoxes && phase >= 0;

    const QRegion curves = event->region() & m_curveRegion;
    if (curves.isEmpty() || dashesDrawn)
        return;
    // The still picture (or a twin that keeps no pictures) strokes its dashes. Stroking costs
    // by the length of the line, wherever the clip is: only the strips with something to
    // repaint are stroked, each piece with the dash phase it has along the whole curve, so the
    // strips join seamlessly.
    for (const CurvePiece &piece : std::as_const(m_pieces)) {
        const QRegion clip = curves & piece.strip;
        if (clip.isEmpty())
            continue;
        painter.setClipRegion(clip);
        strokePiece(painter, piece, t);
    }
}

namespace {

QPen dashPen(int curve, qreal t)
{
    QPen pen(QColor(dashColor(curve)), curve == 0 ? 1.4 : 1.2);
    pen.setDashPattern(curve == 0 ? QList<qreal>{6 / 1.4, 10} : QList<qreal>{2 / 1.2, 15});
    pen.setDashOffset(curve == 0 ? std::fmod(t, 40.0) / 40.0 * 2400.0 / 1.4
                                 : -std::fmod(t, 60.0) / 60.0 * 2400.0 / 1.2);
    return pen;
}

} // namespace

void AmbientBackground::strokePiece(QPainter &painter, const CurvePiece &piece, qreal t,
                                    int only) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setOpacity(DashOpacity);
    for (int i = 0; i < 2; ++i) {
        if (piece.line[i].size() < 2 || (only >= 0 && i != only))
            continue;
        QPen pen = dashPen(i, t);
        pen.setDashOffset(pen.dashOffset() + piece.startLength[i] / pen.widthF());
        painter.setPen(pen);
        painter.drawPolyline(piece.line[i]);
    }
}

qreal AmbientBackground::dashTime() const
{
    if (!m_moving)
        return 0.0;
    // On the frames' grid, where the dashes take one of DashPhases pictures.
    return std::round(m_elapsed * 1000.0 / FrameMs) * FrameMs / 1000.0;
}

int AmbientBackground::dashPhasesOf(int curve)
{
    // 60 px a second: three periods a second; 40 px a second: two, each one half the phases.
    return curve == 0 ? DashPhases : DashPhases / 2;
}

int AmbientBackground::dashPhase(qreal t)
{
    const qint64 frame = qint64(std::llround(t * 1000.0 / FrameMs));
    return int(((frame % DashPhases) + DashPhases) % DashPhases);
}

const QImage &AmbientBackground::dashPicture(int piece, int curve, int phase)
{
    const qreal ratio = devicePixelRatioF();
    if (m_dashRatio != ratio) {
        m_dashPictures.clear();
        m_dashRatio = ratio;
    }
    if (m_dashPictures.isEmpty())
        m_dashPictures.resize(m_pieces.size() * 2 * DashPhases);
    QImage &picture = m_dashPictures[(piece * 2 + curve) * DashPhases + phase];
    Q_ASSERT(phase < dashPhasesOf(curve));
    const CurvePiece &p = m_pieces.at(piece);
    if (!picture.isNull() || p.box[curve].isEmpty())
        return picture;
    // Stroked as the paint would stroke it, with its clip, into a clear image; kept as one
    // byte a pixel: the pen's colour at each pixel's coverage.
    QImage stroke((p.box[curve].size() * ratio), QImage::Format_ARGB32_Premultiplied);
    stroke.setDevicePixelRatio(ratio);
    stroke.fill(Qt::transparent);
    {
        QPainter painter(&stroke);
        painter.translate(-p.box[curve].topLeft());
        painter.setClipRegion(m_curveRegion & p.strip);
        strokePiece(painter, p, qreal(phase) * FrameMs / 1000.0, curve);
    }
    picture = QImage(stroke.size(), QImage::Format_Indexed8);
    const QRgb color = dashColor(curve);
    QList<QRgb> table(256);
    for (int a = 0; a < 256; ++a)
        table[a] = qRgba(qRed(color), qGreen(color), qBlue(color), a);
    picture.setColorTable(table);
    for (int y = 0; y < stroke.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(stroke.constScanLine(y));
        uchar *to = picture.scanLine(y);
        for (int x = 0; x < stroke.width(); ++x)
            to[x] = uchar(qAlpha(from[x]));
    }
    picture.setDevicePixelRatio(ratio);
    return picture;
}

void AmbientBackground::buildCurvePieces()
{
    // Wider than a dash with its caps and antialiasing: every dash that touches a strip is
    // stroked whole in it.
    constexpr qreal Margin = 12;
    QPolygonF lines[2];
    QList<qreal> lengths[2];
    for (int i = 0; i < 2; ++i) {
        const QList<QPolygonF> polygons = m_curves[i].toSubpathPolygons();
        if (!polygons.isEmpty())
            lines[i] = polygons.first();
        qreal length = 0;
        for (int k = 0; k < lines[i].size(); ++k) {
            if (k > 0)
                length += QLineF(lines[i][k - 1], lines[i][k]).length();
            lengths[i].append(length);
        }
    }
    m_pieces.clear();
    for (int x = 0; x < width(); x += CurveStripWidth) {
        CurvePiece piece;
        piece.strip = QRect(x, 0, CurveStripWidth, height());
        for (int i = 0; i < 2; ++i) {
            // The curves run from left to right: the points near the strip are one run.
            int first = -1;
            int last = -1;
            for (int k = 0; k < lines[i].size(); ++k) {
                const qreal px = lines[i][k].x();
                if (px >= x - Margin && px <= x + CurveStripWidth + Margin) {
                    if (first < 0)
                        first = k;
                    last = k;
                }
            }
            if (first < 0)
                continue;
            first = std::max(0, first - 1);
            last = std::min(int(lines[i].size()) - 1, last + 1);
            piece.line[i] = lines[i].mid(first, last - first + 1);
            piece.startLength[i] = lengths[i][first];
            // The pen, its square caps and their antialiasing stay within 3 px of the line.
            piece.box[i] = piece.line[i].boundingRect().adjusted(-3, -3, 3, 3).toAlignedRect()
                & (m_curveRegion & piece.strip).boundingRect();
        }
        m_pieces.append(piece);
    }
    m_dashBoxes = QRegion();
    for (const CurvePiece &piece : std::as_const(m_pieces))
        m_dashBoxes = m_dashBoxes.united(piece.box[0]).united(piece.box[1]);
    m_boxBackgrounds.clear();
}

} // namespace cadrel
