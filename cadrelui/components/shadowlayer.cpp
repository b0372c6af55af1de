#include "cadrelui/components/shadowlayer.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/paintbands.h"
#include "cadrelui/components/shadow.h"
#include "cadrelui/theme/tokens.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace cadrel {

namespace {

struct Recipe
{
    qreal alpha;
    qreal dy;
    qreal blur;
    qreal spread;
};

constexpr qreal cardRadius = 18;
constexpr Recipe contactRecipe{0.04, 1, 2, 0};
constexpr Recipe normalRecipe{0.10, 8, 22, -16};
constexpr Recipe raisedRecipe{0.18, 12, 32, -18};
constexpr Recipe hoverRecipe{0.28, 22, 40, -20};

// Where drawShadow paints a recipe around rect, with a pixel of slack for antialiasing.
QRectF recipeBounds(const QRectF &rect, const Recipe &recipe)
{
    const qreal pad = recipe.blur + 2;
    return rect.adjusted(-recipe.spread, -recipe.spread, recipe.spread, recipe.spread)
        .translated(0, recipe.dy)
        .adjusted(-pad, -pad, pad, pad);
}

const Recipe &liftRecipe(const Card *card)
{
    if (card->isClickable() && card->isHovered())
        return hoverRecipe;
    return card->elevation() >= 2 ? raisedRecipe : normalRecipe;
}

bool castsShadow(const Card *card, const QWidget *owner)
{
    return card->isVisibleTo(owner) && !card->isDimmed() && card->elevation() != 0;
}

void drawRecipe(QPainter &p, const QRectF &rect, const Recipe &recipe)
{
    QColor color = Tokens::shadow;
    color.setAlphaF(float(recipe.alpha));
    drawShadow(&p, rect, cardRadius, recipe.dy, recipe.blur, recipe.spread, color);
}

} // namespace

ShadowLayer::ShadowLayer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cadrelShadowLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(parent->rect());
}

ShadowLayer *ShadowLayer::ensure(QWidget *parent)
{
    if (!parent)
        return nullptr;
    if (auto *layer = parent->findChild<ShadowLayer *>(QString(), Qt::FindDirectChildrenOnly))
        return layer;
    auto *layer = new ShadowLayer(parent);
    parent->installEventFilter(layer);
    layer->lower();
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
            refresh();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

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
        const int look = &lift == &hoverRecipe ? 2 : &lift == &raisedRecipe ? 1 : 0;
        result.append({card, bounds, look});
    }
    return result;
}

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
    m_shown = now;
    if (!dirty.isEmpty())
        update(dirty);
}

void ShadowLayer::paintEvent(QPaintEvent *event)
{
    QWidget *owner = parentWidget();
    if (!owner)
        return;
    QPainter p(this);
    // The rectangles asked for, not their bounding box: the backdrop's thin bands span the
    // page, and most shadows lie between them.
    const QRegion exposed = event->region();
    for (QObject *child : owner->children()) {
        auto *card = qobject_cast<Card *>(child);
        if (!card || !castsShadow(card, owner))
            continue;
        const QRectF rect = card->geometry();
        const Recipe &lift = liftRecipe(card);
        const QRect bounds =
            recipeBounds(rect, contactRecipe).united(recipeBounds(rect, lift)).toAlignedRect();
        for (const QRect &band : paintBands(exposed, bounds)) {
            p.setClipRect(band);
            drawRecipe(p, rect, contactRecipe);
            drawRecipe(p, rect, lift);
        }
    }
}

} // namespace cadrel
