#pragma once

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QRegion>

class QWidget;

namespace cadrel {

// What the cards and the other opaque panels in front of the backdrop hide of it, in its
// coordinates: nothing of the backdrop shows there, so its steps repaint around them. The
// cards and their parents up to the backdrop report their events through the backdrop's own
// event filter, which hands them on to noteEvent.
class AmbientCardCover
{
public:
    explicit AmbientCardCover(QWidget *backdrop);

    // Takes the list of cards and what they hide anew where they may have changed; true when
    // what they hide was taken anew.
    bool refresh();
    // What they hid at the last refresh.
    const QRegion &region() const { return m_hidden; }
    // An event the backdrop's filter saw: a card or one of its parents moved, showed, hid, or
    // took or lost a child.
    void noteEvent(QEvent::Type type);
    // The backdrop took or lost a child.
    void noteChildChange();

private:
    // Takes the list of cards again; a new list is watched and hides anew.
    void takeCards();
    QRegion hiddenNow() const;

    QWidget *m_backdrop;
    static constexpr qint64 CardListMs = 5000;
    bool m_cardsStale = true;
    QList<QPointer<QWidget>> m_cards;
    qint64 m_cardsTakenMs = -CardListMs;
    QRegion m_hidden;
    bool m_hiddenValid = false;
};

} // namespace cadrel
