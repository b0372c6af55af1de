/*
 * Builds the hint and the row of race cards in one scroll area and swaps that area into the stack
 * for a placeholder page. The constructor creates all the widgets, so refresh() can fill them
 * before or after takePlace() makes them a page.
 */
#include "race/screens/raceallracesview.h"

#include "cadrelui/components/stackstandin.h"
#include "race/screens/racecards.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace rigvane {

RaceAllRacesView::RaceAllRacesView(RaceControl *control, RaceManager *manager, QStackedWidget *stack, QObject *parent)
    : QObject(parent)
    , m_stack(stack)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    m_scroll = new QScrollArea(m_stack);
    // The area is a child of the stack before it is one of its pages; unless hidden, it would show
    // together with the stack, over the current page.
    m_scroll->hide();
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("rcAllBody"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(12);
    m_hint = cadrel::race::plainLabel(QString(), 15, 400, p.muted, body);
    m_hint->setWordWrap(true);
    bodyLayout->addWidget(m_hint);
    auto *cardRow = new QHBoxLayout;
    cardRow->setSpacing(12);
    bodyLayout->addLayout(cardRow, 1);
    m_cards = new RaceCards(control, manager, cardRow, this);
    m_scroll->setWidget(body);
}

void RaceAllRacesView::takePlace(int index)
{
    // Read before the swap, because taking a page out of a QStackedWidget can change its current
    // index.
    const bool current = m_stack->currentIndex() == index;
    cadrel::replaceStandIn(m_stack, index, m_scroll);
    if (current)
        m_stack->setCurrentIndex(index);
}

void RaceAllRacesView::refresh(bool on, const QStringList &known, bool cardsShown)
{
    m_hint->setText(tr("No cars yet. Open Settings → Stations to add the transmitters in this venue."));
    m_hint->setVisible(on && known.isEmpty());
    if (cardsShown)
        m_cards->refresh(on);
}

} // namespace rigvane
