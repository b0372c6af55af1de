/*
 * Paints the shadows of a parent's cards on one widget that lies below them. ensure() makes the
 * layer and has it filter the parent's events, so it follows the parent's size and stays at the
 * bottom. refresh() compares the shadows now due with those recorded in m_shown and repaints just
 * the areas that differ. paintEvent() works from the cards' current state and keeps each shadow as
 * up to eight strip pictures, which are dropped when the card stops casting a shadow or the layer
 * is hidden.
 */
#include "cadrelui/components/shadowlayer.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/paintcache.h"
#include "cadrelui/components/shadow.h"
#include "cadrelui/theme/tokens.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace cadrel {

namespace {

// One shadow's values as drawShadow() takes them, with the strength of the shadow colour. A card
// gets two: the faint contact shadow and one for its lift.
struct Recipe
{
    qreal alpha;
    qreal dy;
    qreal blur;
    qreal spread;
};

// Shapes the shadows and also sets the size of the corner squares in stripRects().
constexpr qreal cardRadius = 18;
constexpr Recipe contactRecipe{0.04, 1, 2, 0};
constexpr Recipe normalRecipe{0.10, 8, 22, -16};
constexpr Recipe raisedRecipe{0.18, 12, 32, -18};
constexpr Recipe hoverRecipe{0.28, 22, 40, -20};

// Where drawShadow paints a recipe around rect, with a pixel of slack for antialiasing.
QRectF recipeBounds(const QRectF &rect, const Recipe &recipe)
{
    // For hoverRecipe this reaches 22 pixels beyond the card's sides (−20 + 42), none above it and
    // 44 below it. The contact shadow's bounds go 3 above and 5 below, so the two united contain
    // the whole card.
    const qreal pad = recipe.blur + 2;
    return rect.adjusted(-recipe.spread, -recipe.spread, recipe.spread, recipe.spread)
        .translated(0, recipe.dy)
        .adjusted(-pad, -pad, pad, pad);
}

// Returns one of the constants above by reference, and lookOf() tells them apart by address: a
// copy of a recipe would count as the normal one. Hovering a clickable card wins over its
// elevation.
const Recipe &liftRecipe(const Card *card)
{
    if (card->isClickable() && card->isHovered())
        return hoverRecipe;
    return card->elevation() >= 2 ? raisedRecipe : normalRecipe;
}

bool castsShadow(const Card *card, const QWidget *owner)
{
    // Visibility is asked relative to the owner, so a card counts even while the page itself is
    // hidden.
    return card->isVisibleTo(owner) && !card->isDimmed() && card->elevation() != 0;
}

void drawRecipe(QPainter &p, const QRectF &rect, const Recipe &recipe)
{
    QColor color = Tokens::shadow;
    color.setAlphaF(float(recipe.alpha));
    drawShadow(&p, rect, cardRadius, recipe.dy, recipe.blur, recipe.spread, color);
}

// The pieces of bounds that a card's shadow can show in: the strips around the card with the
// card's own outer two lines (its border may let some through), and the squares of its rounded
// corners. The rest of the card's body covers whatever lies under it.
std::array<QRect, 8> stripRects(const QRect &card, const QRect &bounds)
{
    constexpr int edge = 2;
    const int inset = int(cardRadius) + 2;
    // At 40 pixels or less the corner squares of opposite sides would meet, so the whole bounds
    // become one strip. The other seven rectangles stay empty, and the paint skips them.
    if (card.width() <= 2 * inset || card.height() <= 2 * inset || !bounds.contains(card))
        return {bounds};
    const int left = card.left();
    const int top = card.top();
    const int right = card.right();
    const int bottom = card.bottom();
    // The pieces must not overlap, or a translucent pixel would be blended twice. QRect's right
    // and bottom are the last pixels inside, hence the ones added and taken: for a card at 0, 0
    // the top strip ends at row 1 and the first corner square covers 2 to 19. The order is fixed
    // too, as a piece's index picks its cache.
    return {QRect(QPoint(bounds.left(), bounds.top()), QPoint(bounds.right(), top + edge - 1)),
            QRect(QPoint(bounds.left(), bottom - edge + 1), QPoint(bounds.right(), bounds.bottom())),
            QRect(QPoint(bounds.left(), top + edge), QPoint(left + edge - 1, bottom - edge)),
            QRect(QPoint(right - edge + 1, top + edge), QPoint(bounds.right(), bottom - edge)),
            QRect(QPoint(left + edge, top + edge), QPoint(left + inset - 1, top + inset - 1)),
            QRect(QPoint(right - inset + 1, top + edge), QPoint(right - edge, top + inset - 1)),
            QRect(QPoint(left + edge, bottom - inset + 1), QPoint(left + inset - 1, bottom - edge)),
            QRect(QPoint(right - inset + 1, bottom - inset + 1), QPoint(right - edge, bottom - edge))};
}

int lookOf(const Recipe &lift)
{
    return &lift == &hoverRecipe ? 2 : &lift == &raisedRecipe ? 1 : 0;
}

// What a strip's picture shows: the card's place, the strip's and the lift. Raw, as the paint
// asks for it at every step.
QString stripKey(const QRect &card, const QRect &strip, int look)
{
    return PaintCache::keyOf({card.x(), card.y(), card.width(), card.height(), strip.x(), strip.y(),
                              strip.width(), strip.height(), look});
}

} // namespace

ShadowLayer::ShadowLayer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cadrelShadowLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Covering the parent from its origin makes the layer's coordinates the parent's own, so card
    // geometry can be used for painting unchanged.
    setGeometry(parent->rect());
}

ShadowLayer *ShadowLayer::ensure(QWidget *parent)
{
    if (!parent)
        return nullptr;
    // Only direct children count: a layer deeper down serves another parent.
    if (auto *layer = parent->findChild<ShadowLayer *>(QString(), Qt::FindDirectChildrenOnly))
        return layer;
    auto *layer = new ShadowLayer(parent);
    parent->installEventFilter(layer);
    layer->lower();
    // A child added to a parent that is already visible stays hidden until it is shown.
    layer->show();
    return layer;
}

bool ShadowLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(parentWidget()->rect());
            lower();
            break;
        case QEvent::ChildAdded:
        case QEvent::LayoutRequest:
            // Cards tell of their own moves; a layout pass that moved none repaints nothing.
            lower();
            break;
        case QEvent::ChildRemoved:
            // The removed card is no longer among the children, so the comparison in refresh()
            // finds its shadow gone and clears it.
            refresh();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Takes stock of the shadows due now: the card, the area its two shadows reach and the lift they
// show. paintEvent() works out the same bounds, and the two must agree or refresh() would leave
// parts unpainted.
QVector<ShadowLayer::Cast> ShadowLayer::casts() const
{
    QVector<Cast> result;
    const QWidget *owner = parentWidget();
    if (!owner)
        return result;
    for (QObject *child : owner->children()) {
        const auto *card = qobject_cast<const Card *>(child);
        if (!card || !castsShadow(card, owner))
            continue;
        const Recipe &lift = liftRecipe(card);
        const QRectF rect = card->geometry();
        const QRect bounds =
            recipeBounds(rect, contactRecipe).united(recipeBounds(rect, lift)).toAlignedRect();
        result.append({card, bounds, lookOf(lift)});
    }
    return result;
}

// A card that moved or changed its lift differs in both lists, so its old and its new area are
// repainted; one that stayed the same adds nothing.
void ShadowLayer::refresh()
{
    const QVector<Cast> now = casts();
    QRegion dirty;
    for (const Cast &cast : m_shown) {
        if (!now.contains(cast))
            dirty += cast.bounds;
    }
    for (const Cast &cast : now) {
        if (!m_shown.contains(cast))
            dirty += cast.bounds;
    }
    // Strips go only when the card itself has left the list; after a mere move they stay and are
    // redrawn under a new key. The card may already be destroyed, so its pointer serves as a key
    // here and is not followed.
    for (const Cast &cast : std::as_const(m_shown)) {
        const bool still = std::any_of(now.cbegin(), now.cend(),
                                       [&cast](const Cast &c) { return c.card == cast.card; });
        if (!still)
            dropStrips(cast.card);
    }
    m_shown = now;
    if (!dirty.isEmpty())
        update(dirty);
}

// Makes a card's eight caches on first use, as children of the layer.
ShadowLayer::Strips &ShadowLayer::stripsOf(const QObject *card)
{
    auto found = m_strips.find(card);
    if (found == m_strips.end()) {
        Strips strips;
        for (PaintCache *&strip : strips)
            strip = new PaintCache(this);
        found = m_strips.insert(card, strips);
    }
    return found.value();
}

void ShadowLayer::dropStrips(const QObject *card)
{
    const auto found = m_strips.constFind(card);
    if (found == m_strips.constEnd())
        return;
    for (PaintCache *strip : found.value()) {
        // The count is carried over before the cache goes, so picturesMade() never falls when
        // strips are dropped.
        m_droppedPictures += strip->picturesMade();
        delete strip;
    }
    m_strips.erase(found);
}

int ShadowLayer::picturesMade() const
{
    int made = m_droppedPictures;
    for (const Strips &strips : m_strips) {
        for (const PaintCache *strip : strips)
            made += strip->picturesMade();
    }
    return made;
}

void ShadowLayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden page keeps no pictures: they come back at its next paint.
    const QList<const QObject *> cards = m_strips.keys();
    // dropStrips() erases from m_strips, so the loop runs over a copy of the keys.
    for (const QObject *card : cards)
        dropStrips(card);
}

void ShadowLayer::paintEvent(QPaintEvent *event)
{
    QWidget *owner = parentWidget();
    if (!owner)
        return;
    QPainter p(this);
    // The backdrop's steps repaint thin bands across the page, through the shadows around the
    // cards: each shadow is kept as pictures of the strips it shows in, and a step blends the
    // few pixels it asks for.
    const QRegion exposed = event->region();
    for (QObject *child : owner->children()) {
        auto *card = qobject_cast<Card *>(child);
        if (!card || !castsShadow(card, owner))
            continue;
        const QRectF rect = card->geometry();
        const Recipe &lift = liftRecipe(card);
        const QRect bounds =
            recipeBounds(rect, contactRecipe).united(recipeBounds(rect, lift)).toAlignedRect();
        // Tested before stripsOf(), so a card outside the repainted area gets no caches.
        if (!exposed.intersects(bounds))
            continue;
        const std::array<QRect, 8> rects = stripRects(card->geometry(), bounds);
        const int look = lookOf(lift);
        Strips &strips = stripsOf(card);
        for (size_t k = 0; k < rects.size(); ++k) {
            const QRect &strip = rects[k];
            if (strip.isEmpty() || !exposed.intersects(strip))
                continue;
            const QString key = stripKey(card->geometry(), strip, look);
            strips[k]->picture(strip.size(), key, [&](QPainter &picture) {
                // The picture starts at the strip's corner; shifting by it lets both shadows be
                // drawn in the layer's coordinates, with the strip cutting out its part.
                picture.translate(-strip.topLeft());
                drawRecipe(picture, rect, contactRecipe);
                drawRecipe(picture, rect, lift);
            });
            strips[k]->draw(p, exposed, strip.topLeft());
        }
    }
}

} // namespace cadrel
