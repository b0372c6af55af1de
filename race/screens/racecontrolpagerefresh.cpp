// The race control page's refresh: everything it shows is read back from race control, the
// race manager and the race view on every tick.
#include "race/screens/racecontrolpage.h"

#include "race/control/laptimer.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/screens/racestatustexts.h"
#include "race/control/racetvboard.h"
#include "race/screens/raceview.h"
#include "race/rcui/countchip.h"
#include "race/rcui/pill.h"
#include "race/rcui/statusline.h"
#include "race/rcui/steppill.h"
#include "race/rcui/stylesheets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace rigvane {

// A race without a session counts as Idle, so callers can compare the result with the session
// phases without a null check first.
int RaceControlPage::phaseOf(const QString &raceId) const
{
    const RaceSession *session = m_manager->session(raceId);
    return session ? int(session->phase()) : int(RaceSession::Idle);
}

// Idle and Finished do not count as running. The answer marks the race pills, and toggleActive()
// asks for a second click while it is true for some race.
bool RaceControlPage::isRunning(const QString &raceId) const
{
    const int phase = phaseOf(raceId);
    return phase == RaceSession::Countdown || phase == RaceSession::Green || phase == RaceSession::Flag;
}

bool RaceControlPage::raceControlOn() const
{
    // Shows the page as if race control were on, for looking at the screens without a venue;
    // it sends nothing and activates nothing. Looked up once, at the first refresh.
    static const bool preview = qEnvironmentVariableIsSet("VEQCADREL_RACE_PREVIEW");
    // Use this only to decide what is shown. Code that switches race control must ask isActive()
    // itself, as toggleActive() does, because the preview makes this true with race control off.
    return m_control->isActive() || preview;
}

QStringList RaceControlPage::knownStations() const
{
    QStringList known;
    for (const RaceManager::Race &race : m_manager->races()) {
        for (const QString &id : race.stations) {
            // A race can hold a station that race control does not know. Leaving it out here keeps
            // it out of the counters and of the test for an empty venue.
            if (m_control->station(id))
                known << id;
        }
    }
    return known;
}

// The cars the counters cover: the selected race's, or all known ones when no race is selected,
// which includes the history view. Both branches return only ids that race control has a station
// for, and refreshSecondBar() dereferences the stations on the strength of that.
QStringList RaceControlPage::scope(const QStringList &known) const
{
    if (m_selectedRace.isEmpty())
        return known;
    QStringList ids;
    for (const QString &id : m_manager->stations(m_selectedRace)) {
        if (m_control->station(id))
            ids << id;
    }
    return ids;
}

void RaceControlPage::refresh()
{
    // Both values are read once and handed down, so that the parts refreshed in one pass agree
    // with each other.
    const bool on = raceControlOn();
    const QStringList known = knownStations();
    refreshTopBar(on);
    refreshActivation(on);
    refreshSecondBar(on, known);
    // The gate only covers these widgets. Disabling them as well keeps the keyboard from reaching
    // them while race control is off.
    m_secondBar->setEnabled(on);
    m_stack->setEnabled(on);
    m_bottomBar->setEnabled(on);
    m_hint->setText(tr("No cars yet. Open Settings → Stations to add the transmitters in this venue."));
    m_hint->setVisible(on && known.isEmpty());
    // The cards are on screen only in the all-races view, so a selected race or the history skips
    // this work.
    if (m_selectedRace.isEmpty() && !m_history)
        refreshRaceCards(on);
    refreshBottomBar(on, known);
}

void RaceControlPage::refreshTopBar(bool on)
{
    m_allRacesPill->setSelected(m_selectedRace.isEmpty() && !m_history);
    m_historyPill->setSelected(m_history);
    for (cadrel::race::Pill *pill : {m_allRacesPill, m_historyPill, m_addRacePill, m_settingsPill, m_tvPill})
        pill->setEnabled(on);
    for (const auto &[id, pill] : m_racePills) {
        const RaceManager::Race *race = m_manager->race(id);
        // The pills are made by rebuildRacePills(), not here, so a pill can outlast its race until
        // the next rebuild. Such a pill keeps its last content.
        if (!race)
            continue;
        pill->setContent(race->name, racePhaseCaption(*m_manager, id), isRunning(id) ? 1 : 2);
        pill->setSelected(id == m_selectedRace);
        pill->setEnabled(on);
    }

    // The board's "show" setting holds either the word "rotate" or a race id.
    QString shown;
    if (!m_tvBoard->isOn()) {
        shown = tr("off");
    } else if (m_tvBoard->settings().show == QLatin1String("rotate")) {
        shown = tr("each race");
    } else {
        const RaceManager::Race *race = m_manager->race(m_tvBoard->settings().show);
        shown = race ? race->name : m_manager->races().first().name;
    }
    m_tvPill->setContent(tr("TV: %1").arg(shown), QString(), 0);
    m_tvPill->setTrailingDot(m_tvBoard->isOn());
}

void RaceControlPage::refreshActivation(bool on)
{
    bool armed = false;
    if (on)
        armed = m_deactivateTimer->isActive();
    m_activationButton->setVisible(on);
    m_gate->setVisible(!on);
    // The gate is laid over the whole page and raised on each refresh while race control is off,
    // so a sibling widget created since the last pass cannot end up above it.
    if (!on) {
        m_gate->setGeometry(rect());
        m_gate->raise();
    }
    // Restyling on every tick would be wasted work, so the button remembers the state it was last
    // drawn for: "10" is on, "11" is on with the first click of a deactivation waiting for its
    // second. An unchanged key ends the method here, so anything that must run on every refresh
    // belongs above this line.
    const QString key = QStringLiteral("%1%2").arg(on ? 1 : 0).arg(m_deactivateTimer->isActive() ? 1 : 0);
    if (m_activationButton->property("k").toString() == key)
        return;
    m_activationButton->setProperty("k", key);
    QString kind;
    if (on && armed) {
        m_activationButton->setText(tr("A session is on: click again"));
        kind = QStringLiteral("stop");
    } else if (on) {
        m_activationButton->setText(tr("Deactivate"));
        kind = QStringLiteral("outline");
    } else {
        m_activationButton->setText(tr("Activate race control"));
        kind = QStringLiteral("ink");
    }
    cadrel::race::styleButton(m_activationButton, kind, 14, 20, 600, false);
}

void RaceControlPage::refreshSecondBar(bool on, const QStringList &known)
{
    const bool raceShown = !m_selectedRace.isEmpty();
    m_stepStrip->setVisible(raceShown);
    m_title->setVisible(!raceShown);
    if (raceShown) {
        for (int i = 0; i < 3; ++i) {
            m_steps[i]->setActive(m_raceView->tab() == i);
            m_steps[i]->setEnabled(m_raceView->canShowTab(i));
        }
        // The third step and the line leading to it stay hidden, not just disabled, until the race
        // view can show that tab.
        const bool results = m_raceView->canShowTab(2);
        m_steps[2]->setVisible(results);
        m_resultsConnector->setVisible(results);
    } else {
        m_title->setText(m_history ? tr("History") : tr("All races"));
    }

    // In the order of the chips: driving, stopped, offline. With five cars in scope, three of them
    // supported and one of those stopped, the counts are 2, 1 and 2. With race control off, all
    // five go to the last one.
    int counts[3] = {0, 0, 0};
    for (const QString &id : scope(known)) {
        const RaceStation *station = m_control->station(id);
        if (on && stationSupported(*station))
            ++counts[stationStopped(*station) ? 1 : 0];
        else
            ++counts[2];
    }
    for (int i = 0; i < 3; ++i)
        m_counts[i]->setCount(counts[i]);

    m_lapTimerLine->setVisible(raceShown);
    if (raceShown) {
        const LapTimer *timer = m_manager->lapTimer(m_selectedRace);
        // The order matters: a timer that is wanted but not linked is reported as lost, while a
        // missing timer and one nobody wants linked read the same.
        if (timer && timer->linkState() == LapTimer::Linked)
            m_lapTimerLine->setStatus(tr("Lap timer"), 0);
        else if (timer && timer->linkWanted())
            m_lapTimerLine->setStatus(tr("Lap timer lost"), 3);
        else
            m_lapTimerLine->setStatus(tr("No lap timer"), 3);
    }
    if (m_control->watchdog())
        m_safetyLine->setStatus(tr("Safety link"), 0);
    else
        m_safetyLine->setStatus(tr("Safety link off"), 2);
}

} // namespace rigvane
