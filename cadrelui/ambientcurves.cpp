#include "cadrelui/ambientcurves.h"

#include "cadrelui/components/coverageblend.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace cadrel {

namespace {

QRgb dashColor(int curve)
{
    return curve == 0 ? qRgb(159, 196, 227) : qRgb(188, 208, 226);
}

QPen dashPen(int curve, qreal t)
{
    QPen pen(QColor(dashColor(curve)), curve == 0 ? 1.4 : 1.2);
    pen.setDashPattern(curve == 0 ? QList<qreal>{6 / 1.4, 10} : QList<qreal>{2 / 1.2, 15});
    pen.setDashOffset(curve == 0 ? std::fmod(t, 40.0) / 40.0 * 2400.0 / 1.4
                                 : -std::fmod(t, 60.0) / 60.0 * 2400.0 / 1.2);
    return pen;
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

} // namespace

int AmbientCurves::dashPhasesOf(int curve)
{
    // 60 px a second: three periods a second; 40 px a second: two, each one half the phases.
    return curve == 0 ? DashPhases : DashPhases / 2;
}

int AmbientCurves::dashPhase(qreal t)
{
    const qint64 frame = qint64(std::llround(t * 1000.0 / FrameMs));
    return int(((frame % DashPhases) + DashPhases) % DashPhases);
}

void AmbientCurves::ensureLaidOut(const QSize &size)
{
    if (!m_region.isEmpty())
        return;
    for (int i = 0; i < 2; ++i) {
        m_curves[i] = curvePath(i, size.width(), size.height());
        m_region += curveBand(m_curves[i]);
    }
    buildCurvePieces(size);
    m_dashPictures.clear();
}

void AmbientCurves::buildCurvePieces(const QSize &size)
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
    for (int x = 0; x < size.width(); x += CurveStripWidth) {
        CurvePiece piece;
        piece.strip = QRect(x, 0, CurveStripWidth, size.height());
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
                & (m_region & piece.strip).boundingRect();
        }
        m_pieces.append(piece);
    }
    m_dashBoxes = QRegion();
    for (const CurvePiece &piece : std::as_const(m_pieces))
        m_dashBoxes = m_dashBoxes.united(piece.box[0]).united(piece.box[1]);
    m_boxBackgrounds.clear();
}

void AmbientCurves::drawBoxes(QPainter &painter, const QRegion &region, int phase,
                              const QImage &layer, int layerVersion, const QRect &bounds,
                              qreal ratio)
{
    ensureBoxBackgrounds(layer, layerVersion, bounds, ratio);
    for (int k = 0; k < m_pieces.size(); ++k) {
        for (int i = 0; i < 2; ++i) {
            const QRect &box = m_pieces.at(k).box[i];
            if (!box.isEmpty() && region.intersects(box))
                painter.drawImage(box.topLeft(), phase < 0 ? m_boxBackgrounds.at(2 * k + i)
                                                           : boxWithDashes(k, i, phase, ratio));
        }
    }
}

void AmbientCurves::strokeDashes(QPainter &painter, const QRegion &region, qreal t) const
{
    // Stroking costs by the length of the line, wherever the clip is: only the strips with
    // something to repaint are stroked, each piece with the dash phase it has along the whole
    // curve, so the strips join seamlessly.
    for (const CurvePiece &piece : std::as_const(m_pieces)) {
        const QRegion clip = region & piece.strip;
        if (clip.isEmpty())
            continue;
        painter.setClipRegion(clip);
        strokePiece(painter, piece, t);
    }
}

void AmbientCurves::strokePiece(QPainter &painter, const CurvePiece &piece, qreal t, int only) const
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

void AmbientCurves::ensureBoxBackgrounds(const QImage &layer, int layerVersion, const QRect &bounds,
                                         qreal ratio)
{
    if (m_boxBackgroundsVersion == layerVersion && m_boxBackgrounds.size() == 2 * m_pieces.size())
        return;
    m_boxBackgroundsVersion = layerVersion;
    m_boxBackgrounds.resize(2 * m_pieces.size());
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
            painter.drawImage(QRectF(bounds), layer);
        }
    }
}

QImage AmbientCurves::boxWithDashes(int piece, int curve, int phase, qreal ratio)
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
    const qreal backgroundRatio = background.devicePixelRatio();
    const QRect &box = m_pieces.at(piece).box[curve];
    for (int i = 0; i < 2; ++i) {
        const QRect &other = m_pieces.at(piece).box[i];
        if (other.isEmpty() || !other.intersects(box))
            continue;
        const QImage &picture = dashPicture(piece, i, phase % dashPhasesOf(i), ratio);
        if (!picture.isNull())
            blendCoverage(composed, (QPointF(other.topLeft() - box.topLeft()) * backgroundRatio).toPoint(),
                          picture, dashColor(i));
    }
    return composed;
}

const QImage &AmbientCurves::dashPicture(int piece, int curve, int phase, qreal ratio)
{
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
        painter.setClipRegion(m_region & p.strip);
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

qint64 AmbientCurves::cachedBytes() const
{
    qint64 bytes = 0;
    for (const QImage &image : m_boxBackgrounds)
        bytes += image.sizeInBytes();
    for (const QImage &image : m_dashPictures)
        bytes += image.sizeInBytes();
    return bytes;
}

} // namespace cadrel
