/*
 * Opens the menus, dialogs and questions that belong to the race control page. The dialogs are
 * created on the heap as children of the page and go through openOwnedDialog, which shows them and
 * returns at once. The settings menu and the question before a removal instead wait for the
 * operator's answer and then act on it.
 */
#include "race/screens/racepagedialogs.h"

#include "cadrelui/messagebox.h"
#include "race/control/racemanager.h"
#include "race/screens/racecardialog.h"
#include "race/screens/racelistdialog.h"
#include "race/screens/racestationsdialog.h"
#include "race/screens/racetvdialog.h"

#include <QMenu>

namespace rigvane {

RacePageDialogs::RacePageDialogs(RaceControl *control, RaceManager *manager, RaceTvBoard *tvBoard, QWidget *page)
    : QObject(page)
    , m_control(control)
    , m_manager(manager)
    , m_tvBoard(tvBoard)
    , m_page(page)
{
}

void RacePageDialogs::showSettingsMenu(QWidget *anchor)
{
    // The menu lives on the stack because exec waits until it closes. Dismissing it returns null,
    // which matches none of the actions, so nothing opens.
    QMenu menu(m_page);
    QAction *stations = menu.addAction(tr("Stations and safety link…"));
    QAction *races = menu.addAction(tr("Races: rename or remove…"));
    QAction *tv = menu.addAction(tr("TV board and logo…"));
    QAction *chosen = menu.exec(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    if (chosen == stations)
        openStationsDialog();
    else if (chosen == races)
        openRaceListDialog();
    else if (chosen == tv)
        openTvDialog();
}

void RacePageDialogs::openTvDialog()
{
    openOwnedDialog(new RaceTvDialog(m_tvBoard, m_manager, m_page));
}

void RacePageDialogs::openStationsDialog()
{
    openOwnedDialog(new RaceStationsDialog(m_control, m_page));
}

void RacePageDialogs::openRaceListDialog()
{
    openOwnedDialog(new RaceListDialog(m_manager, m_page));
}

// Window-modal and gone once closed, so the page's dialogs never pile up.
void RacePageDialogs::openOwnedDialog(QDialog *dialog)
{
    // Since open returns at once, nobody is left to delete the dialog afterwards; this attribute
    // makes closing it do so. The dialog must therefore come from new.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// The car index is the car number less one, or 0 for the first car and a station no race
// holds. A dialog for a station race control has forgotten closes itself unseen.
void RacePageDialogs::openCarDialog(const QString &stationId)
{
    const int number = m_manager->carNumber(stationId);
    openOwnedDialog(
        new RaceCarDialog(m_control, m_manager, stationId, number < 2 ? 0 : number - 1, m_page));
}

void RacePageDialogs::confirmRemoveRace(const QString &raceId)
{
    const RaceManager::Race *race = m_manager->race(raceId);
    if (!race)
        return;
    const QList<RaceManager::Race> &races = m_manager->races();
    // Names the race that the question says will take the cars: the first one, or the second when
    // the first is being removed. With A, B and C, removing C names A and removing A names B. This
    // only words the question; the move itself is left to removeRace.
    const RaceManager::Race &receiving = races.first().id == raceId && races.size() > 1 ? races.at(1) : races.first();
    const int cars = int(race->stations.size());
    QString question;
    if (cars == 0) {
        question = tr("Remove %1? Its past results stay in History.").arg(race->name);
    } else {
        const QString moving = cars == 1 ? tr("car moves") : tr("%1 cars move").arg(cars);
        question = tr("Remove %1? Its %2 to %3. Its past results stay in History.")
                       .arg(race->name, moving, receiving.name);
    }
    // The race list can change while the question waits, so after the answer only the id is used
    // and not the race pointers. Cancel is the default button, so a stray Return removes nothing.
    const QString name = race->name;
    if (cadrel::MessageBox::question(m_page, tr("Remove %1").arg(name), question, QMessageBox::Yes | QMessageBox::Cancel,
                              QMessageBox::Cancel)
        == QMessageBox::Yes)
        m_manager->removeRace(raceId);
}

} // namespace rigvane
