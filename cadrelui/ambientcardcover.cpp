#include "cadrelui/ambientcardcover.h"

#include "cadrelui/components/card.h"

#include <QDateTime>
#include <QWidget>

namespace cadrel {

AmbientCardCover::AmbientCardCover(QWidget *backdrop)
    : m_backdrop(backdrop)
{
}

bool AmbientCardCover::refresh()
{
    // Walking the whole tree every frame costs more than the paint it saves: the list is taken
    // again when a card or a parent of one gains or loses a child, and now and then for a card
    // elsewhere. A card newer than the list is painted around, which only costs.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_cardsStale || now - m_cardsTakenMs >= CardListMs || now < m_cardsTakenMs) {
        takeCards();
        m_cardsTakenMs = now;
        m_cardsStale = false;
    }
    // What they hide changes only with the layout, which the cards and their parents are
    // watched for.
    if (m_hiddenValid)
        return false;
    m_hidden = hiddenNow();
    m_hiddenValid = true;
    return true;
}

void AmbientCardCover::noteEvent(QEvent::Type type)
{
    switch (type) {
    // A card or one of its parents moved, showed, hid, or took or lost a child: a graphics
    // effect (a dimmed card, a fading page) is one; the opaque body is a property.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
    case QEvent::DynamicPropertyChange:
        m_hiddenValid = false;
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        noteChildChange();
        break;
    default:
        break;
    }
}

void AmbientCardCover::noteChildChange()
{
    m_hiddenValid = false;
    m_cardsStale = true;
}

void AmbientCardCover::takeCards()
{
    QList<QWidget *> cards;
    const QList<QWidget *> widgets = m_backdrop->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // Every card, whatever it hides now (its region is made later, when it counts).
        if (qobject_cast<Card *>(widget) || !opaqueBodyOf(widget).isEmpty())
            cards.append(widget);
    }
    bool same = cards.size() == m_cards.size();
    for (qsizetype i = 0; same && i < cards.size(); ++i)
        same = cards.at(i) == m_cards.at(i).data();
    if (same)
        return;
    m_cards.clear();
    for (QWidget *card : std::as_const(cards)) {
        m_cards.append(card);
        // Installing a filter twice keeps one.
        for (QWidget *w = card; w && w != m_backdrop; w = w->parentWidget())
            w->installEventFilter(m_backdrop);
    }
    m_hiddenValid = false;
}

QRegion AmbientCardCover::hiddenNow() const
{
    QRegion hidden;
    for (const QPointer<QWidget> &card : std::as_const(m_cards)) {
        // A card in a window of its own (a popup, a dialog) hides nothing of this one.
        if (!card || !card->isVisible() || card->window() != m_backdrop->window())
            continue;
        QRegion body = opaqueBodyOf(card);
        if (body.isEmpty())
            continue;
        // A page fading in is see-through, cards and all.
        bool seeThrough = false;
        for (QWidget *w = card->parentWidget(); w && w != m_backdrop && !seeThrough; w = w->parentWidget())
            seeThrough = w->graphicsEffect() != nullptr;
        if (seeThrough)
            continue;
        body &= card->visibleRegion();
        hidden += body.translated(card->mapTo(m_backdrop, QPoint(0, 0)));
    }
    return hidden;
}

} // namespace cadrel
