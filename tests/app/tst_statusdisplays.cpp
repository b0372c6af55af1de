/*
 * Checks what the status displays say, in two layers. The first slots call StatusTexts and
 * overlayGeometry() directly with rows of input, most of them on either side of a threshold. The
 * window_ slots then build a real MainWindow, drive it through its controller, fake serial devices
 * or web sockets, and read the pills, rows, cards and overlays back. A QTRY_ check marks a change
 * that arrives through the event loop; a plain check expects the display to follow within the
 * call. Settings outlive a window, so cleanup() empties them between slots.
 */
#include "testmain.h"

#include "../core/telemetryframes.h"
#include "fakemotionboard.h"
#include "faketransmitter.h"
#include "gpsfixat.h"
#include "modalanswerer.h"

#include "app/carpage.h"
#include "app/configurecard.h"
#include "app/locationcard.h"
#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "app/statusdisplays.h"
#include "app/statustexts.h"
#include "app/transmissioncard.h"
#include "cadrelui/components/listrow.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/mapview.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/pagestack.h"
#include "core/gpsfix.h"
#include "core/racehold.h"
#include "core/rigvanecontroller.h"
#include "core/steeringmonitor.h"
#include "motion/motionsystemcontroller.h"
#include "core/telemetrystate.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/profilemanager.h"
#include "remote/websocketserver.h"
#include "receiver/receiverconfigmanager.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QSettings>
#include <QTest>
#include <QWebSocket>

using rigvane::StatusTexts;

namespace {

// Searches the whole widget tree by object name and gives null when nothing matches. Callers use
// the result unchecked, so a pill's object name and the name asked for here must change together.
cadrel::Pill *pill(const MainWindow &window, const char *name)
{
    return window.findChild<cadrel::Pill *>(QLatin1String(name));
}

// Measures with the label's own font, so the expected geometry holds whatever fonts the machine
// has.
int textWidth(const QLabel *label, const QString &text)
{
    return QFontMetrics(label->font()).horizontalAdvance(text);
}

} // namespace

// QtTest runs the slots in the order they are declared on one object. The class has no members, so
// each window slot builds its own window and devices.
class TestStatusDisplays : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }
    // Race control's hold is kept in the settings store across starts.
    void cleanup() { QSettings().clear(); }

    void transmitterPills_followRunAndConnection_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("headerTone");
        QTest::addColumn<QString>("cardText");
        QTest::addColumn<int>("cardTone");
        // The two pills disagree about a missing transmitter: tone 2 in the header but 0 on the
        // card. In the other rows their tones match, and only the wording differs.
        QTest::newRow("nothing") << false << false << "Not connected" << 2 << "Transmitter not connected" << 0;
        QTest::newRow("connected") << false << true << "Connected" << 1 << "Transmitter connected" << 1;
        QTest::newRow("running") << true << true << "Transmitting" << 3 << "Transmitting" << 3;
    }
    void transmitterPills_followRunAndConnection()
    {
        QFETCH(bool, running);
        QFETCH(bool, connected);
        const StatusTexts::PillState header = StatusTexts::transmitterHeaderPill(running, connected);
        QCOMPARE(header.label, QStringLiteral("Transmitter"));
        // QTEST compares with the current row's column of that name, so those columns need no
        // QFETCH.
        QTEST(header.text, "value");
        QTEST(header.tone, "headerTone");
        // Pulsing follows the run alone: a transmitter that is merely connected stays steady.
        QCOMPARE(header.pulsing, running);
        const StatusTexts::PillState card = StatusTexts::transmitterCardPill(running, connected);
        QTEST(card.text, "cardText");
        QTEST(card.tone, "cardTone");
        QCOMPARE(card.pulsing, running);
    }

    void controllerAndProfilePills()
    {
        // The controller has just two states, so they are checked here without a table.
        const StatusTexts::PillState online = StatusTexts::controllerHeaderPill(true);
        QCOMPARE(online.text, QStringLiteral("Online"));
        QCOMPARE(online.tone, 3);
        QVERIFY(online.pulsing);
        const StatusTexts::PillState offline = StatusTexts::controllerHeaderPill(false);
        QCOMPARE(offline.text, QStringLiteral("Offline"));
        QCOMPARE(offline.tone, 0);
        QVERIFY(!offline.pulsing);
        QCOMPARE(StatusTexts::controllerCardPill(true).text, QStringLiteral("Controller online"));
        QCOMPARE(StatusTexts::controllerCardPill(false).tone, 0);

        // An empty name means no profile and is spelled out as "None"; any other name is shown as
        // it is.
        QCOMPARE(StatusTexts::profilePill(QString()).text, QStringLiteral("None"));
        QCOMPARE(StatusTexts::profilePill(QStringLiteral("Track day")).text, QStringLiteral("Track day"));
        QCOMPARE(StatusTexts::profilePill(QStringLiteral("x")).tone, 0);
    }

    void webPill_countsClients_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<int>("clients");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("tone");
        // Two clients are given on purpose: a server that does not listen reads "Offline" whatever
        // the count says.
        QTest::newRow("not listening") << false << 2 << "Offline" << 0;
        QTest::newRow("no client") << true << 0 << "Ready" << 1;
        // One client has its own singular text; the next row covers the plural.
        QTest::newRow("one") << true << 1 << "1 client" << 3;
        QTest::newRow("three") << true << 3 << "3 clients" << 3;
    }
    void webPill_countsClients()
    {
        QFETCH(bool, listening);
        QFETCH(int, clients);
        const StatusTexts::PillState web = StatusTexts::webPill(listening, clients);
        QCOMPARE(web.label, QStringLiteral("Web"));
        QTEST(web.text, "value");
        QTEST(web.tone, "tone");
    }

    void rigRowTexts_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("text");
        // The age is fresh here, yet the switch decides first: off reads "Off" with no target.
        QTest::newRow("off") << false << qint64(10) << "Off";
        QTest::newRow("fresh") << true << qint64(0) << "On: moving with the car (to 127.0.0.1:20777)";
        // The limit is 1000 ms and belongs to the resting side: 999 still counts as moving, 1000
        // does not. An age of -1 stands for no motion so far and also reads as at rest.
        QTest::newRow("999 ms") << true << qint64(999) << "On: moving with the car (to 127.0.0.1:20777)";
        QTest::newRow("1000 ms") << true << qint64(1000)
                                 << "On: at rest until the car sends its motion (to 127.0.0.1:20777)";
        QTest::newRow("never") << true << qint64(-1)
                               << "On: at rest until the car sends its motion (to 127.0.0.1:20777)";
    }
    void rigRowTexts()
    {
        QFETCH(bool, on);
        QFETCH(qint64, ageMs);
        QTEST(StatusTexts::motionStatus(on, QStringLiteral("127.0.0.1"), 20777, ageMs), "text");
        // The missing wheel wins over the second argument, which is true here. These three checks
        // do not depend on the row and simply repeat.
        QCOMPARE(StatusTexts::ffbStatus(false, true), QStringLiteral("No FFB wheel connected"));
        QCOMPARE(StatusTexts::ffbStatus(true, true), QStringLiteral("On: you feel the car in the wheel"));
        QCOMPARE(StatusTexts::ffbStatus(true, false),
                 QStringLiteral("Off: the wheel uses its own centering"));
    }

    void locationTexts_acrossTheAgeThresholds_data()
    {
        QTest::addColumn<bool>("gpsOff");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<int>("searching");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("satellites");
        // Five decimals, rounded from the coordinates passed below: 48.137434 becomes 48.13743 and
        // 11.575492 becomes 11.57549. The speed 12.34 is cut to one decimal, 12.3.
        const QString live = QStringLiteral("Live · 48.13743, 11.57549");
        QTest::newRow("fresh") << false << true << qint64(0) << -1 << live << "12.3 km/h" << "9";
        QTest::newRow("2999 ms is live") << false << true << qint64(2999) << -1 << live << "12.3 km/h" << "9";
        // At exactly 3000 ms the fix turns stale: the position gives way to its age, and speed and
        // satellites become dashes because they describe a moment that has passed.
        QTest::newRow("3000 ms is stale") << false << true << qint64(3000) << -1
                                          << "Last known position · 3 s ago" << "—" << "—";
        // While a search is running its own count takes the satellites' place, here 4 instead of
        // the fix's 9.
        QTest::newRow("stale while searching") << false << true << qint64(5000) << 4
                                               << "Last known position · 5 s ago" << "—" << "4";
        // Ages are cut down to whole units, not rounded: 59 999 ms is 59 s, and one millisecond
        // more moves on to 1 min.
        QTest::newRow("59 999 ms") << false << true << qint64(59999) << -1
                                   << "Last known position · 59 s ago" << "—" << "—";
        QTest::newRow("60 000 ms") << false << true << qint64(60000) << -1
                                   << "Last known position · 1 min ago" << "—" << "—";
        // The same cut one unit higher: 3 599 999 ms is still 59 min, and 3 600 000 ms is 1 h.
        QTest::newRow("3 599 999 ms") << false << true << qint64(3599999) << -1
                                      << "Last known position · 59 min ago" << "—" << "—";
        QTest::newRow("3 600 000 ms") << false << true << qint64(3600000) << -1
                                      << "Last known position · 1 h ago" << "—" << "—";
        QTest::newRow("no fix") << false << false << qint64(-1) << -1 << "Waiting for a GPS fix" << "—" << "—";
        // A valid fix without an age can't be called live or stale, so it is treated like no fix
        // at all.
        QTest::newRow("valid fix without age") << false << true << qint64(-1) << -1
                                               << "Waiting for a GPS fix" << "—" << "—";
        // Zero is a real count, a search that has found nothing yet, and is shown as "0". Only -1
        // means that no search is reported.
        QTest::newRow("searching") << false << false << qint64(-1) << 0
                                   << "Searching for satellites (needs open sky)" << "—" << "0";
        // Everything else here would give a live position: a valid fix, 100 ms old, and a search
        // count of 3. GPS being off outranks all of it, the satellites included.
        QTest::newRow("gps off holds the fix back")
            << true << true << qint64(100) << 3 << "GPS is turned off on the receiver (Telemetry card)"
            << "—" << "—";
    }
    void locationTexts_acrossTheAgeThresholds()
    {
        QFETCH(bool, gpsOff);
        QFETCH(bool, valid);
        QFETCH(qint64, ageMs);
        QFETCH(int, searching);
        // The fix carries its numbers in every row and only its validity changes, so the rows
        // without a fix also show that leftover coordinates are not displayed.
        rigvane::GpsFix fix = cadreltest::gpsFixAt(48.137434, 11.575492, 12.34f, 9);
        fix.valid = valid;
        const StatusTexts::Location texts = StatusTexts::location(gpsOff, fix, ageMs, searching);
        QTEST(texts.status, "status");
        QTEST(texts.speed, "speed");
        QTEST(texts.satellites, "satellites");
    }

    void raceControlTexts_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("shown");
        // Only this exact reason has its own text. An empty one, or the same words in other
        // capitals, falls back to the general sentence.
        QTest::newRow("connection lost") << "connection_lost" << "Stopped: race control connection lost";
        QTest::newRow("operator") << "operator" << "Stopped by race control";
        QTest::newRow("empty") << "" << "Stopped by race control";
        QTest::newRow("case differs") << "Connection_Lost" << "Stopped by race control";
    }
    void raceControlTexts()
    {
        QFETCH(QString, reason);
        QFETCH(QString, shown);
        QCOMPARE(StatusTexts::raceControlReason(reason), shown);
        // The link target "leave" is what the banner hands to its linkActivated signal, and the
        // link test further down emits the same word. The colour sits in the markup because rich
        // text would otherwise draw links in the palette's link colour.
        QCOMPARE(StatusTexts::raceControlBanner(reason),
                 shown + QStringLiteral(" &nbsp;·&nbsp; <a href=\"leave\" style=\"color: white;\">"
                                        "Leave race control</a>"));
        // The same words without markup. The window test measures this version to work out the
        // banner's width, since tags and entities would count as visible characters.
        QCOMPARE(StatusTexts::raceControlBannerPlain(reason), shown + QStringLiteral("  ·  Leave race control"));
    }

    void overlayGeometry_isCentredAndCapped_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("text");
        QTest::addColumn<QRect>("geometry");
        // The box is the text plus 64, 200 + 64 = 264, and is centred: (1440 - 264) / 2 = 588.
        QTest::newRow("text wide enough") << 1440 << 200 << QRect(588, 72, 264, 48);
        // 1001 - 264 = 737 is odd, and half of it is cut down to 368.
        QTest::newRow("odd remainder") << 1001 << 200 << QRect(368, 72, 264, 48);
        // The text would need 1064, but 24 stay free on either side of the window: 1000 - 48 =
        // 952, starting at x = 24.
        QTest::newRow("capped by the window") << 1000 << 1000 << QRect(24, 72, 952, 48);
    }
    void overlayGeometry_isCentredAndCapped()
    {
        QFETCH(int, window);
        QFETCH(int, text);
        // Called without a third argument, so the 72 in each row is the default top edge. The
        // window slots pass it explicitly.
        QTEST(rigvane::StatusDisplays::overlayGeometry(window, text), "geometry");
    }

    void window_webPillFollowsRealClientsAndOpensTheDialog()
    {
        MainWindow window;
        rigvane::WebSocketServer *server = window.webSocketServer();
        QVERIFY(server && server->isListening());
        // The port is fixed, so two windows alive at once compete for it; the race-stop slot below
        // has to allow for that.
        QCOMPARE(server->serverPort(), quint16(12345));
        cadrel::Pill *web = pill(window, "webPill");
        QCOMPARE(web->value(), QStringLiteral("Ready"));
        QCOMPARE(web->tone(), 1);

        QWebSocket first;
        first.open(QUrl(QStringLiteral("ws://127.0.0.1:12345")));
        // The handshake needs turns of the event loop on both ends, so the count is awaited
        // instead of read at once.
        QTRY_COMPARE(web->value(), QStringLiteral("1 client"));
        QCOMPARE(web->tone(), 3);
        QWebSocket second;
        second.open(QUrl(QStringLiteral("ws://127.0.0.1:12345")));
        QTRY_COMPARE(web->value(), QStringLiteral("2 clients"));
        // Closing one of two clients must bring the singular text back, not just lower a number.
        second.close();
        QTRY_COMPARE(web->value(), QStringLiteral("1 client"));

        cadreltest::ModalAnswerer answerer;
        // The answer is lined up before the click, because the click opens a dialog that waits for
        // one.
        answerer.answer(QStringLiteral("Close"));
        Q_EMIT web->clicked();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().className, QStringLiteral("rigvane::WebStatusDialog"));
        QCOMPARE(answerer.last().title, QStringLiteral("Connect from Mobile Device"));

        server->stop();
        // Stopping the server updates the pill within the call, though the first client was not
        // closed beforehand.
        QCOMPARE(web->value(), QStringLiteral("Offline"));
    }

    void window_pillsShowTheTransmitterAndOfflineParts()
    {
        MainWindow window;
        cadrel::Pill *tx = pill(window, "transmitterPill");
        QCOMPARE(tx->label(), QStringLiteral("Transmitter"));
        // The window uses the header's wording and tone for a missing transmitter, tone 2; the
        // card's pill is compared with 0 at the end of the slot.
        QCOMPARE(tx->value(), QStringLiteral("Not connected"));
        QCOMPARE(tx->tone(), 2);
        QCOMPARE(pill(window, "controllerPill")->value(), QStringLiteral("Offline"));
        QCOMPARE(pill(window, "controllerPill")->tone(), 0);
        // The window's server listens from the start.
        QCOMPARE(pill(window, "webPill")->value(), QStringLiteral("Ready"));
        QCOMPARE(pill(window, "profilePill")->label(), QStringLiteral("Profile"));
        // Compared with the manager's own answer and not with a fixed name, as the active profile
        // at this point is not set by the test.
        QCOMPARE(pill(window, "profilePill")->value(),
                 window.controller()->profileManager()->activeProfileName());

        cadreltest::FakeTransmitter transmitter;
        // The fake device needs a pseudo-terminal. Where the system offers none, the slot is
        // skipped instead of failing.
        if (!transmitter.open())
            QSKIP("no pseudo-terminal for the transmitter");
        QVERIFY(window.controller()->connectTransmitter(transmitter.portName(), 115200));
        // connectTransmitter() returns with the display already updated, so plain comparisons are
        // enough from here on.
        QCOMPARE(tx->value(), QStringLiteral("Connected"));
        QCOMPARE(tx->tone(), 1);
        QVERIFY(!tx->isPulsing());
        // The card's pill is found by its kind and the start of its text. That works for
        // "Transmitter connected" and "Transmitter not connected" but not for "Transmitting", so
        // the search has to happen while nothing runs. The list must stay alive, as the iterator
        // points into it.
        const QList<cadrel::Pill *> pills = window.findChildren<cadrel::Pill *>();
        const auto card = std::find_if(pills.begin(), pills.end(), [](cadrel::Pill *p) {
            return p->kind() == cadrel::Pill::Status && p->text().startsWith(QLatin1String("Transmitter"));
        });
        QVERIFY(card != pills.end());
        QCOMPARE((*card)->text(), QStringLiteral("Transmitter connected"));
        QCOMPARE((*card)->tone(), 1);

        window.controller()->disconnectTransmitter();
        QCOMPARE(tx->value(), QStringLiteral("Not connected"));
        // The pill found earlier is the same object with a new text. The card falls back to tone
        // 0, where the header goes to 2.
        QCOMPARE((*card)->tone(), 0);
    }

    void window_controllerPillsFollowTheMotionController()
    {
        MainWindow window;
        rigvane::MotionSystemController *motion = window.motionController();
        QVERIFY(motion);
        // The window owns the motion controller, so it is destroyed along with it.
        QCOMPARE(motion->parent(), &window);
        cadrel::Pill *header = pill(window, "controllerPill");
        const QList<cadrel::Pill *> pills = window.findChildren<cadrel::Pill *>();
        // Both "Controller online" and "Controller offline" begin this way, so the pill is found
        // in either state.
        const auto card = std::find_if(pills.begin(), pills.end(), [](cadrel::Pill *p) {
            return p->kind() == cadrel::Pill::Status && p->text().startsWith(QLatin1String("Controller"));
        });
        QVERIFY(card != pills.end());
        QCOMPARE((*card)->text(), QStringLiteral("Controller offline"));

        cadreltest::FakeMotionBoard board;
        if (!board.open())
            QSKIP("no pseudo-terminal for the motion board");
        QVERIFY(motion->connectPort(board.portName()));
        // An open port with nothing on it is not a controller.
        QCOMPARE(header->value(), QStringLiteral("Offline"));
        QCOMPARE((*card)->text(), QStringLiteral("Controller offline"));
        QVERIFY(board.sendHeartbeat());
        // The heartbeat travels through the pseudo-terminal and is read in the event loop, so the
        // first change is awaited. Header and card are expected to turn together.
        QTRY_COMPARE(header->value(), QStringLiteral("Online"));
        QCOMPARE(header->label(), QStringLiteral("Controller"));
        QCOMPARE(header->tone(), 3);
        QVERIFY(header->isPulsing());
        QCOMPARE((*card)->text(), QStringLiteral("Controller online"));
        QCOMPARE((*card)->tone(), 3);

        // Heartbeats that stop take the controller offline though the port stays open.
        QVERIFY(QMetaObject::invokeMethod(motion, "onHeartbeatTimeout"));
        // The timeout slot was invoked by name instead of waiting for its timer. In the same
        // thread invokeMethod() runs it at once, so the pill can be read directly.
        QCOMPARE(header->value(), QStringLiteral("Offline"));
        // The port was not closed, so one new heartbeat is enough to bring the controller back
        // without reconnecting.
        QVERIFY(board.sendHeartbeat());
        QTRY_COMPARE(header->value(), QStringLiteral("Online"));

        motion->disconnectPort();
        QCOMPARE(header->value(), QStringLiteral("Offline"));
        QCOMPARE(header->tone(), 0);
        QCOMPARE((*card)->text(), QStringLiteral("Controller offline"));
    }

    void window_profilePillFollowsTheActiveProfile()
    {
        MainWindow window;
        rigvane::ProfileManager *profiles = window.controller()->profileManager();
        const QString id = profiles->createProfile(QStringLiteral("Rally"));
        // The new profile is activated by its id, explicitly: the pill shows the active profile,
        // not the latest one created.
        QVERIFY(profiles->setActiveProfile(id));
        QCOMPARE(pill(window, "profilePill")->value(), QStringLiteral("Rally"));
        // Renaming keeps the id and the active profile, so the pill has to follow name changes as
        // well as switches between profiles.
        QVERIFY(profiles->renameProfile(id, QStringLiteral("Rally 2")));
        QCOMPARE(pill(window, "profilePill")->value(), QStringLiteral("Rally 2"));
    }

    void window_rigRowsFollowTheWheelAndTheMotionOutput()
    {
        MainWindow window;
        rigvane::TransmissionCard *card = window.carPage()->transmissionCard();
        QCOMPARE(card->ffbStatus()->text(), QStringLiteral("No FFB wheel connected"));
        // Without a wheel the force feedback switch is off and can't be turned on, while the
        // motion switch below is usable without any device.
        QVERIFY(!card->ffbToggle()->isEnabled());
        QVERIFY(!card->ffbToggle()->isChecked());

        rigvane::MotionTelemetrySender *sender = window.controller()->motionTelemetrySender();
        QVERIFY(sender);
        QVERIFY(card->motionToggle()->isEnabled());
        QCOMPARE(card->motionStatus()->text(), QStringLiteral("Off"));
        // The target is set before switching on, because the row names it as soon as the output
        // runs.
        sender->setTarget(QStringLiteral("127.0.0.1"), 20777);
        sender->setEnabled(true);
        QVERIFY(card->motionToggle()->isChecked());
        // No car has sent motion yet, so the sender is on but the row reads "at rest", the same
        // text as for an age of -1.
        QCOMPARE(card->motionStatus()->text(),
                 QStringLiteral("On: at rest until the car sends its motion (to 127.0.0.1:20777)"));
        // The switch turns it off through the page; the row follows.
        card->motionToggle()->click();
        // The click went to the switch on the card, and the sender itself must have changed, not
        // just the text.
        QVERIFY(!sender->isEnabled());
        QCOMPARE(card->motionStatus()->text(), QStringLiteral("Off"));
    }

    // The car page's rows and its Location card refresh on their clocks only while the page
    // is shown; shown again, they are brought up to date at once.
    void window_carPageRefreshRunsOnlyWhileShown()
    {
        MainWindow window;
        window.show();
        // The refresh depends on what is really on screen, so the window has to be exposed before
        // the timers mean anything.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTimer *rows = window.statusDisplays()->rigRefreshTimer();
        rigvane::LocationCard *location = window.carPage()->locationCard();
        // Without a fix the card starts hidden, and a card hidden on its own would stay so when
        // its page comes up. Showing it here lets its timer follow the page.
        location->show();
        // Asking for the car page built it, but another page is in front, so neither clock may run
        // yet.
        QVERIFY(!rows->isActive());
        QVERIFY(!location->refreshTimer()->isActive());

        window.goToPage(rigvane::Page::RcCar);
        QVERIFY(rows->isActive());
        QVERIFY(location->refreshTimer()->isActive());
        // Switched on while the page is in view; the text is then emptied once the page is gone,
        // which stands in for a row that went out of date.
        window.controller()->motionTelemetrySender()->setEnabled(true);
        window.goToPage(rigvane::Page::Dashboard);
        QVERIFY(!rows->isActive());
        QVERIFY(!location->refreshTimer()->isActive());

        // Changed while away: the row shows it when the page comes back.
        window.carPage()->transmissionCard()->motionStatus()->clear();
        window.goToPage(rigvane::Page::RcCar);
        // Read directly after the page change, without waiting for a timer tick. Only the
        // beginning is compared, since this slot sets no target.
        QVERIFY(window.carPage()->transmissionCard()->motionStatus()->text().startsWith(
            QStringLiteral("On")));
        window.controller()->motionTelemetrySender()->setEnabled(false);
    }

    void window_locationCardFollowsItsFixes()
    {
        MainWindow window;
        rigvane::LocationCard *card = window.carPage()->locationCard();
        QCOMPARE(card->subtitleLabel()->text(), QStringLiteral("Waiting for a GPS fix"));
        QCOMPARE(card->speedValue()->text(), QStringLiteral("—"));
        QVERIFY(!card->openInMapsButton()->isEnabled());
        // A fix the telemetry has not dated yet: Open in Maps follows its validity alone.
        card->onGpsUpdated(cadreltest::gpsFixAt(1.0, 2.0, 3.0f, 4));
        // The button needs only a position, while the subtitle also needs an age. That is why the
        // same fix enables one and leaves the other waiting.
        QVERIFY(card->openInMapsButton()->isEnabled());
        QCOMPARE(card->subtitleLabel()->text(), QStringLiteral("Waiting for a GPS fix"));
        // A default-built fix is not valid and so takes the button away again.
        card->onGpsUpdated(rigvane::GpsFix());
        QVERIFY(!card->openInMapsButton()->isEnabled());
    }

    void window_receiverV4PartsFollowTheReceiversFrames()
    {
        MainWindow window;
        rigvane::ReceiverConfigManager *receiver = window.controller()->receiverConfigManager();
        // Default capabilities wipe what the manager may remember of a receiver seen earlier.
        // Without this the row might not start at "not detected yet".
        receiver->storeReceiverCaps(rigvane::ReceiverCaps());
        cadreltest::FakeTransmitter transmitter;
        if (!transmitter.open())
            QSKIP("no pseudo-terminal for the transmitter");
        QVERIFY(window.controller()->connectTransmitter(transmitter.portName(), 115200));
        rigvane::LocationCard *card = window.carPage()->locationCard();
        cadrel::ListRow *ffb =
            window.carPage()->configureCard()->row(rigvane::ConfigureCard::ForceFeedback);
        QTRY_COMPARE(ffb->subtitle(), QStringLiteral("Needs a VEQ receiver V4 (not detected yet)"));
        // isHidden() asks whether the widget itself was hidden. isVisible() would be false
        // throughout, as this window is never shown.
        QVERIFY(card->isHidden());

        // A GPS frame brings the Location card up but is no proof of a V4 receiver, so the force
        // feedback row must stay as it was. Only the attitude frame that follows changes it.
        QVERIFY(transmitter.injectFrame(0x02, cadreltest::gpsPayload(48.1372, 11.5756, 9)));
        QTRY_VERIFY(!card->isHidden());
        QVERIFY(!card->mapView()->isHidden());
        QCOMPARE(ffb->subtitle(), QStringLiteral("Needs a VEQ receiver V4 (not detected yet)"));
        QVERIFY(transmitter.injectFrame(0x1E, cadreltest::attitudePayload(0, 0, 0)));
        QTRY_COMPARE(ffb->subtitle(), QStringLiteral("Compatibility check, test and enable"));

        // A copy of the current settings with one field changed, so the others go back to the
        // manager as they were.
        rigvane::ReceiverSettings off = receiver->settings();
        off.gpsEnabled = false;
        receiver->setReceiverSettings(off);
        QCOMPARE(card->subtitleLabel()->text(),
                 QStringLiteral("GPS is turned off on the receiver (Telemetry card)"));
        // Turning GPS off hides the map alone. The card stays, because it has to tell the user why
        // there is no position.
        QVERIFY(card->mapView()->isHidden());
        QVERIFY(!card->isHidden());
        // The profiles stay for the next test: GPS goes back on.
        off.gpsEnabled = true;
        receiver->setReceiverSettings(off);
        QVERIFY(!card->mapView()->isHidden());
    }

    void window_gpsFrameFromTheCarShowsTheLivePosition()
    {
        MainWindow window;
        cadreltest::FakeTransmitter transmitter;
        if (!transmitter.open())
            QSKIP("no pseudo-terminal for the transmitter");
        QVERIFY(window.controller()->connectTransmitter(transmitter.portName(), 115200));
        rigvane::LocationCard *card = window.carPage()->locationCard();
        QVERIFY(transmitter.injectFrame(0x02, cadreltest::gpsPayload(48.1372, 11.5756, 9)));
        // The payload's 48.1372 is padded to five decimals. "Live" also means that the frame was
        // dated on arrival, unlike the fix handed straight to the card in the slot above.
        QTRY_COMPARE(card->subtitleLabel()->text(), QStringLiteral("Live · 48.13720, 11.57560"));
        QCOMPARE(card->speedValue()->text(), QStringLiteral("12.3 km/h"));
        QCOMPARE(card->satellitesValue()->text(), QStringLiteral("9"));
        QVERIFY(card->openInMapsButton()->isEnabled());
    }

    // The car page is built when first shown: its Location card tells the fix that came
    // before at once.
    void window_carPageBuiltLaterCatchesUp()
    {
        MainWindow window;
        cadreltest::FakeTransmitter transmitter;
        if (!transmitter.open())
            QSKIP("no pseudo-terminal for the transmitter");
        QVERIFY(window.controller()->connectTransmitter(transmitter.portName(), 115200));
        QVERIFY(transmitter.injectFrame(0x02, cadreltest::gpsPayload(48.1372, 11.5756, 9)));
        // The fix must have reached the telemetry state before the page exists; otherwise the card
        // could receive it as an ordinary update and the catching up would go untested.
        QTRY_VERIFY(window.controller()->telemetryState()->lastGpsFix().valid);
        // Has to come before carPage(), which builds the page when it is asked for.
        QVERIFY(!window.isPageBuilt(rigvane::Page::RcCar));

        rigvane::LocationCard *card = window.carPage()->locationCard();
        // No waiting here: the card must be filled by the time carPage() returns.
        QCOMPARE(card->subtitleLabel()->text(), QStringLiteral("Live · 48.13720, 11.57560"));
        QCOMPARE(card->satellitesValue()->text(), QStringLiteral("9"));
        QVERIFY(card->openInMapsButton()->isEnabled());
    }

    void window_wheelHealthRowNamesTheFault()
    {
        MainWindow window;
        rigvane::TransmissionCard *card = window.carPage()->transmissionCard();
        rigvane::SteeringMonitor *monitor = window.controller()->steeringMonitor();
        QVERIFY(card->wheelHealthBox()->isHidden());

        // Of the three values 500, 1024 and 560 the last lies below the middle one, unlike the
        // rising 0, 1024, 2047 used further down. One such reading is enough for
        // CalibrationInvalid.
        monitor->update(0.0f, 1024, 0.0f, 0.0f, 500, 1024, 560, 7);
        QCOMPARE(monitor->health(), rigvane::SteeringHealth::CalibrationInvalid);
        QVERIFY(!card->wheelHealthBox()->isHidden());
        // The label repeats the monitor's own message, so a reworded message needs no change here.
        QCOMPARE(card->wheelHealthLabel()->text(),
                 rigvane::SteeringMonitor::healthMessage(rigvane::SteeringHealth::CalibrationInvalid));
        QCOMPARE(card->wheelHealthButton()->text(), QStringLiteral("Calibrate steering"));

        // Clears the calibration fault, so that the next one is reached from a fresh state.
        monitor->reset();
        // Feeds 3 * 215 = 645 readings. The first value only flickers between 0.2 and 0.205, while
        // the third climbs from 0 to 1 every 50 calls (49 / 49 = 1 at i = 49). A wheel that hardly
        // moves while another input does ends as NoInput.
        for (int i = 0; i < 3 * 215; ++i)
            monitor->update((i % 2) ? 0.205f : 0.2f, 1024, float(i % 50) / 49.0f, 0.0f, 0, 1024, 2047, 7);
        QCOMPARE(monitor->health(), rigvane::SteeringHealth::NoInput);
        QVERIFY(!card->wheelHealthBox()->isHidden());
        // The button offers the remedy for the fault at hand: calibrating in the first case,
        // reconnecting in this one.
        QCOMPARE(card->wheelHealthButton()->text(), QStringLiteral("Reconnect wheel"));

        monitor->reset();
        QVERIFY(card->wheelHealthBox()->isHidden());
    }

    // The driver's own pit limiter shows and goes with the input monitor's next reading.
    void window_pitLimiterBadge_followsTheControls()
    {
        MainWindow window;
        window.show();
        QLabel *badge = window.statusDisplays()->pitLimiterOverlay();
        QVERIFY(badge->isHidden());
        // Works on a copy; nothing changes until it is handed back with setAxisSettings(), and the
        // same copy serves for switching off again.
        rigvane::AxisSettings settings = window.controller()->axisSettings();
        settings.pitLimiterEnabled = true;
        window.controller()->setAxisSettings(settings);
        // Awaited, because the badge changes with a reading and not with the settings call.
        QTRY_VERIFY(!badge->isHidden());
        settings.pitLimiterEnabled = false;
        window.controller()->setAxisSettings(settings);
        QTRY_VERIFY(badge->isHidden());
    }

    void window_pitLimiterBadge_givesWayToTheRaceStop()
    {
        MainWindow window;
        // A known width to calculate the badge's place from.
        window.resize(1200, 800);
        window.show();
        rigvane::StatusDisplays *status = window.statusDisplays();
        QLabel *badge = status->pitLimiterOverlay();
        // The badge belongs to the window and not to a page, so it stays when pages change and its
        // geometry is in window coordinates.
        QCOMPARE(badge->parentWidget(), static_cast<QWidget *>(&window));
        QCOMPARE(badge->text(), QStringLiteral("Pit limiter on"));
        QVERIFY(badge->isHidden());
        // The banner does not exist until the first stop, so callers have to expect null.
        QVERIFY(!status->raceControlBanner());

        // Race control's limiter goes through the race hold and shows at once, while the driver's
        // own limiter in the slot above waits for a reading.
        window.controller()->raceHold()->setPitLimiter(true, 30);
        QVERIFY(!badge->isHidden());
        QCOMPARE(badge->geometry(), rigvane::StatusDisplays::overlayGeometry(
                                        1200, textWidth(badge, QStringLiteral("Pit limiter on")), 72));
        window.resize(1300, 800);
        // Resizing must centre the badge again; its width stays the same, as the text still fits.
        QCOMPARE(badge->geometry(), rigvane::StatusDisplays::overlayGeometry(
                                        1300, textWidth(badge, QStringLiteral("Pit limiter on")), 72));
        // A click on the badge reaches what lies beneath it.
        QWidget *under = window.childAt(badge->geometry().center());
        QVERIFY(under);
        // childAt() passes over widgets that let mouse events through, so finding something else
        // at the badge's centre shows that clicks go past it.
        QVERIFY(under != badge);

        window.controller()->raceHold()->stop(QStringLiteral("connection_lost"));
        // The limiter was not switched off. The stop simply outranks it, and both would sit at the
        // same height.
        QVERIFY(badge->isHidden());
        QLabel *banner = status->raceControlBanner();
        QVERIFY(banner);
        QVERIFY(!banner->isHidden());
        // Rich text is needed for the link. The width below is therefore measured on the plain
        // version of the same sentence.
        QCOMPARE(banner->textFormat(), Qt::RichText);
        QVERIFY(banner->text().startsWith(QLatin1String("Stopped: race control connection lost")));
        QCOMPARE(banner->geometry(),
                 rigvane::StatusDisplays::overlayGeometry(
                     1300, textWidth(banner, StatusTexts::raceControlBannerPlain(QStringLiteral("connection_lost"))),
                     72));
        QCOMPARE(banner->y(), 72);

        // Not over race control's own page; back again once the user leaves it.
        window.goToPage(rigvane::Page::RaceControl);
        QVERIFY(banner->isHidden());
        window.goToPage(rigvane::Page::Dashboard);
        QVERIFY(!banner->isHidden());
        // Every other page has it in the same place, over the page header.
        for (const int page : {int(rigvane::Page::RcCar), int(rigvane::Page::MotionPanel), int(rigvane::Page::Dashboard)}) {
            // These pages may be built only now, and a newly added page must not end up above the
            // banner or move it.
            window.goToPage(page);
            // Lets pending layout and show events run, so that the position is read after the page
            // has settled.
            QCoreApplication::processEvents();
            QVERIFY(!banner->isHidden());
            QCOMPARE(banner->y(), 72);
        }

        // The stop outlives the program: the next window shows the banner from the start. (Its
        // server finds the port still taken by the first window's.)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^WebSocketServer: failed to listen on port 12345")));
        // The first window is still alive and holds the port, hence the one warning that was
        // announced just before; an announcement made later would not cover it.
        MainWindow next;
        // Nothing was stopped in this window: the banner comes from the stored hold alone.
        // Emptying the settings in cleanup() keeps that hold from the next slot.
        QVERIFY(next.statusDisplays()->raceControlBanner());
        QVERIFY(!next.statusDisplays()->raceControlBanner()->isHidden());
    }

    void bannerLink_asksBeforeLeavingRaceControl()
    {
        MainWindow window;
        window.controller()->raceHold()->stop(QStringLiteral("operator"));
        QLabel *banner = window.statusDisplays()->raceControlBanner();
        QVERIFY(banner && !banner->isHidden());
        // The state keeps the raw reason, and the wording is only made for display.
        QCOMPARE(window.controller()->loungeState().stopReason, QStringLiteral("operator"));

        cadreltest::ModalAnswerer answerer;
        // Cancel comes first because it must change nothing, so the same banner can then be used
        // for the Yes case.
        answerer.answer(QMessageBox::Cancel);
        // Emits the signal a real click on the link would send, with the target from the banner's
        // markup.
        emit banner->linkActivated(QStringLiteral("leave"));
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Leave race control"));
        QVERIFY(answerer.last().text.startsWith(QLatin1String("Race control has this car.")));
        QVERIFY(window.controller()->loungeState().stopped);
        QVERIFY(!banner->isHidden());

        // One answer serves one box, so a second is lined up before the link is used again.
        answerer.answer(QMessageBox::Yes);
        emit banner->linkActivated(QStringLiteral("leave"));
        QVERIFY(answerer.waitAllAnswered());
        QVERIFY(!window.controller()->loungeState().stopped);
        // Leaving does more than lift the stop: it is also recorded that the user opted out.
        QVERIFY(window.controller()->loungeState().optedOut);
        // The banner is hidden and not deleted, so the pointer taken at the start can still be
        // used.
        QVERIFY(banner->isHidden());
    }
};

// Windows, labels and dialogs need a full GUI application.
CADREL_TEST_MAIN(TestStatusDisplays)
#include "tst_statusdisplays.moc"
