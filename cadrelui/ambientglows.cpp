/*
 * Works out where the backdrop's three soft glows stand at a given time and paints them cheaply.
 * glowAt turns keyframes into a centre and radius, and painting and repaint region both take their
 * geometry from it, so they agree on what a step touches. ensureImages keeps one picture of each
 * gradient for the current pixel ratio; compose stretches these into a small opaque layer, so they
 * must be made first or the layer holds the background alone. Each new composition raises
 * m_layerVersion, which tells holders of scaled copies that theirs are stale.
 */
#include "cadrelui/ambientglows.h"

#include "cadrelui/theme/tokens.h"

#include <QEasingCurve>
#include <QPainter>
#include <QRadialGradient>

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
    QList<AmbientGlows::Keyframe> keyframes;
};

const QList<GlowSpec> &glowSpecs()
{
    // The first and last keyframes of each glow are equal, so its loop closes without a jump.
    static const QList<GlowSpec> specs = {
        {QColor(76, 194, 255), 620, 16, 0.48,
         {{0, 0, 0, 1}, {0.33, -260, 160, 1.25}, {0.66, -80, 260, 0.95}, {1, 0, 0, 1}}},
        {QColor(76, 194, 255), 520, 20, 0.32, {{0, 0, 0, 1}, {0.5, 320, -180, 1.2}, {1, 0, 0, 1}}},
        {QColor(255, 47, 44), 380, 13, 0.16, {{0, 0, 0, 1}, {0.5, -220, -160, 1.3}, {1, 0, 0, 1}}},
    };
    return specs;
}

// The resting corner of each glow's square. At 1600 by 1000 they are (1120, -180), (180, 700) and
// (868, 540). The 620, 520 and 380 repeat the diameters in glowSpecs and must change with them.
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
        // For a radius of 99, r is 100: the band from 100 to 60 above the centre is widest at 60,
        // so half is 80 + 1. The max keeps rounding from giving sqrt a negative number.
        const qreal half = std::sqrt(std::max<qreal>(0, r * r - nearest * nearest)) + 1;
        disc += QRectF(centre.x() - half, top, 2 * half, bottom - top).toAlignedRect();
    }
    return disc;
}

} // namespace

// Eases between the two keyframes around the loop's phase. The second glow at 25 s of its 20 s
// period has phase 0.25, halfway to its middle keyframe: it is shifted by (160, -90) and its
// radius is 260 * 1.1 = 286. With no keyframes or no period it rests at its still place and size.
AmbientGlows::Glow AmbientGlows::glowAt(const QPointF &topLeft, qreal size,
                                        const QList<Keyframe> &keyframes, qreal periodSeconds,
                                        qreal t)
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

QList<AmbientGlows::Glow> AmbientGlows::glows(const QSizeF &size, qreal t)
{
    QList<Glow> result;
    const QList<GlowSpec> &specs = glowSpecs();
    for (int i = 0; i < specs.size(); ++i)
        result.append(glowAt(glowTopLeft(i, size.width(), size.height()), specs[i].size, specs[i].keyframes,
                             specs[i].period, t));
    return result;
}

void AmbientGlows::drawGlow(QPainter &painter, const QPointF &topLeft, qreal size,
                            const QList<Keyframe> &keyframes, qreal periodSeconds,
                            const QColor &color, qreal alpha, qreal t)
{
    const Glow glow = glowAt(topLeft, size, keyframes, periodSeconds, t);
    if (glow.radius <= 0)
        return;
    QRadialGradient gradient(glow.centre, glow.radius);
    QColor inner = color;
    inner.setAlphaF(float(alpha));
    // Same colour at zero alpha, so the rim fades out without shifting in hue.
    QColor outer = color;
    outer.setAlphaF(0);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(glow.centre, glow.radius, glow.radius);
}

void AmbientGlows::drawGlows(QPainter &painter, const QSizeF &size, qreal t)
{
    const QList<GlowSpec> &specs = glowSpecs();
    for (int i = 0; i < specs.size(); ++i)
        drawGlow(painter, glowTopLeft(i, size.width(), size.height()), specs[i].size, specs[i].keyframes,
                 specs[i].period, specs[i].color, specs[i].alpha, t);
}

void AmbientGlows::ensureImages(qreal ratio)
{
    if (!m_images.isEmpty() && m_images.first().devicePixelRatio() == ratio)
        return;
    m_images.clear();
    for (const GlowSpec &spec : glowSpecs()) {
        // The gradient at its still size, centred in a square image.
        const int side = std::max(2, int(std::ceil(spec.size * ratio / GlowImageScale)));
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // No keyframes and no period: the glow at rest, filling the square.
            drawGlow(painter, QPointF(0, 0), side, {}, 0, spec.color, spec.alpha, 0);
        }
        // Set only after painting, as side already counts device pixels; set earlier, the painter
        // would scale the disc beyond the image.
        image.setDevicePixelRatio(ratio);
        m_images.append(image);
    }
}

void AmbientGlows::compose(const QSize &size, qreal ratio, qreal t)
{
    const QSize layerSize(std::max(1, int(std::ceil(size.width() * ratio / GlowLayerScale))),
                          std::max(1, int(std::ceil(size.height() * ratio / GlowLayerScale))));
    // The still picture stays at time zero, so its repaints reuse the layer and its version.
    if (m_layerTime == t && m_layer.size() == layerSize)
        return;
    if (m_layer.size() != layerSize)
        m_layer = QImage(layerSize, QImage::Format_RGB32);
    m_layerTime = t;
    ++m_layerVersion;
    m_layer.fill(Tokens::bg);
    QPainter painter(&m_layer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The layer's size was rounded up, so each axis gets its own scale to make the widget fill it
    // exactly.
    painter.scale(qreal(layerSize.width()) / std::max(1, size.width()),
                  qreal(layerSize.height()) / std::max(1, size.height()));
    const QList<Glow> now = glows(size, t);
    for (int i = 0; i < now.size() && i < m_images.size(); ++i) {
        const Glow &glow = now.at(i);
        if (glow.radius > 0)
            painter.drawImage(QRectF(glow.centre.x() - glow.radius, glow.centre.y() - glow.radius,
                                     2 * glow.radius, 2 * glow.radius),
                              m_images.at(i));
    }
}

// Remembers the last answer, so asking again for the same time and size builds nothing. Glows hang
// over the widget's edges and the region is not cropped to them; the caller does that.
QRegion AmbientGlows::region(const QSize &size, qreal t)
{
    if (m_region.time == t && m_region.size == size)
        return m_region.region;
    QRegion region;
    for (const Glow &glow : glows(size, t)) {
        if (glow.radius > 0)
            region += discRegion(glow.centre, glow.radius);
    }
    m_region = {t, size, region};
    return region;
}

qint64 AmbientGlows::cachedBytes() const
{
    qint64 bytes = m_layer.sizeInBytes();
    for (const QImage &image : m_images)
        bytes += image.sizeInBytes();
    return bytes;
}

} // namespace cadrel
