#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRegion>
#include <QSize>

class QPainter;

namespace cadrel {

// The backdrop's three drifting soft glows: where they stand at a time, what they cover, and the
// small layer the fill and they are composed into. Each glow is drawn once into a small image
// of its own and moved and scaled from there into a layer a sixteenth of the widget's size:
// no gradient is drawn after the first paint and no widget-sized image is kept.
class AmbientGlows
{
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

    // Each glow's image for the pixel ratio, drawn at the first use of the ratio.
    void ensureImages(qreal ratio);
    // The fill and the glows at t for a widget of the size and pixel ratio, into the layer;
    // nothing is drawn while the layer already stands at t.
    void compose(const QSize &size, qreal ratio, qreal t);
    const QImage &layer() const { return m_layer; }
    // Counts the compositions: what was copied from the layer is stale once it moves on.
    int layerVersion() const { return m_layerVersion; }
    // What the glows of a widget of the size cover at t; the last one asked is kept, as each
    // step asks it again.
    QRegion region(const QSize &size, qreal t);
    // Bytes of the layer and the glows' images.
    qint64 cachedBytes() const;

private:
    struct RegionAt
    {
        qreal time = -1;
        QSize size;
        QRegion region;
    };
    RegionAt m_region;
    // Each glow at its own size and in its own colour, drawn once.
    QList<QImage> m_images;
    // The fill and the glows at m_layerTime, GlowLayerScale times smaller than the widget.
    QImage m_layer;
    qreal m_layerTime = -1;
    int m_layerVersion = 0;
};

} // namespace cadrel
