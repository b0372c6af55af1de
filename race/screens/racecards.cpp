/*
 * Shows the races as a row of cards in two passes. The structural pass throws the widgets away and
 * builds new ones when a text key made of race and station ids differs from the last one; the
 * filling pass writes current texts, visibility and button looks into the widgets that are there.
 * Cards and car rows keep ids, not pointers to races or stations, so refreshes and clicks look the
 * state up again. Clicks leave as signals, except for the card's stop button, which sends its
 * command to the stations itself.
 */
#include "race/screens/racecards.h"

#include "cadrelui/theme/tokens.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/screens/racestatustexts.h"
#include "race/stationprotocol.h"
#include "race/rcui/factories.h"
#include "race/rcui/numtile.h"
#include "race/rcui/palette.h"
#include "race/rcui/statusline.h"
#include "race/rcui/stylesheets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace {

namespace sp = stationprotocol;

// A flat button whose labels let the click through to it.
QPushButton *flatButton(QWidget *parent, int minHeight)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; "
                                         "text-align: left; min-height: %1px; }")
                              .arg(minHeight));
    return button;
}

// A widget with this attribute gets no mouse events; they go to the button it lies on, so a press
// on the text counts as a press on the button.
void passClicks(QWidget *widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

RaceCards::RaceCards(RaceControl *control, RaceManager *manager, QHBoxLayout *row, QObject *parent)
    : QObject(parent)
    , m_control(control)
    , m_manager(manager)
    , m_row(row)
{
}

// The phase is returned as an int, which keeps the header free of RaceSession's definition;
// callers compare it with the RaceSession enumerators.
int RaceCards::phaseOf(const RaceManager &manager, const QString &raceId)
{
    const RaceSession *session = manager.session(raceId);
    return session ? int(session->phase()) : int(RaceSession::Idle);
}

bool RaceCards::isRunning(const RaceManager &manager, const QString &raceId)
{
    // The countdown already counts as on track, so a card's remove button is locked before the
    // cars are let go.
    const int phase = phaseOf(manager, raceId);
    return phase == RaceSession::Countdown || phase == RaceSession::Green || phase == RaceSession::Flag;
}

void RaceCards::rebuild()
{
    // The key spells out the layout: race a with known stations s1 and s2, then an empty race b,
    // gives "#a,s1,s2#b". Stations race control doesn't know are left out, so one that appears or
    // is forgotten changes the key, as does a change of order. Names are not in it, because the
    // filling pass rewrites them anyway.
    QString key;
    for (const RaceManager::Race &race : m_manager->races()) {
        key += QLatin1Char('#') + race.id;
        for (const QString &id : race.stations) {
            if (m_control->station(id))
                key += QLatin1Char(',') + id;
        }
    }
    if (key == m_key)
        return;
    m_key = key;
    cadrel::race::clearLayout(m_row);
    // The old entries point at widgets of the row that was just cleared, so the list has to be
    // emptied along with it, before new cards are appended.
    m_cards.clear();
    for (const RaceManager::Race &race : m_manager->races()) {
        RaceCard card = makeRaceCard(race.id);
        // The same stretch for each card shares the row's width evenly, as far as the minimum
        // width set in makeRaceCard() allows.
        m_row->addWidget(card.card, 1);
        m_cards.append(card);
    }
}

// Builds one card with empty texts, which refresh() fills right after rebuild() returns. The
// struct is returned by value and holds only pointers; the widgets belong to their Qt parents. The
// click handlers capture the race id by value, so they don't depend on where the struct ends up.
RaceCards::RaceCard RaceCards::makeRaceCard(const QString &raceId)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    QWidget *body = m_row->parentWidget();
    RaceCard card;
    card.raceId = raceId;
    card.card = cadrel::race::card(body, 16);
    card.card->setMinimumWidth(300);
    auto *layout = new QVBoxLayout(card.card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    card.header = flatButton(card.card, 112);
    auto *header = new QHBoxLayout(card.header);
    // A button sizes itself by its own text, not by the labels laid out in it: the layout
    // keeps it as tall as they need.
    header->setSizeConstraint(QLayout::SetMinimumSize);
    card.header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(10);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    card.name = cadrel::race::plainLabel(QString(), 18, 600, p.ink, card.header);
    card.caption = cadrel::race::caption(QString(), card.header);
    // "TIMED · NO LAP TIMER" beside a long name is wider than a card at 1280x720: it wraps.
    card.caption->setWordWrap(true);
    line->addWidget(card.name);
    line->addWidget(card.caption, 1);
    column->addLayout(line);
    card.big = cadrel::race::label(QString(), 44, p.ink, card.header, 700);
    column->addWidget(card.big);
    card.small = cadrel::race::plainLabel(QString(), 14, 400, p.muted, card.header);
    // "1 car · stop, resume and max speed only" is longer than a card at 1280x720: it wraps
    // at a word rather than being cut mid-word.
    card.small->setWordWrap(true);
    column->addWidget(card.small);
    header->addLayout(column, 1);
    auto *chevron = new QLabel(QStringLiteral("\u203A"), card.header);
    chevron->setFixedSize(44, 44);
    chevron->setAlignment(Qt::AlignCenter);
    chevron->setStyleSheet(
        QStringLiteral("QLabel { font-size: 24px; color: %1; background: %2; border: none; border-radius: 22px; }")
            .arg(cadrel::colorName(p.ink), cadrel::colorName(p.fill)));
    header->addWidget(chevron, 0, Qt::AlignVCenter);
    for (QWidget *label : {static_cast<QWidget *>(card.name), static_cast<QWidget *>(card.caption),
                           static_cast<QWidget *>(card.big), static_cast<QWidget *>(card.small),
                           static_cast<QWidget *>(chevron)})
        passClicks(label);
    connect(card.header, &QPushButton::clicked, this, [this, raceId] { Q_EMIT raceClicked(raceId); });
    layout->addWidget(card.header);

    card.start = new QPushButton(tr("▶  START"), card.card);
    card.start->setFixedHeight(60);
    cadrel::race::styleButton(card.start, QStringLiteral("ink"), 28, 12, 700, true);
    connect(card.start, &QPushButton::clicked, this, [this, raceId] { Q_EMIT startClicked(raceId); });
    layout->addWidget(card.start);

    card.rows = new QVBoxLayout;
    card.rows->setSpacing(0);
    // Skips the same stations that rebuild() leaves out of its key. The two tests have to agree:
    // with a station shown here but not in the key, or the other way round, a change would not
    // lead to a rebuild.
    for (const QString &id : m_manager->stations(raceId)) {
        if (!m_control->station(id))
            continue;
        // The line goes before each row but the first, so three cars get two separators and none
        // hangs at the end.
        if (!card.cars.isEmpty())
            card.rows->addWidget(cadrel::race::separator(card.card));
        CarRow row = makeCarRow(id, card.card);
        card.rows->addWidget(row.row);
        card.cars.append(row);
    }
    // This label is not kept in the struct and is not refreshed; it goes away with the rebuild
    // that the first known station causes.
    if (card.cars.isEmpty())
        card.rows->addWidget(cadrel::race::plainLabel(tr("No cars in this race yet."), 13, 400, p.muted, card.card));
    layout->addLayout(card.rows);
    // The stretch takes up the spare height, so the buttons below sit at the bottom of the card
    // however many cars it lists.
    layout->addStretch(1);

    card.stop = new QPushButton(card.card);
    card.stop->setFixedHeight(52);
    cadrel::race::styleButton(card.stop, QStringLiteral("stopOutline"), 16, 12, 600, false);
    // The stations are read when the button is clicked, not when the card is built, so the command
    // goes to the race's cars as they are at that moment.
    connect(card.stop, &QPushButton::clicked, this, [this, raceId] {
        m_control->commandSome(m_manager->stations(raceId), QString(sp::ActionLoungeStop), QJsonObject(), {});
    });
    layout->addWidget(card.stop);

    card.remove = cadrel::race::button(tr("Remove this track"), QStringLiteral("plain"), 36, 13, card.card, 12);
    connect(card.remove, &QPushButton::clicked, this, [this, raceId] { Q_EMIT removeClicked(raceId); });
    layout->addWidget(card.remove, 0, Qt::AlignLeft);
    return card;
}

// The row has two click targets: the name and status inside a flat button that opens the car, and
// the action button beside it. The number tile lies outside both.
RaceCards::CarRow RaceCards::makeCarRow(const QString &stationId, QWidget *parent)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    CarRow row;
    row.stationId = stationId;
    row.row = new QWidget(parent);
    row.row->setMinimumHeight(52);
    auto *layout = new QHBoxLayout(row.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    row.tile = new cadrel::race::NumTile(row.row, 36, 40, 24, 8);
    layout->addWidget(row.tile);

    QPushButton *nameButton = flatButton(row.row, 44);
    auto *name = new QHBoxLayout(nameButton);
    name->setContentsMargins(0, 0, 0, 0);
    name->setSpacing(10);
    row.name = cadrel::race::plainLabel(QString(), 16, 600, p.ink, nameButton);
    row.status = new cadrel::race::StatusLine(nameButton, 13);
    passClicks(row.name);
    passClicks(row.status);
    name->addWidget(row.name);
    name->addWidget(row.status, 1);
    connect(nameButton, &QPushButton::clicked, this, [this, stationId] { Q_EMIT carClicked(stationId); });
    layout->addWidget(nameButton, 1);

    row.action = new QPushButton(row.row);
    // The fixed size keeps the row from shifting as the text changes between Stop, Resume, Held
    // and the two-line start of the transmission.
    row.action->setFixedSize(88, 44);
    connect(row.action, &QPushButton::clicked, this, [this, stationId] { Q_EMIT carActionClicked(stationId); });
    layout->addWidget(row.action);
    return row;
}

// The rebuild has to come first, so that the loop below fills cards that match the present races.
// When on is false, the car rows show that race control is off instead of their own status.
void RaceCards::refresh(bool on)
{
    rebuild();
    const bool severalRaces = m_manager->races().size() > 1;
    for (RaceCard &card : m_cards) {
        const RaceManager::Race *race = m_manager->race(card.raceId);
        if (!race)
            continue;
        card.name->setText(race->name);
        card.caption->setText(raceStatusText(*m_manager, card.raceId).toUpper());
        card.big->setText(raceTimeText(*m_manager, card.raceId));
        card.small->setText(raceRuleText(*m_manager, card.raceId));

        const bool open = m_manager->isRaceOpen(card.raceId);
        // One button serves two steps of an idle race with cars: it reads SET UP until the race is
        // open and START from then on. The same startClicked signal goes out in either case.
        card.start->setVisible(phaseOf(*m_manager, card.raceId) == RaceSession::Idle && !card.cars.isEmpty());
        card.start->setText(open ? tr("▶  START") : tr("SET UP"));

        bool running = false;
        // The loop must not stop at the first running car, since refreshCarRow() also updates the
        // row. One running car is enough to enable the stop button.
        for (CarRow &row : card.cars) {
            if (refreshCarRow(row, on))
                running = true;
        }
        card.stop->setText(tr("Stop %1 cars").arg(race->name));
        card.stop->setEnabled(running);

        // With a single race left the button is hidden, so the last track can't be removed from
        // here.
        card.remove->setVisible(severalRaces);
        const bool busy = isRunning(*m_manager, card.raceId) || open;
        card.remove->setEnabled(!busy);
        card.remove->setToolTip(busy ? tr("Not while its race is created or on track")
                                     : tr("Its cars join the first track"));
    }
}

// A station that race control doesn't know leaves the row as it was and counts as not running.
bool RaceCards::refreshCarRow(CarRow &row, bool on)
{
    const RaceStation *station = m_control->station(row.stationId);
    if (!station)
        return false;
    CarStatus status;
    if (on) {
        status = carStatusText(*m_manager, *station);
    } else {
        status.kind = CarStatus::Inactive;
        status.text = tr("Race control off");
    }

    const int tileKind = status.kind == CarStatus::Stopped ? 1 : status.kind == CarStatus::Inactive ? 2 : 0;
    const QString number = QString::number(m_manager->carNumber(row.stationId));
    // A style sheet costs a re-polish: only when the tile's look changes.
    const QString tileKey = number + QLatin1Char('/') + QString::number(tileKind);
    // The number reaches the tile only through styleTile(), so it is part of the key: when car 7
    // is stopped, "7/0" becomes "7/1" and the tile is styled again.
    if (tileKey != row.tileKey) {
        row.tileKey = tileKey;
        cadrel::race::styleTile(row.tile, number, tileKind);
    }
    row.name->setText(m_manager->driverName(row.stationId));
    // The first match wins: a car that isn't ready or has its transmission off gets 3 even if it
    // is also running, and 2 remains for a car that fits none of the cases.
    int lineKind = 2;
    if (status.notReady || status.transmissionOff)
        lineKind = 3;
    else if (status.ready || status.kind == CarStatus::Running)
        lineKind = 0;
    else if (status.kind == CarStatus::Stopped)
        lineKind = 1;
    row.status->setStatus(status.text, lineKind);

    // The key holds the four status fields that the code below reads; a driving car of kind 2
    // gives "2100". A further field used there has to be added here, or the button would keep its
    // old look.
    const QString key = QString::number(int(status.kind)) + QLatin1Char(status.driving ? '1' : '0')
                        + QLatin1Char(status.stoppedInRace ? '1' : '0')
                        + QLatin1Char(status.transmissionOff ? '1' : '0');
    // Worked out before the early return, because the caller needs the answer even when the button
    // has nothing to change.
    const bool running = status.kind == CarStatus::Running;
    if (key == row.actionKey)
        return running;
    row.actionKey = key;
    QPushButton *action = row.action;
    // A car that is only waiting keeps a visible but disabled button, which reads Held.
    action->setVisible(status.driving || status.stoppedInRace || status.kind == CarStatus::Waiting);
    action->setEnabled(status.driving || status.stoppedInRace || status.transmissionOff);
    if (status.transmissionOff) {
        action->setText(tr("Start\ntransm."));
        action->setToolTip(tr("Start transmission on this station, with the settings it already has"));
        cadrel::race::styleButton(action, QStringLiteral("amber"), 12, 10, 600, false);
        return running;
    }
    // Clears the tip that the transmission branch above may have left on the same button earlier.
    action->setToolTip(QString());
    QString kind;
    if (status.driving) {
        action->setText(tr("Stop"));
        kind = QStringLiteral("stopOutline");
    } else if (status.stoppedInRace) {
        action->setText(tr("Resume"));
        kind = QStringLiteral("ink");
    } else {
        action->setText(tr("Held"));
        kind = QStringLiteral("outline");
    }
    cadrel::race::styleButton(action, kind, 15, 10, 600, false);
    return running;
}

} // namespace rigvane
