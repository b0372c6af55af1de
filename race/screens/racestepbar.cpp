/*
 * Builds the widgets of a bar once and then updates them in place from the state passed to
 * refresh(). The constructor creates the step pills, title, count chips and status lines;
 * refresh() switches between the pills and the title and refills counts and lines. Clicks on a
 * pill only emit stepClicked(), so the view changes elsewhere and the bar shows it at the next
 * refresh().
 */
#include "race/screens/racestepbar.h"

#include "cadrelui/theme/tokens.h"
#include "race/control/laptimer.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racestation.h"
#include "race/screens/raceview.h"
#include "race/rcui/countchip.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"
#include "race/rcui/statusline.h"
#include "race/rcui/steppill.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace rigvane {

// The widgets are children of bar, not of this object, so they live as long as bar does. refresh()
// uses the stored pointers and must not run after bar is gone.
RaceStepBar::RaceStepBar(RaceControl *control, RaceManager *manager, QWidget *bar, QObject *parent)
    : QObject(parent)
    , m_control(control)
    , m_manager(manager)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(14);
    m_stepStrip = new QWidget(bar);
    auto *steps = new QHBoxLayout(m_stepStrip);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(4);
    const QString names[] = {tr("Set up"), tr("Race"), tr("Results")};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            QFrame *connector = divider(m_stepStrip, 20, 2);
            steps->addWidget(connector);
            // The connector before the last pill is kept so that refresh() can hide it together
            // with Results; otherwise a loose line would trail after Race.
            if (i == 2)
                m_resultsConnector = connector;
        }
        m_steps[i] = new cadrel::race::StepPill(i + 1, names[i], m_stepStrip);
        // i is captured by value, so each pill keeps its own index (0 to 2) although its label
        // number starts at 1.
        connect(m_steps[i], &cadrel::race::StepPill::clicked, this, [this, i] { Q_EMIT stepClicked(i); });
        steps->addWidget(m_steps[i]);
    }
    row->addWidget(m_stepStrip);
    m_title = cadrel::race::plainLabel(tr("All races"), 18, 600, p.ink, bar);
    row->addWidget(m_title);
    row->addStretch(1);
    auto *counts = new QHBoxLayout;
    counts->setSpacing(6);
    m_counts[0] = new cadrel::race::CountChip(0, tr("driving"), bar);
    m_counts[1] = new cadrel::race::CountChip(1, tr("stopped"), bar);
    m_counts[2] = new cadrel::race::CountChip(2, tr("offline"), bar);
    for (cadrel::race::CountChip *chip : m_counts)
        counts->addWidget(chip);
    row->addLayout(counts);
    m_lapTimerLine = new cadrel::race::StatusLine(bar, 13);
    row->addWidget(m_lapTimerLine);
    m_safetyLine = new cadrel::race::StatusLine(bar, 13);
    row->addWidget(m_safetyLine);
}

QFrame *RaceStepBar::divider(QWidget *parent, int width, int height)
{
    auto *frame = new QFrame(parent);
    frame->setFixedSize(width, height);
    // The colour is written into the style sheet once, when the frame is made.
    frame->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border: none; }").arg(cadrel::colorName(cadrel::race::palette().line)));
    return frame;
}

void RaceStepBar::refresh(bool on, const QString &raceId, bool history, const QStringList &stations,
                          const RaceView &view)
{
    const bool raceShown = !raceId.isEmpty();
    m_stepStrip->setVisible(raceShown);
    m_title->setVisible(!raceShown);
    // view is read only while a race is shown; otherwise the title needs nothing but the history
    // flag.
    if (raceShown) {
        for (int i = 0; i < 3; ++i) {
            m_steps[i]->setActive(view.tab() == i);
            m_steps[i]->setEnabled(view.canShowTab(i));
        }
        const bool results = view.canShowTab(2);
        m_steps[2]->setVisible(results);
        m_resultsConnector->setVisible(results);
    } else {
        m_title->setText(history ? tr("History") : tr("All races"));
    }

    // The indexes match the chips made in the constructor: driving, stopped, offline.
    int counts[3] = {0, 0, 0};
    for (const QString &id : stations) {
        const RaceStation *station = m_control->station(id);
        // With on false, every station counts as offline, as does one without race control
        // support. Three stations, one driving, one stopped and one unsupported, give 1, 1, 1, or
        // 0, 0, 3 when off.
        if (on && stationSupported(*station))
            ++counts[stationStopped(*station) ? 1 : 0];
        else
            ++counts[2];
    }
    for (int i = 0; i < 3; ++i)
        m_counts[i]->setCount(counts[i]);

    m_lapTimerLine->setVisible(raceShown);
    if (raceShown) {
        const LapTimer *timer = m_manager->lapTimer(raceId);
        if (timer && timer->linkState() == LapTimer::Linked)
            m_lapTimerLine->setStatus(tr("Lap timer"), 0);
        else if (timer && timer->linkWanted())
            m_lapTimerLine->setStatus(tr("Lap timer lost"), 3);
        else
            m_lapTimerLine->setStatus(tr("No lap timer"), 3);
    }
    // The safety link belongs to race control as a whole, so this line is updated whether or not a
    // race is shown.
    if (m_control->watchdog())
        m_safetyLine->setStatus(tr("Safety link"), 0);
    else
        m_safetyLine->setStatus(tr("Safety link off"), 2);
}

} // namespace rigvane
