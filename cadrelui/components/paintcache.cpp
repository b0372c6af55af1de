#include "cadrelui/components/paintcache.h"

#include "cadrelui/components/paintbands.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace cadrel {

namespace {

// One axis of a nine-slice draw: from where in the picture to where on the target.
struct Span
{
    int from;
    int fromLength;
    int to;
    int toLength;
};

// The picture's length drawn 1:1 when the target is as long; otherwise the two ends slice long
// and the one line between them stretched over the rest.
int spans(int pictureLength, int targetLength, int slice, Span out[3])
{
    if (targetLength == pictureLength || pictureLength < 2 * slice + 1) {
        out[0] = {0, pictureLength, 0, targetLength};
        return 1;
    }
    out[0] = {0, slice, 0, slice};
    out[1] = {slice, pictureLength - 2 * slice, slice, targetLength - 2 * slice};
    out[2] = {pictureLength - slice, slice, targetLength - slice, slice};
    return 3;
}

// Clips each draw to its own rectangle while it lives. Under the paint event's region the raster
// engine blends an image span by span, and hands a draw of 96 spans or more to its helper
// threads (waking them costs more than the few pixels of a thin band); under one rectangle it
// blits the image straight. A clip of the caller's own stays: each clip then goes within it.
class RectClips
{
public:
    explicit RectClips(QPainter &painter)
        : m_painter(painter)
        , m_ownClip(painter.hasClipping())
    {
    }
    ~RectClips()
    {
        if (m_ownClip && m_clipped)
            m_painter.restore();
        else if (m_clipped)
            m_painter.setClipping(false);
    }
    RectClips(const RectClips &) = delete;
    RectClips &operator=(const RectClips &) = delete;

    template<typename Shape>
    void clipTo(const Shape &shape)
    {
        if (!m_ownClip) {
            clip(shape, Qt::ReplaceClip);
        } else {
            if (m_clipped)
                m_painter.restore();
            m_painter.save();
            clip(shape, Qt::IntersectClip);
        }
        m_clipped = true;
    }

private:
    void clip(const QRect &rect, Qt::ClipOperation operation) { m_painter.setClipRect(rect, operation); }
    void clip(const QRegion &region, Qt::ClipOperation operation)
    {
        m_painter.setClipRegion(region, operation);
    }

    QPainter &m_painter;
    const bool m_ownClip;
    bool m_clipped = false;
};

// Beyond this many rectangles a region is drawn in bands of its bounding box.
constexpr int MaxClippedRects = 32;

} // namespace

PaintCache::PaintCache(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    widget->installEventFilter(this);
}

const QImage &PaintCache::picture(const QSize &size, const QString &key,
                                  const std::function<void(QPainter &)> &paint)
{
    const qreal ratio = m_widget->devicePixelRatioF();
    if (!m_picture.isNull() && key == m_key && m_picture.devicePixelRatio() == ratio
        && m_picture.deviceIndependentSize().toSize() == size)
        return m_picture;
    m_key = key;
    m_picture = QImage((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    if (!m_picture.isNull()) {
        QPainter painter(&m_picture);
        paint(painter);
    }
    ++m_picturesMade;
    return m_picture;
}

void PaintCache::draw(QPainter &painter, const QRegion &region, const QPoint &topLeft) const
{
    if (m_picture.isNull())
        return;
    const qreal ratio = m_picture.devicePixelRatio();
    const QRect bounds(topLeft, m_picture.deviceIndependentSize().toSize());
    const QRegion part = region & bounds;
    RectClips clips(painter);
    const auto draw = [&](const QRect &rect) {
        const QRectF source(QPointF(rect.topLeft() - topLeft) * ratio, QSizeF(rect.size()) * ratio);
        painter.drawImage(QRectF(rect), m_picture, source);
    };
    // Rectangles one by one; beyond a few dozen their bounding box in thin bands, each under
    // the region's part in it.
    if (part.rectCount() > MaxClippedRects) {
        const QRect box = part.boundingRect();
        for (int top = box.top(); top <= box.bottom(); top += PaintBandMaxRows) {
            const QRect band(box.left(), top, box.width(), std::min(PaintBandMaxRows, box.bottom() - top + 1));
            clips.clipTo(part & band);
            draw(band);
        }
        return;
    }
    for (const QRect &rect : part) {
        clips.clipTo(rect);
        draw(rect);
    }
}

void PaintCache::drawNineSlice(QPainter &painter, const QRegion &region, const QRect &target,
                               int slice) const
{
    if (m_picture.isNull() || target.isEmpty())
        return;
    const qreal ratio = m_picture.devicePixelRatio();
    const QSize model = m_picture.deviceIndependentSize().toSize();
    Span columns[3];
    Span rows[3];
    const int columnCount = spans(model.width(), target.width(), slice, columns);
    const int rowCount = spans(model.height(), target.height(), slice, rows);
    // Along one axis, the picture's part behind [start, start + length) of the target's span: the
    // same offset where the span is drawn 1:1, the whole line where it is stretched.
    const auto source = [ratio](const Span &span, int start, int length) {
        if (span.fromLength == span.toLength)
            return std::pair<qreal, qreal>((span.from + start) * ratio, length * ratio);
        return std::pair<qreal, qreal>(span.from * ratio, span.fromLength * ratio);
    };
    const QRect asked = region.boundingRect();
    RectClips clips(painter);
    for (int row = 0; row < rowCount; ++row) {
        for (int column = 0; column < columnCount; ++column) {
            const QRect to(target.x() + columns[column].to, target.y() + rows[row].to,
                           columns[column].toLength, rows[row].toLength);
            if (to.isEmpty() || !asked.intersects(to) || !region.intersects(to))
                continue;
            for (const QRect &rect : region & to) {
                const auto [x, width] = source(columns[column], rect.x() - to.x(), rect.width());
                const auto [y, height] = source(rows[row], rect.y() - to.y(), rect.height());
                clips.clipTo(rect);
                painter.drawImage(QRectF(rect), m_picture, QRectF(x, y, width, height));
            }
        }
    }
}

QString PaintCache::keyOf(std::initializer_list<int> values)
{
    return QString(reinterpret_cast<const QChar *>(values.begin()),
                   int(values.size() * sizeof(int) / sizeof(QChar)));
}

void PaintCache::invalidate()
{
    m_picture = QImage();
}

bool PaintCache::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::EnabledChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::ThemeChange:
            invalidate();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cadrel
