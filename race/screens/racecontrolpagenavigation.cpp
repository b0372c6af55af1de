// Between the race control page's views, activation and what the page opens.
#include "race/screens/racecontrolpage.h"

#include "race/screens/racecardialog.h"
#include "race/control/racecontrol.h"
#include "race/screens/racelistdialog.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/screens/racestationsdialog.h"
#include "race/control/racetvboard.h"
#include "race/screens/racetvdialog.h"
#include "race/screens/raceview.h"
#include "race/rcui/pill.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLayoutItem>
#include <QMenu>
#include <QShowEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

namespace rigvane {

void RaceControlPage::toggleActive()
{
    // The button shows only while race control is on; inactive, that is the preview, whose
    // "Deactivate" must not switch race control on.
    if (!m_control->isActive())
        return;
    bool running = false;
    for (const RaceManager::Race &race : m_manager->races())
        running = running || isRunning(race.id);
    // Switching off in the middle of a session releases every car at once: that takes a
    // second click.
    if (running && !m_deactivateTimer->isActive()) {
        m_deactivateTimer->start();
        refresh();
        return;
    }
    m_deactivateTimer->stop();
    m_control->setActive(false);
}

void RaceControlPage::selectRace(const QString &raceId)
{
    if (!m_selectedRace.isEmpty() && raceId != m_selectedRace && phaseOf(m_selectedRace) == RaceSession::Finished)
        m_manager->closeRace(m_selectedRace);
    m_history = false;
    // An armed resume belongs to the view it was clicked in.
    m_resumeTimer->stop();
    m_selectedRace = m_manager->race(raceId) ? raceId : QString();
    if (m_selectedRace.isEmpty()) {
        m_stack->setCurrentIndex(AllRacesView);
        setBarsVisible(true);
    } else {
        m_raceView->showRace(m_selectedRace);
        m_stack->setCurrentIndex(OneRaceView);
    }
    refresh();
}

void RaceControlPage::showHistory()
{
    if (!m_selectedRace.isEmpty() && phaseOf(m_selectedRace) == RaceSession::Finished)
        m_manager->closeRace(m_selectedRace);
    m_selectedRace.clear();
    m_history = true;
    m_resumeTimer->stop();
    m_stack->setCurrentIndex(HistoryView);
    setBarsVisible(true);
    refresh();
}

void RaceControlPage::rebuildRacePills()
{
    while (QLayoutItem *item = m_racePillRow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_racePills.clear();
    for (const RaceManager::Race &race : m_manager->races()) {
        auto *pill = new cadrel::race::Pill(m_racePillScroll->widget(), false);
        m_racePillRow->addWidget(pill);
        m_racePills.append({race.id, pill});
        const QString id = race.id;
        connect(pill, &cadrel::race::Pill::clicked, this, [this, id] { selectRace(id); });
    }
}

void RaceControlPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_opensLinksWhenShown)
        m_control->openLinksOnFirstShow();
    m_refreshTimer->start();
    if (!event->spontaneous() && m_selectedRace.isEmpty() && !m_history && m_manager->races().size() == 1
        && m_startView.isEmpty())
        selectRace(m_manager->races().first().id);
    else
        refresh();
}

void RaceControlPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_refreshTimer->stop();
    // Minimised or covered: the operator comes back to the same view.
    if (event->spontaneous())
        return;
    if (!m_selectedRace.isEmpty() && phaseOf(m_selectedRace) == RaceSession::Finished)
        m_manager->closeRace(m_selectedRace);
    if (m_history)
        selectRace(QString());
}

void RaceControlPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_gate->setGeometry(rect());
}

void RaceControlPage::showSettingsMenu()
{
    QMenu menu(this);
    QAction *stations = menu.addAction(tr("Stations and safety link…"));
    QAction *races = menu.addAction(tr("Races: rename or remove…"));
    QAction *tv = menu.addAction(tr("TV board and logo…"));
    QAction *chosen = menu.exec(m_settingsPill->mapToGlobal(QPoint(0, m_settingsPill->height() + 4)));
    if (chosen == stations)
        openStationsDialog();
    else if (chosen == races)
        openRaceListDialog();
    else if (chosen == tv)
        openTvDialog();
}

void RaceControlPage::openTvDialog()
{
    openOwnedDialog(new RaceTvDialog(m_tvBoard, m_manager, this));
}

void RaceControlPage::openStationsDialog()
{
    openOwnedDialog(new RaceStationsDialog(m_control, this));
}

void RaceControlPage::openRaceListDialog()
{
    openOwnedDialog(new RaceListDialog(m_manager, this));
}

// Window-modal and gone once closed, so the page's dialogs never pile up.
void RaceControlPage::openOwnedDialog(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// The car index is the car number less one, or 0 for the first car and a station no race
// holds. A dialog for a station race control has forgotten closes itself unseen.
void RaceControlPage::openCarDialog(const QString &stationId)
{
    const int number = m_manager->carNumber(stationId);
    openOwnedDialog(
        new RaceCarDialog(m_control, m_manager, stationId, number < 2 ? 0 : number - 1, this));
}

} // namespace rigvane
