/*
 * Prepares a race for its start: it shows the length and facts, lists what still stands in the way
 * and asks for confirmation before launching the session. setRace picks the race and refresh then
 * fills in the texts and the checklist, so they are called in that order. The checklist and the
 * confirmation both draw on checklistFor, which gathers the state of the entered cars afresh each
 * time. Fixing a transponder, cancelling and refreshing the page are passed on as signals, while
 * the launch itself goes to the race's session.
 */
#include "race/screens/raceprestartpane.h"

#include "race/control/laptimer.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/screens/racequestion.h"
#include "race/control/racesession.h"
#include "race/screens/racestarttransmission.h"
#include "race/control/racestation.h"
#include "race/screens/racestatustexts.h"
#include "race/control/racetexts.h"
#include "race/screens/raceviewtexts.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"
#include "race/rcui/stylesheets.h"
#include "cadrelui/messagebox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// What the checklist and the confirmation are made of, in the race's station order.
struct Checklist
{
    // True only when the race has a lap timer and that timer's link state is Linked.
    bool linked = false;
    int entrants = 0;
    QStringList noTransponder;
    QStringList off;
    QStringList notReady;
    // Keeps the checklist from claiming that every driver has done the check when no entrant is
    // actually in the Ready state.
    bool anyReady = false;
};

// The race must exist, as its stations are read without a test; both callers look it up first.
Checklist checklistFor(RaceManager *manager, const QString &raceId)
{
    Checklist list;
    const RaceManager::Race *r = manager->race(raceId);
    const LapTimer *timer = manager->lapTimer(raceId);
    list.linked = timer && timer->linkState() == LapTimer::Linked;
    for (const QString &id : r->stations) {
        const RaceStation *station = manager->control()->station(id);
        // A race's stations may include cars that are not entered, and ids that race control does
        // not know. Neither count as entrants.
        if (!station || !r->config.entrants.contains(id))
            continue;
        ++list.entrants;
        if (manager->checkState(id) == RaceManager::Ready)
            list.anyReady = true;
        // A missing transponder matters only when a linked timer would read it, so without a link
        // this list stays empty. Any number below 1 means none is set: 0 lists the car, 7 does
        // not.
        if (list.linked && stationSupported(*station) && manager->transponder(id) < 1)
            list.noTransponder << id;
    }
    // The off list has to be ready before the loop below, which leaves out its cars. A car with
    // its transmission off that is also not ready thus appears once, under off, where the button
    // that helps it first is offered.
    list.off = transmissionOffEntrants(manager, raceId);
    for (const QString &id : manager->notReadyEntrants(raceId)) {
        if (!list.off.contains(id))
            list.notReady << id;
    }
    return list;
}

} // namespace

// Builds the fixed frame once, with the race's own texts left empty. They appear only after
// setRace and refresh have run.
RacePrestartPane::RacePrestartPane(RaceManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    QWidget *panel = this;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    QFrame *startCard = cadrel::race::card(panel, 16);
    auto *startBox = new QVBoxLayout(startCard);
    startBox->setContentsMargins(16, 16, 16, 16);
    startBox->setSpacing(14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(cadrel::race::caption(tr("Ready to start"), startCard));
    m_lengthLine = cadrel::race::label(QString(), 44, p.ink, startCard, 700);
    m_lengthLine->setObjectName(QStringLiteral("rvLengthLine"));
    m_factsLine = cadrel::race::plainLabel(QString(), 14, 400, p.muted, startCard);
    m_factsLine->setObjectName(QStringLiteral("rvFactsLine"));
    texts->addWidget(m_lengthLine);
    texts->addWidget(m_factsLine);
    startBox->addLayout(texts);
    m_startButton = new QPushButton(tr("▶  START"), startCard);
    m_startButton->setObjectName(QStringLiteral("rvStartButton"));
    m_startButton->setFixedHeight(76);
    cadrel::race::styleButton(m_startButton, QStringLiteral("ink"), 34, 14, 700, true);
    connect(m_startButton, &QPushButton::clicked, this, &RacePrestartPane::startNow);
    startBox->addWidget(m_startButton);
    // Hidden until a launch reports an error, so it takes no room in the card before that.
    m_startError = cadrel::race::plainLabel(QString(), 13, 600, p.redText, startCard);
    m_startError->setObjectName(QStringLiteral("rvStartError"));
    m_startError->setWordWrap(true);
    m_startError->hide();
    startBox->addWidget(m_startError);
    layout->addWidget(startCard);

    QPushButton *cancel
        = cadrel::race::button(tr("Cancel this race · back to set up"), QStringLiteral("outline"), 48, 15, panel, 12);
    // The pane cancels nothing itself; whoever listens to the signal decides what happens.
    connect(cancel, &QPushButton::clicked, this, &RacePrestartPane::cancelRequested);
    layout->addWidget(cancel);

    QFrame *checkCard = cadrel::race::card(panel, 16);
    auto *checkBox = new QVBoxLayout(checkCard);
    checkBox->setContentsMargins(16, 12, 16, 4);
    checkBox->setSpacing(0);
    checkBox->addWidget(cadrel::race::caption(tr("Before you start · drivers"), checkCard));
    // The rows have a layout of their own inside the card, so clearing them leaves the caption in
    // place.
    m_checklist = new QVBoxLayout;
    m_checklist->setObjectName(QStringLiteral("rvChecklist"));
    m_checklist->setSpacing(0);
    checkBox->addLayout(m_checklist);
    layout->addWidget(checkCard);
    layout->addStretch(1);
}

void RacePrestartPane::setRace(const QString &raceId)
{
    m_raceId = raceId;
    // A signature that has been built always holds its separators, so an empty one never matches
    // and the next fill draws the rows anew.
    m_checklistSignature.clear();
}

void RacePrestartPane::hideStartError()
{
    m_startError->hide();
}

// Needs setRace to have named a race that the manager holds. It can run as often as the page
// likes, since the texts are simply set again and the checklist redraws itself only when something
// in it changed.
void RacePrestartPane::refresh()
{
    const RaceManager::Race *r = m_manager->race(m_raceId);
    const race::RaceConfig config = r->config;
    const bool linked = m_manager->lapTimer(m_raceId)->linkState() == LapTimer::Linked;
    int entrants = 0;
    // Counts by the same rule as checklistFor, so the facts line and the checklist give the same
    // number of cars.
    for (const QString &id : r->stations) {
        if (m_manager->control()->station(id) && config.entrants.contains(id))
            ++entrants;
    }
    m_lengthLine->setText(race::lengthText(config, !linked));
    QStringList facts = {carsText(entrants)};
    // A missing link takes precedence over the start type: a race set to a standing start then
    // reads "no lap timer" and says nothing of a countdown.
    if (!linked)
        facts << tr("no lap timer");
    else if (config.type == race::Race && config.standingStart)
        facts << tr("countdown start");
    m_factsLine->setText(facts.join(QStringLiteral(" · ")));
    m_startButton->setText(linked && config.type == race::Race ? tr("▶  START RACE") : tr("▶  START"));
    fillChecklist();
}

// Boils everything the rows show down to one string and redraws only when that string differs.
// Rebuilding on each refresh would replace the buttons under the operator's mouse, and a click
// whose press and release fall on different buttons is lost.
void RacePrestartPane::fillChecklist()
{
    if (!m_manager->race(m_raceId))
        return;
    const Checklist list = checklistFor(m_manager, m_raceId);
    RaceControl *control = m_manager->control();
    const bool safety = control->watchdog();

    // Collects what the rows of the off and not-ready cars say beyond the names: the readiness
    // text, what is left of the check and whether the car answers. Anything new shown in those
    // rows must be added to the signature too, or the rows go stale.
    QString changing;
    for (const QString &id : list.off) {
        const RaceStation *station = control->station(id);
        changing += id + QStringLiteral(":off:") + (station ? stationReadiness(*station) : QString()) + QLatin1Char(',');
    }
    for (const QString &id : list.notReady)
        changing += id + QLatin1Char(':') + m_manager->checkTodo(id)
                  + (m_manager->checkAnswered(id) ? QLatin1Char('a') : QLatin1Char('n')) + QLatin1Char(',');
    // The driver names shown in the rows are part of what is drawn, so they count too.
    QString names;
    // Each name ends in a separator, so the names "ab" and "c" do not give the same text as "a"
    // and "bc".
    for (const QStringList *ids : {&list.noTransponder, &list.off, &list.notReady}) {
        for (const QString &id : *ids)
            names += m_manager->driverName(id) + QLatin1Char('\x1f');
    }
    // With a linked timer, the safety link on, two entrants, one of them ready and nothing to fix,
    // this gives "1|1|2|||1|".
    const QString signature = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                  .arg(list.linked ? 1 : 0)
                                  .arg(safety ? 1 : 0)
                                  .arg(list.entrants)
                                  .arg(list.noTransponder.join(QLatin1Char(',')), changing)
                                  .arg(list.anyReady ? 1 : 0)
                                  .arg(names);
    if (signature == m_checklistSignature)
        return;
    m_checklistSignature = signature;
    cadrel::race::clearLayout(m_checklist);

    const cadrel::race::Palette &p = cadrel::race::palette();
    QWidget *card = m_checklist->parentWidget();
    // Counts the rows added so that a separator goes before each one but the first: three rows get
    // two separators.
    int rows = 0;
    // One line: its mark, its text and, when given, the button that fixes it.
    auto addRow = [&](bool ok, const QString &text, QPushButton *button, int minimumHeight) {
        if (rows++ > 0)
            m_checklist->addWidget(cadrel::race::separator(card));
        auto *row = new QWidget(card);
        row->setObjectName(QStringLiteral("rcCheck"));
        row->setMinimumHeight(minimumHeight);
        auto *box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(10);
        box->addWidget(cadrel::race::plainLabel(ok ? QStringLiteral("✓") : QStringLiteral("!"), 18, 700,
                                        ok ? p.greenText : p.amber, row));
        QLabel *label = cadrel::race::plainLabel(text, 15, 400, p.ink, row);
        label->setWordWrap(true);
        box->addWidget(label, 1);
        if (button) {
            // The buttons are made as children of the card. Moving one into its row ties it to
            // that row, so it goes when the row is deleted.
            button->setParent(row);
            box->addWidget(button);
        }
        m_checklist->addWidget(row);
    };

    // This row and the next two are always drawn, with a tick or an exclamation mark. The rows
    // after them appear only where there is something to say.
    addRow(list.linked, list.linked ? tr("Lap timer connected") : tr("No lap timer: the clock only, no laps or places"),
           nullptr, 52);
    addRow(safety, safety ? tr("Safety link on") : tr("Safety link off: cars keep going if this PC drops out"),
           nullptr, 52);
    addRow(list.entrants > 0,
           list.entrants > 0 ? tr("%1 in this race").arg(carsText(list.entrants))
                             : tr("No car is entered. Enter at least one in Set up."),
           nullptr, 52);
    for (const QString &id : list.noTransponder) {
        QPushButton *fix = cadrel::race::button(tr("Fix"), QStringLiteral("amber"), 44, 14, card, 10);
        // The id is captured by value because the list it comes from ends with this call, while
        // the button lives on.
        connect(fix, &QPushButton::clicked, this, [this, id] { Q_EMIT fixTransponder(id); });
        addRow(false, tr("%1's car has no transponder. Its laps won't count.").arg(m_manager->driverName(id)), fix, 60);
    }
    for (const QString &id : list.off) {
        const RaceStation *station = control->station(id);
        // Stays empty when the station is unknown or has nothing to report, and the text below
        // then leaves out the brackets.
        const QString readiness = station ? stationReadiness(*station) : QString();
        const QString name = m_manager->driverName(id);
        QPushButton *start = cadrel::race::button(tr("Start transmission"), QStringLiteral("amber"), 44, 13, card, 10);
        connect(start, &QPushButton::clicked, this, [this, id] { raceStartTransmission(m_manager, id, this); });
        addRow(false,
               readiness.isEmpty() ? tr("%1: transmission is off. The car will not move.").arg(name)
                                   : tr("%1: transmission is off (%2). The car will not move.").arg(name, readiness),
               start, 60);
    }
    // Empty lists alone are not enough: with no entrants, or with none in the Ready state, both
    // can be empty without anybody having done the check.
    if (list.notReady.isEmpty() && list.off.isEmpty() && list.entrants > 0 && list.anyReady)
        addRow(true, tr("Every driver has done the check"), nullptr, 52);
    for (const QString &id : list.notReady) {
        const QString name = m_manager->driverName(id);
        QPushButton *mark = cadrel::race::button(tr("Mark ready"), QStringLiteral("outline"), 44, 13, card, 10);
        // Marking a car ready by hand stands in for the driver's own check, so it is confirmed
        // first. The captured name stays current because names are part of the signature, and a
        // renamed driver brings a new row.
        connect(mark, &QPushButton::clicked, this, [this, id, name] {
            if (askRaceQuestion(this, tr("Mark ready"), tr("Mark %1 ready without the driver's check?").arg(name)))
                m_manager->markReady(id);
        });
        addRow(false,
               m_manager->checkAnswered(id) ? tr("%1 is not ready. Still to do: %2.").arg(name, m_manager->checkTodo(id))
                                            : tr("%1 is not ready: the car isn't answering the check.").arg(name),
               mark, 60);
    }
}

// Runs in four steps: test that the race can start, build a summary of its state, let the operator
// confirm it, then test again and launch. The race is looked up again after the question because
// time has passed while it was open.
void RacePrestartPane::startNow()
{
    const RaceManager::Race *r = m_manager->race(m_raceId);
    RaceSession *session = m_manager->session(m_raceId);
    // Only an open race whose session is idle can be started, so a press in any other phase does
    // nothing.
    if (!r || !session || !m_manager->isRaceOpen(m_raceId) || session->phase() != RaceSession::Idle)
        return;
    m_startError->hide();
    const race::RaceConfig config = r->config;
    // Counts the entered cars whose station is supported. It says nothing of the drivers' checks,
    // which come from the checklist below.
    int ready = 0;
    for (const QString &id : r->stations) {
        const RaceStation *station = m_manager->control()->station(id);
        if (station && stationSupported(*station) && config.entrants.contains(id))
            ++ready;
    }
    const Checklist list = checklistFor(m_manager, m_raceId);
    // A countdown takes a race, a timer and a standing start together. If one is lacking, the
    // summary says that the cars are released at once.
    const bool together = config.type == race::Race && !m_manager->noTimer(m_raceId) && config.standingStart;
    QString summary = QStringList({carsText(ready), together ? tr("countdown from %1, then they all go together")
                                                                   .arg(config.countdownSeconds)
                                                             : tr("the cars are released at once")})
                          .join(QStringLiteral(" · "))
                    + QLatin1Char('.');
    if (!list.notReady.isEmpty()) {
        QStringList lines;
        for (const QString &id : list.notReady)
            lines << tr("•  %1: %2").arg(m_manager->driverName(id),
                                         m_manager->checkAnswered(id)
                                             ? tr("still to do %1").arg(m_manager->checkTodo(id))
                                             : tr("the car isn't answering the check"));
        summary += QStringLiteral("\n\n")
                 + (list.notReady.size() == 1 ? tr("1 driver is NOT READY:")
                                              : tr("%1 drivers are NOT READY:").arg(list.notReady.size()))
                 + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                 + tr("A car that hasn't finished the check holds itself until its driver does it (it is on the "
                      "car's screen).");
    } else if (ready > 0 && list.off.isEmpty()) {
        // Reached only when nobody is listed as not ready, no transmission is off and at least one
        // supported car is entered. With no such car the summary makes no claim about the drivers.
        summary += QStringLiteral("\n\n") + tr("Every driver is ready.");
    }
    // This stands apart from the block above, so a start with both kinds of trouble lists the cars
    // that are not ready first and those that will not move after them.
    if (!list.off.isEmpty()) {
        QStringList lines;
        for (const QString &id : list.off)
            lines << tr("•  %1").arg(m_manager->driverName(id));
        summary += QStringLiteral("\n\n")
                 + (list.off.size() == 1 ? tr("1 car has TRANSMISSION OFF and will not move:")
                                         : tr("%1 cars have TRANSMISSION OFF and will not move:").arg(list.off.size()))
                 + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                 + tr("Cancel and press Start transmission on those cars first.");
    }

    // Decides the icon, the wording of the start button and which button Return presses: Start
    // when all is clear, Cancel when it is not. Missing transponders and a safety link that is off
    // do not count here; they are shown in the checklist only.
    const bool allClear = list.notReady.isEmpty() && list.off.isEmpty();
    cadrel::MessageBox box(allClear ? QMessageBox::Question : QMessageBox::Warning, tr("Start"),
                    tr("Start %1 now?").arg(raceLengthText(m_manager, m_raceId)), QMessageBox::NoButton, this);
    box.setInformativeText(summary);
    QPushButton *start = box.addButton(allClear ? tr("Start") : tr("Start anyway"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(allClear ? start : cancel);
    box.exec();
    // Escape and closing the box do not count as a click on Start, so they end here as well.
    if (box.clickedButton() != start)
        return;
    // The box runs its own event loop, in which the race may have been closed or removed. The
    // session is therefore fetched again instead of using the pointer from before.
    session = m_manager->session(m_raceId);
    if (!session || !m_manager->isRaceOpen(m_raceId))
        return;
    m_startError->hide();
    // The reply compares this copy with the race shown by then. If race A was launched and the
    // pane has since moved to B, A's error is not shown under B.
    const QString raceId = m_raceId;
    QPointer<RacePrestartPane> guard(this);
    // The answer may come after the pane is gone. The guard is then null and the reply is dropped
    // before any member is touched.
    session->launch([guard, raceId](const QString &error) {
        if (!guard || guard->m_raceId != raceId)
            return;
        if (!error.isEmpty()) {
            guard->m_startError->setText(error);
            guard->m_startError->show();
        }
        // Sent whether or not there was an error, so the page catches up with the session in both
        // cases.
        Q_EMIT guard->refreshRequested();
    });
}

} // namespace rigvane
