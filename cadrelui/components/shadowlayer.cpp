#include "cadrelui/components/shadowlayer.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/shadow.h"
#include "cadrelui/theme/tokens.h"

#include <QEvent>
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
            lower();
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowLayer::paintEvent(QPaintEvent *)
{
    QWidget *owner = parentWidget();
    if (!owner)
        return;
    QPainter p(this);
    for (QObject *child : owner->children()) {
        auto *card = qobject_cast<Card *>(child);
        if (!card || !card->isVisibleTo(owner) || card->isDimmed() || card->elevation() == 0)
            continue;
        const QRectF rect = card->geometry();
        drawRecipe(p, rect, contactRecipe);
        if (card->isClickable() && card->isHovered())
            drawRecipe(p, rect, hoverRecipe);
        else
            drawRecipe(p, rect, card->elevation() >= 2 ? raisedRecipe : normalRecipe);
    }
}

} // namespace cadrel
