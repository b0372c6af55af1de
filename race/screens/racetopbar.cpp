/*
 * Fills a given bar widget with pills and turns their clicks into signals, so a click here changes
 * no race by itself. The fixed pills are made once, in the constructor. Race pills come from
 * rebuildRacePills without any text, so a refresh has to follow each rebuild to give them name,
 * caption and state. Pills are matched to races by id, not by position.
 */
#include "race/screens/racetopbar.h"

#include "race/control/racemanager.h"
#include "race/control/racetvboard.h"
#include "race/screens/racecards.h"
#include "race/screens/racepillstrip.h"
#include "race/screens/racestatustexts.h"
#include "race/screens/racestepbar.h"
#include "race/rcui/pill.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPushButton>

namespace rigvane {

// The widgets belong to bar and this object to parent, so bar has to live as long as calls are
// made here.
RaceTopBar::RaceTopBar(RaceManager *manager, const RaceTvBoard *tvBoard, QWidget *bar, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_tvBoard(tvBoard)
{
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    m_allRacesPill = new cadrel::race::Pill(bar, false);
    m_allRacesPill->setContent(tr("All races"), QString(), 0);
    connect(m_allRacesPill, &cadrel::race::Pill::clicked, this, [this] { Q_EMIT raceClicked(QString()); });
    row->addWidget(m_allRacesPill);
    row->addWidget(RaceStepBar::divider(bar, 1, 24));
    // The race pills scroll sideways when there are more than the bar holds: each name stays
    // whole, and the page never gets wider than its window. "+ Add a race" follows them, always
    // in reach.
    m_racePillStrip = new RacePillStrip(bar);
    m_racePillRow = m_racePillStrip->row();
    row->addWidget(m_racePillStrip, 0);
    m_addRacePill = new cadrel::race::Pill(bar, true);
    m_addRacePill->setContent(tr("+ Add a race"), QString(), 0);
    connect(m_addRacePill, &cadrel::race::Pill::clicked, this, &RaceTopBar::addRaceClicked);
    row->addWidget(m_addRacePill);
    m_historyPill = new cadrel::race::Pill(bar, true);
    m_historyPill->setContent(tr("History"), QString(), 0);
    connect(m_historyPill, &cadrel::race::Pill::clicked, this, &RaceTopBar::historyClicked);
    row->addWidget(m_historyPill);
    // The stretch pushes the activation button, Settings and the TV pill to the right edge.
    row->addStretch(1);
    m_activationButton = new QPushButton(bar);
    m_activationButton->setFixedHeight(40);
    row->addWidget(m_activationButton);
    m_settingsPill = new cadrel::race::Pill(bar, true);
    m_settingsPill->setContent(tr("Settings"), QString(), 0);
    connect(m_settingsPill, &cadrel::race::Pill::clicked, this, &RaceTopBar::settingsClicked);
    row->addWidget(m_settingsPill);
    // No text yet: it depends on the board, so refresh sets it.
    m_tvPill = new cadrel::race::Pill(bar, true);
    connect(m_tvPill, &cadrel::race::Pill::clicked, this, &RaceTopBar::tvClicked);
    row->addWidget(m_tvPill);
}

void RaceTopBar::rebuildRacePills()
{
    // takeAt hands over the layout item but not its widget, so both are released. deleteLater lets
    // a pill finish delivering its click first.
    while (QLayoutItem *item = m_racePillRow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_racePills.clear();
    for (const RaceManager::Race &race : m_manager->races()) {
        auto *pill = new cadrel::race::Pill(m_racePillStrip->widget(), false);
        m_racePillRow->addWidget(pill);
        m_racePills.append({race.id, pill});
        // The handler needs its own copy: race refers into the manager's list, which can change
        // before a click.
        const QString id = race.id;
        connect(pill, &cadrel::race::Pill::clicked, this, [this, id] { Q_EMIT raceClicked(id); });
    }
}

void RaceTopBar::refresh(bool on, const QString &raceId, bool history)
{
    m_allRacesPill->setSelected(raceId.isEmpty() && !history);
    m_historyPill->setSelected(history);
    // The activation button is left out, so on = false does not disable it.
    for (cadrel::race::Pill *pill : {m_allRacesPill, m_historyPill, m_addRacePill, m_settingsPill, m_tvPill})
        pill->setEnabled(on);
    for (const auto &[id, pill] : m_racePills) {
        // A race can be gone before the pills are rebuilt; its pill then keeps its old content.
        const RaceManager::Race *race = m_manager->race(id);
        if (!race)
            continue;
        pill->setContent(race->name, racePhaseCaption(*m_manager, id), RaceCards::isRunning(*m_manager, id) ? 1 : 2);
        pill->setSelected(id == raceId);
        pill->setEnabled(on);
    }

    QString shown;
    if (!m_tvBoard->isOn()) {
        shown = tr("off");
    } else if (m_tvBoard->settings().show == QLatin1String("rotate")) {
        shown = tr("each race");
    } else {
        // The setting holds a race id here. An id with no race falls back to the first race's
        // name, which needs at least one race in the manager.
        const RaceManager::Race *race = m_manager->race(m_tvBoard->settings().show);
        shown = race ? race->name : m_manager->races().first().name;
    }
    m_tvPill->setContent(tr("TV: %1").arg(shown), QString(), 0);
    m_tvPill->setTrailingDot(m_tvBoard->isOn());
}

void RaceTopBar::bringIntoView(const QString &raceId)
{
    for (const auto &entry : std::as_const(m_racePills)) {
        if (entry.first == raceId)
            m_racePillStrip->bringIntoView(entry.second);
    }
}

} // namespace rigvane
