/*
 * Draws soft shadows by blurring a small rounded rectangle once and stretching it to the size
 * asked for. drawShadow() works out the target rectangle, gets the picture from shadowImage() and
 * paints it as nine slices, with the corners at their own size where there is room. shadowImage()
 * keeps its pictures in a cache for the whole process, keyed by radius, blur and colour, so
 * shadows of different sizes share one blur. The rectangle's size is deliberately no part of the
 * key.
 */
#include "cadrelui/components/shadow.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace cadrel {

namespace {

// Nothing here removes entries, so the cache grows with each new mix of radius, blur and colour; a
// colour that is animated would add one for each shade.
QHash<QString, ShadowNineSlice> &shadowCache()
{
    static QHash<QString, ShadowNineSlice> cache;
    return cache;
}

// Rounding to the nearest integer with halves away from zero.
int roundAway(qreal value)
{
    return int(std::lround(value));
}

} // namespace

void gaussianBlurAlpha(QImage &image, qreal sigma)
{
    if (sigma <= 0.1 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // The kernel reaches three sigmas to each side, beyond which the weights hardly count: a sigma
    // of 7 gives a radius of 21 and 43 weights.
    const int radius = std::max(1, int(std::ceil(3.0 * sigma)));
    std::vector<float> weights(size_t(2 * radius + 1));
    const float twoSigmaSquared = float(2.0 * sigma * sigma);
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) {
        const float w = std::exp(-float(i * i) / twoSigmaSquared);
        weights[size_t(i + radius)] = w;
        sum += w;
    }
    // Weights that add up to 1 keep an evenly opaque area at its alpha.
    for (float &w : weights)
        w /= sum;

    const int width = image.width();
    const int height = image.height();
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * size_t(width) + size_t(x)] = float(qAlpha(line[x]));
    }

    std::vector<float> horizontal(alpha.size());
    for (int y = 0; y < height; ++y) {
        const float *row = alpha.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            float value = 0.0f;
            for (int i = -radius; i <= radius; ++i) {
                // Beyond the border the edge pixel is repeated, so no read leaves the row.
                const int sx = std::clamp(x + i, 0, width - 1);
                value += weights[size_t(i + radius)] * row[sx];
            }
            horizontal[size_t(y) * size_t(width) + size_t(x)] = value;
        }
    }

    // The vertical pass can write straight into the image, because it reads from the horizontal
    // result. Black with alpha is valid premultiplied data without any scaling.
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            float value = 0.0f;
            for (int i = -radius; i <= radius; ++i) {
                const int sy = std::clamp(y + i, 0, height - 1);
                value += weights[size_t(i + radius)] * horizontal[size_t(sy) * size_t(width) + size_t(x)];
            }
            const int a = std::clamp(int(value + 0.5f), 0, 255);
            line[x] = qRgba(0, 0, 0, a);
        }
    }
}

const ShadowNineSlice &shadowImage(int radius, int blur, QRgb argb)
{
    // Negative sizes would make an empty image; they draw as a sharp, square shadow instead.
    radius = std::max(0, radius);
    blur = std::max(0, blur);

    const QString key = QStringLiteral("%1/%2/%3").arg(radius).arg(blur).arg(quint32(argb));
    QHash<QString, ShadowNineSlice> &cache = shadowCache();
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return found.value();

    const int pad = blur + 1;
    // The shape plus a pad on both sides. Radius 5 and blur 14 give a shape of 41, a pad of 15 and
    // a side of 71; the slice is then 35, and 71 − 2 × 35 leaves the one middle pixel that gets
    // stretched. Change these sizes together or that pixel is lost.
    const int side = 2 * radius + 4 * blur + 5;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const int shape = 2 * blur + 2 * radius + 3;
        p.drawRoundedRect(QRectF(pad, pad, shape, shape), radius, radius, Qt::AbsoluteSize);
    }
    // Sigma is half the blur; a blur of 0 returns at once and leaves the edge sharp.
    gaussianBlurAlpha(image, blur * 0.5);
    {
        QPainter p(&image);
        // SourceIn keeps the blurred alpha, scaled by the colour's own, and replaces the black
        // with the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), QColor::fromRgba(argb));
    }

    ShadowNineSlice entry;
    entry.image = image;
    entry.slice = radius + 2 * pad;
    entry.pad = pad;
    return cache.insert(key, entry).value();
}

int shadowCacheSize()
{
    return int(shadowCache().size());
}

void drawShadow(QPainter *painter, const QRectF &rect, qreal radius, qreal dy, qreal blur,
                qreal spread, const QColor &color)
{
    if (!painter)
        return;
    // A negative spread shrinks the rectangle; if nothing is left of it, there is no shadow to
    // draw.
    const QRectF target = rect.adjusted(-spread, -spread, spread, spread).translated(0, dy);
    if (target.width() <= 0 || target.height() <= 0)
        return;

    // Rounding lets nearly equal values share a picture. The reference stays good through this
    // function, as nothing below asks for another shadow.
    const ShadowNineSlice &s = shadowImage(std::max(0, roundAway(radius + spread)), roundAway(blur),
                                           color.rgba());
    const QRectF dest = target.adjusted(-s.pad, -s.pad, s.pad, s.pad);
    // On a target too small for two full corners, each is squeezed to half of it; the middle
    // slices then have no size and are skipped below.
    const qreal cw = std::min<qreal>(s.slice, dest.width() / 2);
    const qreal ch = std::min<qreal>(s.slice, dest.height() / 2);

    const qreal side = s.image.width();
    const qreal srcX[4] = {0, qreal(s.slice), side - s.slice, side};
    const qreal srcY[4] = {0, qreal(s.slice), side - s.slice, side};
    const qreal dstX[4] = {dest.left(), dest.left() + cw, dest.right() - cw, dest.right()};
    const qreal dstY[4] = {dest.top(), dest.top() + ch, dest.bottom() - ch, dest.bottom()};

    // A caller that repaints a small part clips to it: the slices outside it are not drawn.
    const QRectF clip = painter->hasClipping() ? painter->clipBoundingRect() : QRectF();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF to(QPointF(dstX[column], dstY[row]), QPointF(dstX[column + 1], dstY[row + 1]));
            if (to.width() <= 0 || to.height() <= 0)
                continue;
            if (!clip.isNull() && !clip.intersects(to))
                continue;
            const QRectF from(QPointF(srcX[column], srcY[row]), QPointF(srcX[column + 1], srcY[row + 1]));
            painter->drawImage(to, s.image, from);
        }
    }
}

} // namespace cadrel
