#include "cadrelui/components/card.h"

#include "cadrelui/components/paintcache.h"
#include "cadrelui/components/shadowlayer.h"
#include "cadrelui/theme/tokens.h"

#include <QChildEvent>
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
    , m_dimmedPicture(new PaintCache(this))
{
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_Hover);
}

void Card::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

namespace {

// Set on a card while it is dimmed: whoever leaves out what cards hide (the backdrop) hears of it
// as a property change.
const char *const DimmedProperty = "cadrelDimmed";

} // namespace

void Card::setDimmed(bool dimmed)
{
    if (dimmed != m_dimmed) {
        m_dimmed = dimmed;
        setProperty(DimmedProperty, dimmed);
        const QList<QWidget *> contents = findChildren<QWidget *>();
        for (QWidget *widget : contents)
            watchContents(widget, dimmed);
        m_dimmedPicture->invalidate();
        update();
    }
    repaintShadow();
}

int Card::dimmedPicturesMade() const
{
    return m_dimmedPicture->picturesMade();
}

void Card::watchContents(QWidget *widget, bool watch)
{
    if (watch)
        widget->installEventFilter(this);
    else
        widget->removeEventFilter(this);
}

void Card::dimmedContentsChanged()
{
    m_dimmedPicture->invalidate();
    update();
}

bool Card::changesDimmedLook(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // A widget added later is part of the face too.
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            watchContents(static_cast<QWidget *>(child), true);
        return true;
    case QEvent::ChildRemoved:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
    case QEvent::LayoutRequest:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
    // What follows the pointer, the mouse and the focus (a hovered border, a pressed button).
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        return true;
    default:
        return false;
    }
}

bool Card::event(QEvent *event)
{
    if (m_dimmed && !m_paintingDimmed && changesDimmedLook(event))
        dimmedContentsChanged();
    return QFrame::event(event);
}

bool Card::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_dimmed || m_paintingDimmed || !watched->isWidgetType())
        return QFrame::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    // A widget moved out of the card, or a window of its own (a dialog), is not part of its face.
    if (!isAncestorOf(widget) || widget->window() != window())
        return QFrame::eventFilter(watched, event);
    // The card's picture shows it, faded with the card.
    if (event->type() == QEvent::Paint)
        return true;
    if (changesDimmedLook(event))
        dimmedContentsChanged();
    return QFrame::eventFilter(watched, event);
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
const char *const OpaqueBodyInset = "cadrelOpaqueBodyInset";

// A rounded rectangle holds the cross of its straight edges; a border line inset wide, which
// may be see-through, is left out.
QRegion roundedBody(const QRect &rect, int radius, int inset = 1)
{
    const QRect r = rect.adjusted(inset, inset, -inset, -inset);
    return QRegion(r.adjusted(radius, 0, -radius, 0)) + QRegion(r.adjusted(0, radius, 0, -radius));
}

} // namespace

QRegion Card::opaqueRegion() const
{
    if (m_dimmed || graphicsEffect())
        return {};
    return roundedBody(rect(), CornerRadius);
}

void setOpaqueBody(QWidget *widget, int cornerRadius, int borderWidth)
{
    widget->setProperty(OpaqueBodyInset, borderWidth);
    widget->setProperty(OpaqueBodyRadius, cornerRadius);
}

QRegion opaqueBodyOf(const QWidget *widget)
{
    if (const auto *card = qobject_cast<const Card *>(widget))
        return card->opaqueRegion();
    const QVariant radius = widget->property(OpaqueBodyRadius);
    if (!radius.isValid() || widget->graphicsEffect())
        return {};
    return roundedBody(widget->rect(), radius.toInt(), widget->property(OpaqueBodyInset).toInt());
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

void Card::paintFace(QPainter &painter, const QRegion &region)
{
    paintCardFace(m_face, painter, region, rect(),
                  m_clickable && m_hovered ? Tokens::lineHover : Tokens::line, Tokens::surface);
}

void Card::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (!m_dimmed) {
        paintFace(p, event->region());
        return;
    }
    // The whole card as it paints undimmed, contents and all, blended at the dimmed opacity, as
    // an opacity effect draws it. The contents render themselves into the picture one by one:
    // the card is in its own paint already.
    m_dimmedPicture->picture(size(), QString(), [this](QPainter &picture) {
        m_paintingDimmed = true;
        paintFace(picture, QRegion(rect()));
        for (QObject *object : children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && child->isVisibleTo(this))
                child->render(&picture, child->pos(), QRegion(), QWidget::DrawChildren);
        }
        m_paintingDimmed = false;
    });
    p.setOpacity(DimmedOpacity);
    m_dimmedPicture->draw(p, event->region());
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
