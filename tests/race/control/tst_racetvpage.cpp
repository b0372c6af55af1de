/*
 * Drives headless Chromium against the board of a rig with two stations and checks what the page's
 * DOM holds while a race is idle, counting down, running and finished. One browser serves the
 * whole run, while init() builds a fresh rig with its race, names and board for each test. The
 * tests move the race through the rig's manager and session and read the outcome from the page.
 * The page follows on its own time, so a change of state is awaited with waitFor() before single
 * values are read.
 */
#include "tvboardrig.h"
#include "testmain.h"
#include "tests/motion/devtoolspage.h"

#include "race/control/racecontrol.h"
#include "race/control/racesession.h"

#include <QJsonArray>
#include <QTimer>

using cadreltest::TvBoardRig;
using motiontest::DevToolsPage;
using rigvane::RaceSession;
using rigvane::RaceTvBoard;
namespace race = rigvane::race;

namespace {

const QString RaceId = QStringLiteral("r1");

// Builds a JavaScript expression for waitFor() that turns true once the element has the class
// "shown". The id goes into the script unescaped, so pass plain ids.
QString shown(const char *screen)
{
    return QStringLiteral("document.getElementById('%1').classList.contains('shown')").arg(QLatin1String(screen));
}

} // namespace

// The TV page in a real browser against the running board.
class TstRaceTvPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_page = std::make_unique<DevToolsPage>();
        // A skip in initTestCase() skips every test of the class, so a machine without the browser
        // reports skips and not failures.
        if (!m_page->start())
            QSKIP(qPrintable(QStringLiteral("headless chromium is not available: ") + m_page->error()));
    }

    void init()
    {
        m_rig = std::make_unique<TvBoardRig>();
        QVERIFY(m_rig->startStations(2));
        m_rig->build();
        QVERIFY(m_rig->goOnline());
        rigvane::RaceManager *manager = m_rig->manager();
        // Transponder 1 is Ann's and 2 is Bo's; pass() is fed these numbers.
        manager->setTransponder(TvBoardRig::id(0), 1);
        manager->setTransponder(TvBoardRig::id(1), 2);
        manager->renameRace(RaceId, QStringLiteral("Final <i>A</i>"));
        // Typed by the operator: the TV shows it as typed.
        m_rig->control()->setDriver(TvBoardRig::id(0), QStringLiteral("<b>Ann</b>"));
        m_rig->control()->setDriver(TvBoardRig::id(1), QStringLiteral("Bo"));
        RaceTvBoard *board = m_rig->makeBoard();
        board->setOn(true);
        QVERIFY(board->isOn());
    }

    void cleanup()
    {
        // The browser outlives the rig, so it leaves the board's page before that board is
        // destroyed.
        if (m_page)
            m_page->navigate(QStringLiteral("about:blank"));
        m_rig.reset();
    }

    void liveTower_rowsInOrderWithNamesAsText()
    {
        QVERIFY(m_rig->goGreen(RaceId, race::Race, 10));
        // The first crossing starts lap one: Bo's three crossings make 2 laps, Ann's two make 1,
        // so Bo leads.
        for (quint32 cs : {1000u, 3000u, 5000u})
            m_rig->pass(2, cs);
        for (quint32 cs : {1100u, 3300u})
            m_rig->pass(1, cs);
        // Waits until the leader's second lap is counted; otherwise the page could be read with an
        // earlier standing.
        QVERIFY(QTest::qWaitFor([&] { return m_rig->manager()->session(RaceId)->results().value(0).laps == 2; }, 3000));
        QVERIFY(open());
        QVERIFY(m_page->waitFor(shown("screen-live")));
        QCOMPARE(m_page->evaluate("document.getElementById('raceName').textContent").toString(),
                 QStringLiteral("Final <i>A</i>"));
        QVERIFY(m_page->waitFor("document.querySelectorAll('#liveRows tr').length === 2"));
        const QJsonArray names = m_page->evaluate(
            "Array.from(document.querySelectorAll('#liveRows .driver')).map(e => e.textContent)").toArray();
        QCOMPARE(names, QJsonArray({"Bo", "<b>Ann</b>"}));
        // Names with tags must not have become elements. The default of -1 keeps a reply that is
        // not a number from passing as 0.
        QCOMPARE(m_page->evaluate("document.querySelectorAll('#stage b, #stage i').length").toInt(-1), 0);
        // Two laps are complete, so the leader is on the third of ten.
        QCOMPARE(m_page->evaluate("document.getElementById('clock').textContent").toString(),
                 QStringLiteral("LAP 3 / 10"));

        // The finish shows the result.
        m_rig->manager()->session(RaceId)->endNow();
        QVERIFY(QTest::qWaitFor([&] { return m_rig->manager()->session(RaceId)->phase() == RaceSession::Finished; },
                                3000));
        QVERIFY(m_page->waitFor(shown("screen-result")));
        QVERIFY(m_page->waitFor("document.querySelectorAll('#resultRows tr').length === 2"));
        QCOMPARE(m_page->evaluate("document.querySelector('#resultRows .driver').textContent").toString(),
                 QStringLiteral("Bo"));
    }

    void countdown_lightsFollowTheCount()
    {
        QVERIFY(m_rig->launch(RaceId, race::Race, true));
        RaceSession *session = m_rig->manager()->session(RaceId);
        // The test counts down itself.
        for (QTimer *timer : session->findChildren<QTimer *>())
            timer->stop();
        QCOMPARE(session->countdownLeft(), 3);
        QVERIFY(open());
        QVERIFY(m_page->waitFor(shown("screen-countdown")));
        QVERIFY(m_page->waitFor("document.getElementById('count').textContent === '3'"));
        // Three seconds to go of three: the ceiling of 1/3 of five lights.
        QCOMPARE(m_page->evaluate("document.querySelectorAll('#lights .light.on').length").toInt(), 2);
        QVERIFY(m_page->waitFor("document.querySelectorAll('#countGrid .slot').length === 2"));
        // Takes the place of the stopped timers, so the count cannot move on between two checks.
        session->onCountdownTick();
        QCOMPARE(session->countdownLeft(), 2);
        QVERIFY(m_page->waitFor("document.getElementById('count').textContent === '2'"));
        // Two seconds to go of three: 2/3 of five lights is 3.33, and the ceiling is 4.
        QCOMPARE(m_page->evaluate("document.querySelectorAll('#lights .light.on').length").toInt(), 4);
    }

    void boardOff_showsTheWaitingScreen()
    {
        QVERIFY(open());
        QVERIFY(m_page->waitFor(shown("screen-idle")));
        QCOMPARE(m_page->evaluate("document.getElementById('idleName').textContent").toString(),
                 QStringLiteral("Final <i>A</i>"));
        // The page is already loaded here, so it has to notice by itself that the board went off;
        // the limit is longer for that.
        m_rig->board()->setOn(false);
        QVERIFY(m_page->waitFor(shown("screen-waiting"), 15000));
    }

private:
    bool open()
    {
        // The port is asked for on each call because every test has a board of its own.
        return m_page->navigate(QStringLiteral("http://127.0.0.1:%1/").arg(m_rig->board()->port()));
    }

    std::unique_ptr<DevToolsPage> m_page;
    std::unique_ptr<TvBoardRig> m_rig;
};

CADREL_TEST_MAIN(TstRaceTvPage)
#include "tst_racetvpage.moc"
