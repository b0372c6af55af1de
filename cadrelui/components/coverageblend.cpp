/*
 * Lays one colour over an RGB32 image through an 8-bit alpha picture, after clipping the picture
 * to the image. Each covered pixel becomes a mix of the colour and what was there, weighted by the
 * alpha byte and its remainder to 255.
 */
#include "cadrelui/components/coverageblend.h"

#include <QRect>

#include <algorithm>
#include <cstring>

namespace cadrel {

namespace {

// x·a/255, rounded as the raster engine rounds it when it premultiplies and blends.
inline uint scaled(uint x, uint a)
{
    // Shifts stand in for the division: x 200 at a 128 gives 25600, plus 100 and 128, shifted down
    // to 100. With x 255 the result is exactly a, so the two shares of a pixel add up to at most
    // 255 and no channel spills into the next.
    const uint t = x * a;
    return (t + (t >> 8) + 0x80) >> 8;
}

} // namespace

void blendCoverage(QImage &onto, const QPoint &at, const QImage &coverage, QRgb color)
{
    if (coverage.depth() != 8 || onto.format() != QImage::Format_RGB32)
        return;
    // The position may be negative: at x -3 the area starts at column 0 and each row is read from
    // its fourth byte.
    const QRect area = QRect(at, coverage.size()) & onto.rect();
    if (area.isEmpty())
        return;
    const uint red = qRed(color);
    const uint green = qGreen(color);
    const uint blue = qBlue(color);
    const uchar *fromBits = coverage.constBits();
    const qsizetype fromStride = coverage.bytesPerLine();
    uchar *toBits = onto.bits();
    const qsizetype toStride = onto.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *from = fromBits + (y - at.y()) * fromStride + (area.left() - at.x());
        auto *to = reinterpret_cast<QRgb *>(toBits + y * toStride) + area.left();
        for (int x = 0; x < area.width(); ++x) {
            // A thin line's picture is mostly clear: eight clear pixels are skipped at once.
            if (x + 8 <= area.width()) {
                quint64 eight;
                std::memcpy(&eight, from + x, sizeof eight);
                if (eight == 0) {
                    // Seven here and one from the loop's own step make eight.
                    x += 7;
                    continue;
                }
            }
            const uint alpha = from[x];
            if (alpha == 0)
                continue;
            const uint rest = 255 - alpha;
            const QRgb under = to[x];
            to[x] = qRgb(scaled(red, alpha) + scaled(qRed(under), rest),
                         scaled(green, alpha) + scaled(qGreen(under), rest),
                         scaled(blue, alpha) + scaled(qBlue(under), rest));
        }
    }
}

} // namespace cadrel
