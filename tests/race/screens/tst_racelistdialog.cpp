/*
 * Exercises the race list dialog through its named child widgets and compares the outcome with the
 * race manager behind it. Clicks and typed names go into the dialog, the manager's race list
 * changes, and the rows are read back. Rows may be replaced when races are added or removed, so
 * the lookup helper first carries out pending deletions. Stations are started before the rig is
 * built, and a test that needs a running session also goes online first.
 */
#include "race/screens/racelistdialog.h"

#include "../control/racemanagerrig.h"
#include "testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

using cadreltest::RaceManagerRig;
using rigvane::RaceListDialog;

namespace {

// Finds children by object name. Widgets given to deleteLater() stay in the tree until their event
// is handled, so the events are sent first; otherwise rows from before a rebuild would be counted
// too.
template <typename T>
QList<T *> all(const QWidget &dialog, const char *name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return dialog.findChildren<T *>(QLatin1String(name));
}

QStringList texts(const QList<QLabel *> &labels)
{
    QStringList list;
    for (const QLabel *label : labels)
        list << label->text();
    return list;
}

} // namespace

// The race list offscreen over the real race control and race manager.
class TstRaceListDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_rig = std::make_unique<RaceManagerRig>();
    }

    void cleanup()
    {
        // Widgets still waiting for deletion go while the rig is alive, since they may have been
        // made over its manager.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_rig.reset();
    }

    void oneRace_cannotBeRemoved()
    {
        m_rig->build();
        RaceListDialog dialog(m_rig->manager());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Races"));
        const auto removes = all<QPushButton>(dialog, "removeRace");
        QCOMPARE(removes.size(), 1);
        // The last race keeps its Remove button, but the button is disabled and its tooltip gives
        // the reason.
        QVERIFY(!removes.first()->isEnabled());
        QCOMPARE(removes.first()->toolTip(), QStringLiteral("There is always at least one race"));
        QCOMPARE(texts(all<QLabel>(dialog, "raceCars")), QStringList {"0 cars"});
        QCOMPARE(dialog.property("raceIds").toStringList(), QStringList {m_rig->manager()->races().first().id});
    }

    void addAndRemove_rebuildTheRows()
    {
        QVERIFY(m_rig->startStations(2));
        m_rig->build();
        RaceListDialog dialog(m_rig->manager());
        QCOMPARE(texts(all<QLabel>(dialog, "raceCars")), QStringList {"2 cars"});

        dialog.findChild<QPushButton *>("addRace")->click();
        QCOMPARE(m_rig->manager()->races().size(), 2);
        const auto names = all<QLineEdit>(dialog, "raceName");
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.at(1)->text(), QStringLiteral("Track 2"));
        QCOMPARE(names.at(1)->maxLength(), RaceListDialog::NameMaxLength);
        // With a second race both buttons work, the first race's as well, and the tooltip now
        // tells what happens to the cars.
        for (QPushButton *remove : all<QPushButton>(dialog, "removeRace")) {
            QVERIFY(remove->isEnabled());
            QCOMPARE(remove->toolTip(), QStringLiteral("Its cars join the first race"));
        }

        // Moving a car changes no row; the next add shows the counts as they are then.
        const QString second = m_rig->manager()->races().at(1).id;
        m_rig->manager()->moveStation(RaceManagerRig::id(1), second);
        QCOMPARE(texts(all<QLabel>(dialog, "raceCars")), (QStringList {"2 cars", "0 cars"}));
        dialog.findChild<QPushButton *>("addRace")->click();
        // One of the two cars moved to the second race, so the counts are 1 and 1, and the race
        // just added starts with 0. The rebuild is what brings the labels up to date.
        QCOMPARE(texts(all<QLabel>(dialog, "raceCars")), (QStringList {"1 car", "1 car", "0 cars"}));

        // Removing asks nothing; the removed race's car joins the first race.
        all<QPushButton>(dialog, "removeRace").at(1)->click();
        QCOMPARE(m_rig->manager()->races().size(), 2);
        // Race two is removed and its one car goes back, so the first race has both again. The
        // former third race moves up to second place with no cars.
        QCOMPARE(m_rig->manager()->stations(m_rig->manager()->races().first().id).size(), 2);
        QCOMPARE(all<QLineEdit>(dialog, "raceName").size(), 2);
        QCOMPARE(texts(all<QLabel>(dialog, "raceCars")), (QStringList {"2 cars", "0 cars"}));
    }

    void rename_keepsTheFieldBeingTyped()
    {
        m_rig->build();
        m_rig->manager()->addRace();
        RaceListDialog dialog(m_rig->manager());
        dialog.show();
        // The focus check further down needs a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Becomes null if the dialog deletes the field, so a row rebuilt on rename fails the test
        // instead of leaving a dangling pointer.
        QPointer<QLineEdit> field = all<QLineEdit>(dialog, "raceName").at(1);
        field->setFocus();
        field->setText(QStringLiteral("  Oval  "));
        QTest::keyClick(field, Qt::Key_Return);
        // The blanks around the typed name are trimmed before it reaches the manager.
        QCOMPARE(m_rig->manager()->races().at(1).name, QStringLiteral("Oval"));
        QVERIFY(field);
        QCOMPARE(all<QLineEdit>(dialog, "raceName").size(), 2);
        // The lookup has carried out pending deletions by now, so the same pointer proves that the
        // row was kept and not replaced by an equal one.
        QCOMPARE(all<QLineEdit>(dialog, "raceName").at(1), field.data());
        QVERIFY(field->hasFocus());

        // An emptied name changes nothing.
        field->setText(QString());
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(m_rig->manager()->races().at(1).name, QStringLiteral("Oval"));
    }

    void runningSession_cannotBeRemoved()
    {
        QVERIFY(m_rig->startStations(1));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        const QString first = m_rig->manager()->races().first().id;
        m_rig->manager()->addRace();
        QVERIFY(m_rig->goGreen(first, rigvane::race::Practice));
        RaceListDialog dialog(m_rig->manager());
        const auto removes = all<QPushButton>(dialog, "removeRace");
        QCOMPARE(removes.size(), 2);
        // Two races exist, so it is the running session that blocks the removal. The tooltip stays
        // the one for several races.
        QVERIFY(!removes.at(0)->isEnabled());
        QCOMPARE(removes.at(0)->toolTip(), QStringLiteral("Its cars join the first race"));
        QVERIFY(removes.at(1)->isEnabled());
        // The session is ended by hand, before the dialog and the rig go away.
        m_rig->manager()->session(first)->endNow();
    }

private:
    std::unique_ptr<RaceManagerRig> m_rig;
};

CADREL_TEST_MAIN(TstRaceListDialog)
#include "tst_racelistdialog.moc"
