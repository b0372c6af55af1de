#include "cadrelui/components/cachedunderlay.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace cadrel {

namespace {

bool paintsEveryPixel(const QWidget *widget)
{
    return widget->testAttribute(Qt::WA_OpaquePaintEvent)
        || (widget->autoFillBackground() && widget->palette().brush(widget->backgroundRole()).isOpaque());
}

} // namespace

CachedUnderlay::CachedUnderlay(QWidget *owner, std::function<void(QPainter &)> paintMark)
    : QWidget(owner)
    , m_paintMark(std::move(paintMark))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CachedUnderlay::watchAncestors()
{
    for (const QPointer<QWidget> &widget : std::as_const(m_chain)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_chain.clear();
    bool opaqueBottom = false;
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        m_chain.prepend(widget);
        if (paintsEveryPixel(widget)) {
            opaqueBottom = true;
            break;
        }
        if (widget->isWindow())
            break;
    }
    for (const QPointer<QWidget> &widget : std::as_const(m_chain))
        widget->installEventFilter(this);
    m_opaqueBottom = opaqueBottom;
    applyCaching();
}

void CachedUnderlay::setCaching(bool on)
{
    if (on == m_wanted)
        return;
    m_wanted = on;
    applyCaching();
}

void CachedUnderlay::applyCaching()
{
    const bool caching = m_wanted && m_opaqueBottom;
    m_stale = true;
    if (caching == isCaching())
        return;
    setAttribute(Qt::WA_OpaquePaintEvent, caching);
    m_picture = QImage();
    // See-through again, what lies under it is painted with it once more.
    update();
}

void CachedUnderlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchAncestors();
}

void CachedUnderlay::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    m_stale = true;
}

void CachedUnderlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_stale = true;
}

bool CachedUnderlay::eventFilter(QObject *watched, QEvent *event)
{
    // See-through, it is painted with whatever paints under it: nothing to keep.
    if (m_rendering || !isCaching())
        return false;
    switch (event->type()) {
    case QEvent::Paint: {
        // An ancestor paints around it, never under it, and the window does not repaint it
        // with them: it is opaque. A paint that reaches the pixels next to it has most likely
        // changed what lies under it too: it repaints from a new picture, a frame later.
        auto *widget = static_cast<QWidget *>(watched);
        const QRect mine(mapTo(widget, QPoint(0, 0)), size());
        if (static_cast<QPaintEvent *>(event)->region().intersects(mine.adjusted(-1, -1, 1, 1))) {
            m_stale = true;
            update();
        }
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        m_stale = true;
        update();
        break;
    default:
        break;
    }
    return false;
}

void CachedUnderlay::makePicture()
{
    const qreal ratio = devicePixelRatioF();
    QImage picture((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    m_rendering = true;
    {
        QPainter painter(&picture);
        // Each ancestor alone, from the bottom up, as the window composes them.
        for (const QPointer<QWidget> &widget : std::as_const(m_chain)) {
            if (!widget)
                continue;
            const QRect mine(mapTo(widget, QPoint(0, 0)), size());
            widget->render(&painter, QPoint(0, 0), QRegion(mine),
                           widget->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        }
    }
    m_rendering = false;
    m_picture = picture;
    m_stale = false;
    ++m_picturesMade;
}

void CachedUnderlay::paintEvent(QPaintEvent *)
{
    if (m_rendering)
        return;
    QPainter painter(this);
    if (isCaching()) {
        if (m_stale || m_picture.isNull() || m_picture.deviceIndependentSize().toSize() != size())
            makePicture();
        painter.drawImage(0, 0, m_picture);
    }
    painter.translate(-pos());
    m_paintMark(painter);
}

} // namespace cadrel
