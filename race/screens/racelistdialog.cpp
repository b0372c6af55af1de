/*
 * Lets the operator add, rename and remove races, with one row of widgets for each race the
 * manager holds. The dialog changes nothing itself: its buttons and fields call the race manager,
 * and the manager's racesChanged signal leads back to rebuildList. That slot compares the current
 * race ids with those it drew last and rebuilds the rows only when they differ.
 */
#include "race/screens/racelistdialog.h"

#include "cadrelui/components/factories.h"
#include "car/contentscrollarea.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/rcui/factories.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// Names the dynamic property in which the dialog keeps the ids of the rows it has drawn. Until it
// is first set it reads as an empty list, so the first call draws whatever races there are.
constexpr const char *RaceIdsProperty = "raceIds";

// A countdown already counts as running, although the session is not yet green. No session at all
// counts as not running.
bool sessionRuns(const RaceSession *session)
{
    if (!session)
        return false;
    const RaceSession::Phase phase = session->phase();
    return phase == RaceSession::Countdown || phase == RaceSession::Green || phase == RaceSession::Flag;
}

} // namespace

RaceListDialog::RaceListDialog(RaceManager *manager, QWidget *parent)
    : QDialog(parent)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("raceListDialog"));
    setWindowTitle(tr("Races"));
    setMinimumWidth(480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);

    QLabel *note = cadrel::makeLabel(
        tr("One race per track or zone. Each has its own cars, lap timer and session, and they run side by side."),
        "muted", this);
    note->setWordWrap(true);
    layout->addWidget(note);

    // The rows scroll once the dialog has grown to the screen's height.
    auto *rows = new QWidget(this);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    m_scroll = new ContentScrollArea(rows, this);
    layout->addWidget(m_scroll, 1);

    QPushButton *add = cadrel::makeButton(tr("Add a race"), true, this);
    add->setObjectName(QStringLiteral("addRace"));
    layout->addWidget(add, 0, Qt::AlignLeft);
    connect(add, &QPushButton::clicked, this, [this] { m_manager->addRace(); });
    connect(m_manager, &RaceManager::racesChanged, this, &RaceListDialog::rebuildList);

    // The signal only reports later changes, so the rows for the races already there are built
    // here, before the dialog's chrome is applied.
    rebuildList();
    cadrel::applyDialogChrome(this);
}

void RaceListDialog::rebuildList()
{
    QStringList ids;
    for (const RaceManager::Race &race : m_manager->races())
        ids << race.id;
    // The order counts as well as the ids: going from A, B to A, B, C or to B, A rebuilds the
    // rows.
    if (ids == property(RaceIdsProperty).toStringList())
        return;
    setProperty(RaceIdsProperty, ids);
    cadrel::race::clearLayout(m_rows);
    QWidget *rowsParent = m_rows->parentWidget();

    const bool several = ids.size() > 1;
    for (const RaceManager::Race &race : m_manager->races()) {
        // The handlers below run long after this loop, when the race it refers to may have moved
        // or gone, so they capture a copy of the id.
        const QString raceId = race.id;
        auto *row = new QHBoxLayout;
        row->setSpacing(8);

        auto *name = new QLineEdit(rowsParent);
        name->setObjectName(QStringLiteral("raceName"));
        name->setMaxLength(NameMaxLength);
        name->setText(race.name);
        row->addWidget(name, 1);
        // This fires on Return and when the field loses focus, so a new name is sent without a
        // button of its own.
        connect(name, &QLineEdit::editingFinished, this,
                [this, raceId, name] { m_manager->renameRace(raceId, name->text()); });

        const int cars = int(race.stations.size());
        QLabel *count = cadrel::makeLabel(cars == 1 ? tr("1 car") : tr("%1 cars").arg(cars), "muted", rowsParent);
        count->setObjectName(QStringLiteral("raceCars"));
        row->addWidget(count);

        QPushButton *remove = cadrel::makeButton(tr("Remove"), false, rowsParent);
        remove->setObjectName(QStringLiteral("removeRace"));
        cadrel::setStyleProperty(remove, "small", true);
        // Removing needs a second race to take over the cars and a session that is not in
        // countdown, green or flag. With two races and this one idle the button is enabled; with a
        // single race it is disabled whatever its phase.
        remove->setEnabled(several && !sessionRuns(m_manager->session(raceId)));
        remove->setToolTip(several ? tr("Its cars join the first race") : tr("There is always at least one race"));
        row->addWidget(remove);
        connect(remove, &QPushButton::clicked, this, [this, raceId] { m_manager->removeRace(raceId); });

        m_rows->addLayout(row);
    }
    // Rows added while it is open make the open dialog taller rather than piling up; the scroll
    // area's hint follows its rows only when told.
    m_rows->activate();
    m_scroll->updateGeometry();
    cadrel::growDialogToContent(this, m_scroll);
}

void RaceListDialog::keyPressEvent(QKeyEvent *event)
{
    // Return belongs to the field it is typed in; it never presses one of the dialog's buttons.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QDialog's own handler would click the default button on these keys. Accepting the event
        // also keeps it from travelling on to a parent.
        event->accept();
        return;
    }
    // Other keys keep their usual meaning, such as Escape closing the dialog.
    QDialog::keyPressEvent(event);
}

} // namespace rigvane
