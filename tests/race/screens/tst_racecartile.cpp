/*
 * Puts a RaceCarTile on top of a manager that talks to simulated stations, then checks what the
 * tile shows and which commands its button sends. A test calls start() to bring the stations
 * online and build the tile, pushes a car state or race event through the rig, and calls refresh()
 * by hand before it reads the widgets. Rig, parent widget and tile are fixture members rebuilt for
 * each test, so names, transponders and races don't leak from one test to the next. Visibility is
 * mostly read with isHidden(), because the parent window is shown in the layout test alone.
 */
#include "testmain.h"

#include "modalanswerer.h"
#include "../control/racemanagerrig.h"

#include "race/screens/racecartile.h"
#include "race/rcui/bar.h"
#include "race/rcui/numtile.h"
#include "race/rcui/palette.h"
#include "race/rcui/statusline.h"

#include "cadrelui/theme/tokens.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <memory>

using cadreltest::RaceManagerRig;
using cadreltest::withKeys;
using namespace rigvane;
namespace sp = rigvane::stationprotocol;

namespace {

const QString R1 = QStringLiteral("r1");

} // namespace

// Qt Test runs the private slots as tests, apart from init() and cleanup(), which wrap each test
// or data row, and the _data slots, which feed rows to the slot of the same base name.
class TstRaceCarTile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RaceManagerRig> m_rig;
    std::unique_ptr<QWidget> m_parent;
    // Owned by m_parent through Qt parenting. It dangles after cleanup() until the next start()
    // assigns it, so don't touch it before start().
    RaceCarTile *m_tile = nullptr;

    // Returns a bool instead of using QVERIFY inside, since QVERIFY in a helper would leave only
    // the helper and let the test run on. Callers wrap it in QVERIFY and stop before using a null
    // m_tile. The tile shows station 0, and the first refresh() is already done on return.
    bool start(int stations = 1)
    {
        if (!m_rig->startStations(stations))
            return false;
        m_rig->build();
        if (!m_rig->goOnline())
            return false;
        m_parent = std::make_unique<QWidget>();
        m_tile = new RaceCarTile(m_rig->manager(), RaceManagerRig::id(0), m_parent.get());
        m_tile->refresh();
        return true;
    }

private Q_SLOTS:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        m_rig = std::make_unique<RaceManagerRig>();
    }

    void cleanup()
    {
        // The parent goes first because it deletes the tile, which was built on the rig's manager.
        // Swapping the two lines would leave a live tile with a destroyed manager.
        m_parent.reset();
        m_rig.reset();
    }

    void names_driverAboveTheStation()
    {
        QVERIFY(start());
        QCOMPARE(m_tile->objectName(), QStringLiteral("rcCar"));
        QCOMPARE(m_tile->nameLabel()->text(), QStringLiteral("Bay 0"));
        // With no driver set, the station name moves up into the name label and the lower label
        // stays empty, so "Bay 0" isn't shown twice.
        QCOMPARE(m_tile->stationLabel()->text(), QString());
        QCOMPARE(m_tile->badge()->text(), QStringLiteral("1"));
        m_rig->control()->setDriver(RaceManagerRig::id(0), QStringLiteral("Ann"));
        m_tile->refresh();
        QCOMPARE(m_tile->nameLabel()->text(), QStringLiteral("Ann"));
        QCOMPARE(m_tile->stationLabel()->text(), QStringLiteral("Bay 0"));
        // Plain text keeps a driver name that contains markup from being rendered as rich text.
        QCOMPARE(m_tile->nameLabel()->textFormat(), Qt::PlainText);
    }

    void helicopter_viewOnly()
    {
        QVERIFY(start());
        // The cap and the live throttle are set on purpose: a supported car with such keys shows a
        // limit badge and bars, so the hidden checks below prove that the unsupported flag wins
        // over data that is present.
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(),
                                         {{QString(sp::KeySupported), false},
                                          {QString(sp::KeySpeedCap), true},
                                          {QString(sp::KeySpeedCapPercent), 50},
                                          {QString(sp::KeyLive), QJsonObject {{"throttle", 0.5}}}})));
        m_tile->refresh();
        QCOMPARE(m_tile->badge()->text(), QStringLiteral("H"));
        QVERIFY(m_tile->badge()->styleSheet().contains(cadrel::colorName(cadrel::race::palette().page)));
        QVERIFY(m_tile->actionButton()->isHidden());
        QVERIFY(m_tile->limitBadge()->isHidden());
        QVERIFY(m_tile->barsRow()->isHidden());
    }

    void limit_data()
    {
        // The percentages stay set in rows where their switch is off, to prove that a disabled
        // limit is ignored: "pit only" has cap 40 off and pit 20 on, giving 20%. With both on, 75
        // and 30 give 30%. An empty "shown" means the badge must be hidden.
        QTest::addColumn<bool>("cap");
        QTest::addColumn<int>("capPercent");
        QTest::addColumn<bool>("pit");
        QTest::addColumn<int>("pitPercent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("both on: the smaller") << true << 75 << true << 30 << QStringLiteral("30% max");
        QTest::newRow("cap off: none") << false << 50 << false << 0 << QString();
        QTest::newRow("cap only") << true << 40 << false << 20 << QStringLiteral("40% max");
        QTest::newRow("pit only") << false << 40 << true << 20 << QStringLiteral("20% max");
    }

    void limit()
    {
        QFETCH(bool, cap);
        QFETCH(int, capPercent);
        QFETCH(bool, pit);
        QFETCH(int, pitPercent);
        QFETCH(QString, shown);
        QVERIFY(start());
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(),
                                         {{QString(sp::KeySpeedCap), cap},
                                          {QString(sp::KeySpeedCapPercent), capPercent},
                                          {QString(sp::KeyPitLimiter), pit},
                                          {QString(sp::KeyPitLimiterPercent), pitPercent}})));
        m_tile->refresh();
        QCOMPARE(!m_tile->limitBadge()->isHidden(), !shown.isEmpty());
        if (!shown.isEmpty())
            QCOMPARE(m_tile->limitBadge()->text(), shown);
    }

    void bars_followTheLivePush()
    {
        QVERIFY(start());
        // No live data has been pushed yet, so the row must start hidden rather than show three
        // zero bars.
        QVERIFY(m_tile->barsRow()->isHidden());
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(),
                                         {{QString(sp::KeyLive),
                                           QJsonObject {{"throttle", 0.25}, {"brake", 0.5}, {"steering", -0.75}}}})));
        m_tile->refresh();
        QVERIFY(!m_tile->barsRow()->isHidden());
        // The list order is throttle, brake, steering. Steering is signed, so -0.75 must come
        // through without being clamped to zero or losing its sign.
        QCOMPARE(m_tile->barList().at(0)->value(), 0.25);
        QCOMPARE(m_tile->barList().at(1)->value(), 0.5);
        QCOMPARE(m_tile->barList().at(2)->value(), -0.75);
    }

    void stats_onlyAfterACrossingOfATimedSession()
    {
        // Two stations, so that the second tile further down has a car of its own with no
        // transponder.
        QVERIFY(start(2));
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 11);
        m_rig->manager()->openRace(R1);
        QVERIFY(m_rig->goGreen(R1, race::Race));
        m_tile->refresh();
        // A running session isn't enough: until a crossing is recorded there are no standings to
        // show.
        QVERIFY(m_tile->statsRow()->isHidden());
        // The first crossing opens the lap and the second closes it, which gives one lap of 4000 -
        // 1000 = 3000, shown as 30.00; the times are thus in hundredths of a second.
        m_rig->pass(11, 1000);
        m_rig->pass(11, 4000);
        // The crossings take effect asynchronously, so this runs the event loop until the session
        // has results.
        QTRY_VERIFY(!m_rig->manager()->session(R1)->results().isEmpty());
        m_tile->refresh();
        QVERIFY(!m_tile->statsRow()->isHidden());
        QCOMPARE(m_tile->statValues().at(0)->text(), QStringLiteral("1st"));
        QCOMPARE(m_tile->statValues().at(1)->text(), QStringLiteral("1"));
        QCOMPARE(m_tile->statValues().at(2)->text(), QStringLiteral("30.00"));

        // A car without a transponder never shows standings.
        RaceCarTile other(m_rig->manager(), RaceManagerRig::id(1), m_parent.get());
        other.refresh();
        QVERIFY(other.statsRow()->isHidden());
    }

    void stats_neverWithoutALapTimer()
    {
        QVERIFY(start());
        m_rig->manager()->setTransponder(RaceManagerRig::id(0), 11);
        m_rig->manager()->openRace(R1);
        // Launched directly instead of through goGreen(), which leaves the session without a
        // timer; the next line confirms that precondition.
        m_rig->manager()->session(R1)->launch({});
        QVERIFY(m_rig->manager()->session(R1)->noTimer());
        m_rig->pass(11, 1000);
        m_rig->pass(11, 4000);
        // There is no event to wait for when nothing should happen, so a short spell of the event
        // loop gives the passes a chance to show up wrongly.
        QTest::qWait(50);
        m_tile->refresh();
        QVERIFY(m_tile->statsRow()->isHidden());
    }

    void styling_firstRefreshThenOnlyOnAKeyChange()
    {
        QVERIFY(start());
        // A local tile that hasn't been refreshed, unlike m_tile. It is destroyed at the end of
        // the test, before cleanup(), and so detaches from the parent without being deleted twice.
        RaceCarTile fresh(m_rig->manager(), RaceManagerRig::id(0), m_parent.get());
        QVERIFY(fresh.styleKey().isEmpty());
        // The marker is a valid style sheet comment that the tile wouldn't write itself. If it is
        // gone after refresh(), the tile restyled the button; if it survives, the styling was
        // skipped.
        fresh.actionButton()->setStyleSheet(QStringLiteral("/* marker */"));
        fresh.refresh();
        QVERIFY(!fresh.styleKey().isEmpty());
        QVERIFY(fresh.actionButton()->styleSheet() != QStringLiteral("/* marker */"));
        QCOMPARE(fresh.actionButton()->text(), QStringLiteral("Stop"));

        fresh.actionButton()->setStyleSheet(QStringLiteral("/* marker */"));
        // Nothing changed since the last refresh, so the key is the same and the marker must stay.
        fresh.refresh();
        QCOMPARE(fresh.actionButton()->styleSheet(), QStringLiteral("/* marker */"));

        // Held by a stop outside a race: a disabled "Held".
        QVERIFY(m_rig->setState(0, RaceManagerRig::carState(true, true)));
        fresh.refresh();
        QVERIFY(fresh.actionButton()->styleSheet() != QStringLiteral("/* marker */"));
        QCOMPARE(fresh.actionButton()->text(), QStringLiteral("Held"));
        QVERIFY(!fresh.actionButton()->isEnabled());
        QVERIFY(!fresh.styleSheet().contains(cadrel::colorName(cadrel::race::palette().red)));
        // Stopped by the safety link: the tile is framed in red.
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(true, true),
                                         {{QString(sp::KeyStopReason), QString(sp::StopConnectionLost)}})));
        fresh.refresh();
        // The car is held as before and only the stop reason differs, so the red frame must come
        // from the reason and not from the held state.
        QVERIFY(fresh.styleSheet().contains(cadrel::colorName(cadrel::race::palette().red)));
    }

    void transmissionOff_offersTheStart()
    {
        QVERIFY(start());
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(),
                                         {{QString(sp::KeyLive), QJsonObject {{"running", false}}}})));
        m_tile->refresh();
        QCOMPARE(m_tile->actionButton()->text(), QStringLiteral("Start\ntransmission"));
        QVERIFY(m_tile->actionButton()->isEnabled());
        QCOMPARE(m_tile->statusLine()->kind(), 3);
        // The reply is set up before the click so that the station has an answer ready when the
        // start command arrives.
        m_rig->station(0).setReplyObject(QString(sp::ActionStart), {{"event", "action_start"}, {"success", true}});
        m_tile->actionButton()->click();
        QVERIFY(m_rig->waitFor(0, QString(sp::ActionStart), 1));
    }

    // In the live view's two-column grid at 1280x720 a tile is about 300 px wide: the button's
    // text, the status and a short station name all fit whole there.
    void texts_fitTheTileAt1280_data()
    {
        // An empty status skips the status text check for that row; the size checks run for both.
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("status");
        QTest::newRow("transmission off") << false << QStringLiteral("Transmission off");
        QTest::newRow("driving") << true << QString();
    }
    void texts_fitTheTileAt1280()
    {
        QFETCH(bool, running);
        QFETCH(QString, status);
        QVERIFY(start());
        m_rig->control()->setDriver(RaceManagerRig::id(0), QStringLiteral("Ann"));
        m_rig->control()->renameStation(RaceManagerRig::id(0), QStringLiteral("Station 1"));
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(),
                                         {{QString(sp::KeyLive), QJsonObject {{"running", running}}}})));
        m_tile->refresh();
        if (!status.isEmpty())
            QVERIFY(m_tile->statusLine()->text().startsWith(status));
        m_parent->resize(300, 400);
        m_tile->setGeometry(0, 0, 300, 400);
        m_parent->show();
        // The sizes below mean something only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
        // Applies any pending layout now, so the geometry read below is current.
        m_tile->layout()->activate();

        QPushButton *button = m_tile->actionButton();
        // Polishing applies the style sheet font; without it the metrics could come from the
        // default font and measure the wrong width.
        button->ensurePolished();
        const QFontMetrics buttonFont(button->font());
        // The label may hold a line break, as in "Start\ntransmission", so each line is measured
        // alone, with 8 px kept for the edges.
        for (const QString &line : button->text().split(QLatin1Char('\n')))
            QVERIFY2(buttonFont.horizontalAdvance(line) + 8 <= button->width(),
                     qPrintable(QStringLiteral("'%1' in %2 px").arg(line).arg(button->width())));
        QVERIFY(m_tile->rect().contains(button->geometry()));
        QVERIFY2(m_tile->statusLine()->width() >= m_tile->statusLine()->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(m_tile->statusLine()->width())
                                .arg(m_tile->statusLine()->sizeHint().width())));
        QLabel *station = m_tile->stationLabel();
        QCOMPARE(station->text(), QStringLiteral("Station 1"));
        // Less than two line spacings means the name stayed on one line: with a spacing of 16 px,
        // a wrapped label would be 32 px or taller.
        QVERIFY2(station->height() < 2 * station->fontMetrics().lineSpacing(),
                 qPrintable(QStringLiteral("%1 px tall").arg(station->height())));
    }

    void action_stopsAndReleases()
    {
        QVERIFY(start());
        m_tile->actionButton()->click();
        QVERIFY(m_rig->waitFor(0, QString(sp::ActionLoungeStop), 1));
        QVERIFY(m_rig->setState(0, RaceManagerRig::carState(true, true)));
        // A stopped car outside a race has nothing to do: the button is off.
        m_tile->refresh();
        QVERIFY(!m_tile->actionButton()->isEnabled());
    }

    void markReady_cancelSendsNothing()
    {
        QVERIFY(start(2));
        m_rig->manager()->openRace(R1);
        QVERIFY(m_rig->goGreen(R1, race::Race));
        QVERIFY(m_rig->setState(0, withKeys(RaceManagerRig::carState(),
                                         {{QString(sp::KeyCheck),
                                           QJsonObject {{"state", "running"}, {"answered", true}, {"done", 5}}}})));
        m_tile->refresh();
        QCOMPARE(m_tile->actionButton()->text(), QStringLiteral("Mark ready"));
        // A baseline count, so the checks below hold even if check commands were already sent on
        // the way to green.
        const int before = m_rig->received(0, QString(sp::ActionLoungeCheck)).size();

        cadreltest::ModalAnswerer answerer;
        // Queued before the click so that the answer is in place when the dialog opens.
        answerer.answer(QMessageBox::Cancel);
        m_tile->actionButton()->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Mark ready"));
        QCOMPARE(answerer.last().text, QStringLiteral("Bay 0 hasn't finished the pre-race check (wheel left, brake)."
                                                      "\n\nMark this car ready anyway?"));
        // Gives a wrongly sent command time to arrive; otherwise the unchanged count would prove
        // nothing.
        RaceManagerRig::settle();
        QCOMPARE(m_rig->received(0, QString(sp::ActionLoungeCheck)).size(), before);

        answerer.answer(QMessageBox::Yes);
        m_tile->actionButton()->click();
        QVERIFY(answerer.waitAllAnswered());
        // waitFor() takes the total count, not the number of new commands, hence before + 1. The
        // last command is then the one this click sent.
        QVERIFY(m_rig->waitFor(0, QString(sp::ActionLoungeCheck), before + 1));
        QCOMPARE(m_rig->received(0, QString(sp::ActionLoungeCheck)).last().value("mode").toString(),
                 QStringLiteral("ready"));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included at the end,
// after the full class definition.
CADREL_TEST_MAIN(TstRaceCarTile)
#include "tst_racecartile.moc"
