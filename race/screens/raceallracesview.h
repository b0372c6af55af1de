#pragma once

#include <QObject>
#include <QStringList>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace rigvane {

class RaceCards;
class RaceControl;
class RaceManager;

// The race control page's all-races view: the hint above the race cards, in a scroll area. It
// is built whole under the page's stack but off screen, and filled before it takes its place, so
// that it shows at once as a view built with the page would.
class RaceAllRacesView : public QObject
{
    Q_OBJECT

public:
    RaceAllRacesView(RaceControl *control, RaceManager *manager, QStackedWidget *stack, QObject *parent = nullptr);

    // Takes the place of the stand-in at index, and shows when that place was the current one.
    void takePlace(int index);
    // cardsShown: the cards are what the page shows; only then do they follow the races.
    void refresh(bool on, const QStringList &known, bool cardsShown);

    RaceCards *cards() const { return m_cards; }
    QLabel *hint() const { return m_hint; }

private:
    QStackedWidget *m_stack;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_hint = nullptr;
    RaceCards *m_cards = nullptr;
};

} // namespace rigvane
