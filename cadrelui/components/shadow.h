#pragma once

#include <QImage>
#include <QtGlobal>

class QColor;
class QPainter;
class QRectF;

namespace cadrel {

// One pre-blurred shadow: a square image of a blurred, tinted rounded rectangle, cut by
// nine-slice drawing into corners (slice wide) and one-pixel edge strips.
struct ShadowNineSlice
{
    QImage image;  // ARGB32 premultiplied, side 2 × radius + 4 × blur + 5
    int slice = 0; // width of the corner slices: radius + 2 × pad
    int pad = 0;   // blur + 1: how far the blurred shape reaches beyond its rectangle
};

// Paints the soft shadow of a rounded rectangle grown by spread and moved down by dy.
void drawShadow(QPainter *painter, const QRectF &rect, qreal radius, qreal dy, qreal blur,
                qreal spread, const QColor &color);

// The cached shadow image for these values, blurred on first request. Use the reference at
// once: a later new entry may move the stored ones.
const ShadowNineSlice &shadowImage(int radius, int blur, QRgb argb);

// Number of distinct shadows blurred so far in this process.
int shadowCacheSize();

// Separable Gaussian blur of the alpha channel, in place; the result is black with the blurred
// alpha. A sigma of 0.1 or less leaves the image as it is.
void gaussianBlurAlpha(QImage &image, qreal sigma);

} // namespace cadrel
