#include "cadrelui/components/card.h"

#include "cadrelui/components/paintcache.h"
#include "cadrelui/components/shadowlayer.h"
#include "cadrelui/theme/tokens.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>

namespace cadrel {

Card::Card(QWidget *parent, int elevation)
    : QFrame(parent)
    , m_elevation(elevation)
    , m_face(new PaintCache(this))
{
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_Hover);
}

void Card::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Card::setDimmed(bool dimmed)
{
    m_dimmed = dimmed;
    if (dimmed) {
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.6);
        setGraphicsEffect(effect);
    } else {
        setGraphicsEffect(nullptr);
    }
    repaintShadow();
}

QVBoxLayout *Card::bodyLayout()
{
    if (!m_body) {
        m_body = new QVBoxLayout(this);
        m_body->setContentsMargins(22, 22, 22, 22);
        m_body->setSpacing(16);
    }
    return m_body;
}

namespace {

const char *const OpaqueBodyRadius = "cadrelOpaqueBodyRadius";

// A rounded rectangle holds the cross of its straight edges; the border line, which may be
// see-through, is left out.
QRegion roundedBody(const QRect &rect, int radius)
{
    const QRect r = rect.adjusted(1, 1, -1, -1);
    return QRegion(r.adjusted(radius, 0, -radius, 0)) + QRegion(r.adjusted(0, radius, 0, -radius));
}

} // namespace

QRegion Card::opaqueRegion() const
{
    if (m_dimmed || graphicsEffect())
        return {};
    return roundedBody(rect(), CornerRadius);
}

void setOpaqueBody(QWidget *widget, int cornerRadius)
{
    widget->setProperty(OpaqueBodyRadius, cornerRadius);
}

QRegion opaqueBodyOf(const QWidget *widget)
{
    if (const auto *card = qobject_cast<const Card *>(widget))
        return card->opaqueRegion();
    const QVariant radius = widget->property(OpaqueBodyRadius);
    if (!radius.isValid() || widget->graphicsEffect())
        return {};
    return roundedBody(widget->rect(), radius.toInt());
}

void Card::repaintShadow()
{
    if (ShadowLayer *layer = ShadowLayer::ensure(parentWidget()))
        layer->refresh();
}

void Card::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_clickable)
        m_pressed = true;
    QFrame::mousePressEvent(event);
}

void Card::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_clickable && m_pressed
        && rect().contains(event->position().toPoint())) {
        m_pressed = false;
        emit clicked();
        return;
    }
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
}

void Card::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    if (m_clickable) {
        update();
        repaintShadow();
    }
    QFrame::enterEvent(event);
}

void Card::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_pressed = false;
    if (m_clickable) {
        update();
        repaintShadow();
    }
    QFrame::leaveEvent(event);
}

namespace {

// The corners of the face's model, as wide as the rounded corner and its antialiased border;
// the one row and column between them repeat along the straight edges.
constexpr int FaceSlice = Card::CornerRadius + 2;
constexpr int FaceModelSide = 2 * FaceSlice + 1;

} // namespace

void paintCardFace(PaintCache *cache, QPainter &painter, const QRegion &region, const QRect &rect,
                   const QColor &line, const QColor &fill)
{
    // Stroking the rounded border costs its whole length however little is repainted (the
    // backdrop's steps reach only the corners): the face is painted once, small.
    const QSize model(std::min(rect.width(), FaceModelSide), std::min(rect.height(), FaceModelSide));
    const QString key = QString::number(line.rgba(), 16) + QLatin1Char('/') + QString::number(fill.rgba(), 16);
    cache->picture(model, key, [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(line, 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(model)).adjusted(0.5, 0.5, -0.5, -0.5),
                          Card::CornerRadius, Card::CornerRadius);
    });
    cache->drawNineSlice(painter, region, rect, FaceSlice);
}

void Card::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintCardFace(m_face, p, event->region(), rect(),
                  m_clickable && m_hovered ? Tokens::lineHover : Tokens::line, Tokens::surface);
}

void Card::moveEvent(QMoveEvent *event)
{
    QFrame::moveEvent(event);
    repaintShadow();
}

void Card::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    repaintShadow();
}

void Card::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    repaintShadow();
}

void Card::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    repaintShadow();
}

} // namespace cadrel
