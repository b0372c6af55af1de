#include "cadrelui/components/coverageblend.h"

#include <QRect>

#include <algorithm>
#include <cstring>

namespace cadrel {

namespace {

// x·a/255, rounded as the raster engine rounds it.
inline uint scaled(uint x, uint a)
{
    const uint t = x * a + 0x80;
    return (t + (t >> 8)) >> 8;
}

} // namespace

void blendCoverage(QImage &onto, const QPoint &at, const QImage &coverage)
{
    if (coverage.format() != QImage::Format_Indexed8 || onto.format() != QImage::Format_RGB32)
        return;
    const QRect area = QRect(at, coverage.size()) & onto.rect();
    if (area.isEmpty())
        return;
    const QList<QRgb> table = coverage.colorTable();
    QRgb premultiplied[256];
    for (int i = 0; i < 256; ++i)
        premultiplied[i] = i < table.size() ? qPremultiply(table.at(i)) : 0;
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
                    x += 7;
                    continue;
                }
            }
            const QRgb source = premultiplied[from[x]];
            const uint alpha = qAlpha(source);
            if (alpha == 0)
                continue;
            const uint rest = 255 - alpha;
            const QRgb under = to[x];
            to[x] = qRgb(qRed(source) + scaled(qRed(under), rest),
                         qGreen(source) + scaled(qGreen(under), rest),
                         qBlue(source) + scaled(qBlue(under), rest));
        }
    }
}

} // namespace cadrel
