/*
 * Checks the TV board dialog against a real board: the status line, the race choice, the venue
 * name and the options. Clicks in the dialog must reach the board's settings and QSettings, and
 * changes made on the board or in the manager must come back into the dialog. init() builds the
 * rig, then the board, then a faked interface list that holds just loopback, so the addresses
 * offered don't depend on the PC running the test. Network and clock changes show after refresh(),
 * while the board's and the manager's own changes need no such call.
 */
#include "../control/tvboardrig.h"
#include "testmain.h"
#include "fakenetworkinterfacelister.h"
#include "tests/motion/webpanelclient.h"

#include "cadrelui/components/toggle.h"
#include "race/screens/racetvdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using cadreltest::FakeNetworkInterfaceLister;
using cadreltest::TvBoardRig;
using rigvane::RaceTvBoard;
using rigvane::RaceTvDialog;

// The TV board dialog offscreen on a board with the interface list faked.
class TstRaceTvDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The fake list is in place before a test builds its dialog or turns the board on.
    void init()
    {
        m_rig = std::make_unique<TvBoardRig>();
        m_rig->build();
        m_board = m_rig->makeBoard();
        m_interfaces = std::make_unique<FakeNetworkInterfaceLister>();
        m_interfaces->setLoopbackOnly();
    }

    // m_board is used by the tests but not deleted here; it must not be touched once the rig is
    // gone.
    void cleanup()
    {
        m_interfaces.reset();
        m_rig.reset();
    }

    // One dialog is taken through the whole chain: off, on without a network, on with an address,
    // a TV polling, polling stopped, and off again.
    void status_followsTheServerTheNetworkAndThePolls()
    {
        RaceTvDialog dialog(m_board, m_rig->manager());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("TV board"));
        QCOMPARE(status(dialog), QStringLiteral("Off."));
        QVERIFY(!dialog.findChild<QWidget *>("tvSettings")->isEnabled());

        // The switch turns the server on; with only loopback there is nothing to open.
        auto *on = dialog.findChild<cadrel::Toggle *>("tvOn");
        on->click();
        QVERIFY(m_board->isOn());
        QVERIFY(on->isChecked());
        QCOMPARE(status(dialog), QStringLiteral("On, but this PC isn't on a network."));
        QVERIFY(dialog.findChildren<QWidget *>("tvAddressRow").isEmpty());
        QVERIFY(dialog.findChild<QWidget *>("tvSettings")->isEnabled());

        m_interfaces->addInterface("eth0", {"10.0.0.5/24", "169.254.3.3/16"});
        dialog.refresh();
        const QString prompt
            = QStringLiteral("Open this address in the browser of a TV, a stick or a laptop on this network:");
        QCOMPARE(status(dialog), prompt);
        const QList<QLabel *> addresses = dialog.findChildren<QLabel *>("tvAddress");
        QCOMPARE(addresses.size(), 1);
        QCOMPARE(addresses.first()->text(), QStringLiteral("http://10.0.0.5:8787"));
        QVERIFY(dialog.findChild<QPushButton *>("tvCopyAddress")->property("small").toBool());

        // A plain request for the state counts as a TV's poll. It is still fresh 4000 ms later,
        // but after another 1000 ms, 5000 in total, the dialog goes back to the prompt.
        QCOMPARE(motiontest::rawGet(m_board->port(), "/state?t=1").code, 200);
        m_rig->wall += 4000;
        dialog.refresh();
        QCOMPARE(status(dialog), QStringLiteral("A TV is showing the board."));
        m_rig->wall += 1000;
        dialog.refresh();
        QCOMPARE(status(dialog), prompt);

        // Off from elsewhere: the dialog follows the board's signal.
        m_board->setOn(false);
        QCOMPARE(status(dialog), QStringLiteral("Off."));
        QVERIFY(!on->isChecked());
        QVERIFY(dialog.findChildren<QWidget *>("tvAddressRow").isEmpty());
    }

    void raceChoice_rotateOnlyWithTwoRacesAndRefilled()
    {
        // "rotate" is stored while there is a single race, so the list has no entry for it and
        // shows the first race instead.
        m_board->settings().show = QStringLiteral("rotate");
        RaceTvDialog dialog(m_board, m_rig->manager());
        auto *show = dialog.findChild<QComboBox *>("tvShow");
        QCOMPARE(show->count(), 1);
        QCOMPARE(show->currentIndex(), 0);
        QCOMPARE(show->itemData(0).toString(), m_rig->manager()->races().first().id);

        const QString added = m_rig->manager()->addRace();
        // Adding a race refills the list without a refresh(): two races plus the rotating entry
        // make three. Index 2 is selected now, which shows that the stored "rotate" outlived the
        // time when it couldn't be offered.
        QCOMPARE(show->count(), 3);
        QCOMPARE(show->itemData(1).toString(), added);
        QCOMPARE(show->itemText(2), QStringLiteral("Each race in turn"));
        QCOMPARE(show->currentIndex(), 2);

        QSignalSpy changed(m_board, &RaceTvBoard::changed);
        show->setCurrentIndex(1);
        // setCurrentIndex() doesn't emit activated(), which QComboBox sends for a user's choice,
        // so the test emits it by hand.
        emit show->activated(1);
        QCOMPARE(m_board->settings().show, added);
        QCOMPARE(QSettings().value("raceControl/tv/show").toString(), added);
        QVERIFY(changed.count() >= 1);
    }

    void venue_storedTrimmedAndCapped()
    {
        m_board->setOn(true);
        RaceTvDialog dialog(m_board, m_rig->manager());
        auto *venue = dialog.findChild<QLineEdit *>("tvVenue");
        QCOMPARE(venue->placeholderText(), QStringLiteral("Venue name"));
        venue->setText(QStringLiteral("  Hall 4  "));
        // setText() doesn't count as finished editing, so the signal is emitted by hand. The
        // stored name loses the blanks at its ends but keeps the one in the middle.
        emit venue->editingFinished();
        QCOMPARE(m_board->settings().venue, QStringLiteral("Hall 4"));
        QCOMPARE(QSettings().value("raceControl/tv/venue").toString(), QStringLiteral("Hall 4"));

        venue->clear();
        venue->setFocus();
        // Forty typed characters leave 28 in the field, so the cap holds while typing and not just
        // when the name is stored.
        QTest::keyClicks(venue, QString(40, QLatin1Char('x')));
        QCOMPARE(venue->text().size(), 28);
    }

    // Without a logo there is nothing to show or remove, so the switch is disabled and the button
    // hidden. The other two options start from opposite defaults, dark off and sound on, and one
    // click on each must flip it and store the result.
    void options_andTheLogoControls()
    {
        m_board->setOn(true);
        RaceTvDialog dialog(m_board, m_rig->manager());
        auto *showLogo = dialog.findChild<cadrel::Toggle *>("tvShowLogo");
        auto *remove = dialog.findChild<QPushButton *>("tvRemoveLogo");
        QCOMPARE(dialog.findChild<QLabel *>("tvLogoNote")->text(), QStringLiteral("No logo: the venue name is shown."));
        QVERIFY(!showLogo->isEnabled());
        QVERIFY(remove->isHidden());
        QVERIFY(remove->property("ghost").toBool());

        auto *dark = dialog.findChild<cadrel::Toggle *>("tvDark");
        QVERIFY(!dark->isChecked());
        dark->click();
        QCOMPARE(m_board->settings().dark, true);
        QCOMPARE(QSettings().value("raceControl/tv/dark").toBool(), true);
        auto *sound = dialog.findChild<cadrel::Toggle *>("tvSound");
        QVERIFY(sound->isChecked());
        sound->click();
        QCOMPARE(QSettings().value("raceControl/tv/sound").toBool(), false);
    }

private:
    static QString status(const RaceTvDialog &dialog) { return dialog.findChild<QLabel *>("tvStatus")->text(); }

    std::unique_ptr<TvBoardRig> m_rig;
    // Set by init() for each test and valid as long as the rig is.
    RaceTvBoard *m_board = nullptr;
    std::unique_ptr<FakeNetworkInterfaceLister> m_interfaces;
};

CADREL_TEST_MAIN(TstRaceTvDialog)
#include "tst_racetvdialog.moc"
