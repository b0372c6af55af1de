/*
 * Opens the phone page in headless Chromium, served by a MotionWebPanel whose controller is wired
 * to a fake board, and follows changes through the whole chain in both directions. One browser
 * serves the whole run, while each test gets a new rig and a new panel on a free port and calls
 * openPage() when its starting state is ready. Tests read and work the page with JavaScript
 * expressions, then look at the frames the board received or at the controller's settings. The
 * page learns of changes by polling, so anything that depends on the controller is waited for with
 * waitFor(), while purely local effects are read at once.
 */
#include "devtoolspage.h"
#include "freeport.h"
#include "motionrig.h"
#include "testmain.h"

#include "motion/motionwebpanel.h"

#include <QJsonArray>

#include <memory>

using motiontest::DevToolsPage;
using motiontest::MotionRig;
using rigvane::MotionSystemController;
using rigvane::MotionWebPanel;

namespace {

// Builds the JavaScript expression for an element's text without running it. Callers append a
// comparison such as " === 'Ready'" and hand the whole to waitFor() or evaluate(). The id goes in
// unescaped, so it must hold no quote.
QString text(const char *id)
{
    return QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id));
}

// Turns a text into a single-quoted JavaScript literal: it's becomes 'it\'s'. Line breaks are
// passed through as they are, so the text must be a single line.
QString js(const QString &s)
{
    QString out = s;
    // Backslashes are doubled first. The other way round, the backslash just put before a quote
    // would be doubled too and the quote would end the literal early.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

// The phone page in a real browser against the running panel and a board on a pty.
class TestMotionPhonePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starting a browser is slow, so it is done once for the run. A skip in initTestCase() skips
    // all the tests, which is what a machine without Chromium should see.
    void initTestCase()
    {
        m_page = std::make_unique<DevToolsPage>();
        if (!m_page->start())
            QSKIP(qPrintable(QStringLiteral("headless chromium is not available: ") + m_page->error()));
    }

    void init()
    {
        m_rig = std::make_unique<MotionRig>();
        // The panel is given a plain pointer to the rig's controller, so the rig has to be built
        // first.
        m_panel = std::make_unique<MotionWebPanel>(m_rig->controller.get());
        QVERIFY(m_panel->start(cadreltest::freeTcpPort()));
    }

    void cleanup()
    {
        // Leave the page before the panel goes, so its polling meets nothing half gone.
        if (m_page)
            m_page->navigate(QStringLiteral("about:blank"));
        // Reverse order of init(): the panel still points at the controller that the rig owns.
        m_panel.reset();
        m_rig.reset();
    }

    // Walks one open page through Offline, Ready and Fault without reloading it, so each change
    // has to arrive by polling.
    void statePill_followsTheController()
    {
        // Opened before the board is connected, to catch the offline look first.
        QVERIFY(openPage());
        QVERIFY(m_page->waitFor(text("statePill") + " === 'Offline'"));
        QCOMPARE(m_page->evaluate(text("hint")).toString(),
                 QStringLiteral("Connect the controller in the Cadrel"));
        QVERIFY(m_page->evaluate("document.getElementById('runBtn').disabled").toBool());
        QVERIFY(m_page->evaluate("!document.getElementById('banner').hidden").toBool());

        QVERIFY(m_rig->open());
        QVERIFY(m_rig->alive());
        QVERIFY(m_page->waitFor(text("statePill") + " === 'Ready'"));
        QVERIFY(m_page->waitFor("!document.getElementById('runBtn').disabled"));
        // Read without a further wait: the pill already says Ready, and these parts must have been
        // brought up to date with it.
        QCOMPARE(m_page->evaluate(text("platformPill")).toString(), QStringLiteral("5DOF"));
        QCOMPARE(m_page->evaluate(text("hint")).toString(), QStringLiteral("Stand clear of the platform"));
        QVERIFY(m_page->evaluate("document.getElementById('banner').hidden").toBool());
        // Positions of actuators 1 and 2 came with the heartbeat; actuator 0 has none.
        QCOMPARE(m_page->evaluate("document.querySelectorAll('#bars .bar-mm')[0].textContent").toString(),
                 QStringLiteral("–"));
        // The heartbeat reported 75 mm here, while the bar without a report shows a dash and not 0
        // mm, which would be a real position.
        QCOMPARE(m_page->evaluate("document.querySelectorAll('#bars .bar-mm')[1].textContent").toString(),
                 QStringLiteral("75 mm"));

        // The state word FAIL in a heartbeat is all it takes; the page turns it into its own
        // wording.
        QVERIFY(m_rig->board.sendHeartbeat("FAIL"));
        QVERIFY(m_page->waitFor(text("statePill") + " === 'Fault'"));
        QCOMPARE(m_page->evaluate(text("bannerText")).toString(),
                 QStringLiteral("The controller stopped on a fault. Fix the cause, then run Auto home."));
    }

    void twoDof_chipsRunAndRelease()
    {
        QVERIFY(m_rig->open());
        QVERIFY(m_rig->alive());
        // Set before the page is opened, so the page builds its mode chips for this platform from
        // the start.
        m_rig->controller->setPlatformDof(2);
        QVERIFY(openPage());
        QVERIFY(m_page->waitFor(text("platformPill") + " === '2DOF'"));
        // The spread turns the node list into a plain array of texts, which comes back as JSON.
        // The order of the chips is compared as well.
        QCOMPARE(m_page->evaluate("[...document.querySelectorAll('#modeChips .chip')].map(c => c.textContent)")
                     .toArray(),
                 QJsonArray({"Surge", "Traction loss", "Single", "Haptics"}));
        // The starting mode, Pitch, is not on this platform: the first chip is chosen instead.
        QCOMPARE(m_page->evaluate("document.querySelector('#modeChips .chip.on').textContent").toString(),
                 QStringLiteral("Surge"));

        // Run unlocks once the page knows that the controller is ready; a click on a disabled
        // button would do nothing.
        QVERIFY(m_page->waitFor("!document.getElementById('runBtn').disabled"));
        m_page->evaluate("document.getElementById('runBtn').click()");
        // Surge on a 2DOF rig is a test the board runs itself.
        QVERIFY(m_rig->board.waitForFrames('T', 1, 5000));
        // The first two numbers of the frame are pinned here and the rest is left open.
        QCOMPARE(m_rig->board.frames('T').last().numbers.mid(0, 2), QList<int>({0xFF, 30}));
        QVERIFY(m_page->waitFor(text("runLabel") + ".startsWith('Running')"));

        m_page->evaluate("document.getElementById('estop').click()");
        // Once the board holds the 'R' frame, the controller has dealt with the release, so its
        // test flag can be read without waiting.
        QVERIFY(m_rig->board.waitForFrames('R', 1, 5000));
        QVERIFY(!m_rig->controller->isTestRunning());
        QVERIFY(m_page->waitFor(text("toast") + " === 'Motors released — Auto home to resume'"));
    }

    void boardLine_isShownAsText()
    {
        QVERIFY(m_rig->open());
        QVERIFY(m_rig->alive());
        QVERIFY(openPage());
        // If the page inserted this line as HTML, the image would fail to load and its onerror
        // would set window.pwned. The word "failed" also makes it a line that is marked red.
        const QString hostile = QStringLiteral("<img src=x onerror=\"window.pwned=1\"> failed");
        QVERIFY(m_rig->board.sendLine(hostile.toUtf8()));
        QVERIFY(m_page->waitFor(
            QStringLiteral("[...document.querySelectorAll('#logList .m')].some(e => e.textContent === %1)")
                .arg(js(hostile))));
        // The -1 stands in for a result that is no number, so a failed evaluation cannot pass as
        // zero images.
        QCOMPARE(m_page->evaluate("document.querySelectorAll('#logList img').length").toInt(-1), 0);
        QVERIFY(m_page->evaluate("window.pwned === undefined").toBool());
        // A line with "fail" in it is marked red; the newest is on top.
        QVERIFY(m_page->evaluate("document.querySelector('#logList .log-row').classList.contains('red')").toBool());
        QVERIFY(m_page->evaluate("document.getElementById('logEmpty').hidden").toBool());
    }

    void save_sendsTheFormToTheController()
    {
        QVERIFY(m_rig->open());
        QVERIFY(m_rig->alive());
        QVERIFY(openPage());
        // The form is edited after the page has shown the controller's state, so the edit starts
        // from loaded values.
        QVERIFY(m_page->waitFor(text("statePill") + " === 'Ready'"));
        QCOMPARE(m_page->evaluate(text("saveMsg")).toString(), QStringLiteral("All changes saved"));
        // Intensity to 40 and actuator 1 onto actuator 2's position (a swap).
        m_page->evaluate(QStringLiteral(
            "(() => { const i = document.querySelectorAll('#settingSliders input')[1];"
            " i.value = 40; i.dispatchEvent(new Event('input'));"
            " const s = document.querySelectorAll('#mapRows select')[0];"
            " s.value = '1'; s.dispatchEvent(new Event('change')); })()"));
        // The script above fires 'input' and 'change' itself, because setting a value from code
        // raises no event and the page would not notice the edit.
        QCOMPARE(m_page->evaluate(text("saveMsg")).toString(), QStringLiteral("Unsaved changes"));
        // Polls go on, and do not undo the edit.
        QTest::qWait(900);
        QCOMPARE(m_page->evaluate("document.querySelectorAll('#settingSliders input')[1].value").toString(),
                 QStringLiteral("40"));
        m_page->evaluate("document.getElementById('saveBtn').click()");
        // Waits with the event loop running, since the request from the browser is handled in this
        // process.
        QVERIFY(QTest::qWaitFor([&] { return m_rig->controller->settings().intensity == 40; }, 5000));
        // The slots start as 0 1 2 3 4 5. Giving the first one position 1 hands its old 0 to the
        // slot that had 1, so the result is 1 0 2 3 4 5 and no position is used twice.
        QCOMPARE(m_rig->controller->settings().actuatorSlots, (std::array<int, 6>{1, 0, 2, 3, 4, 5}));
        QVERIFY(m_page->waitFor(text("toast") + " === 'Saved to controller'"));
        QVERIFY(m_page->waitFor(text("saveMsg") + " === 'All changes saved'"));
    }

    void revert_restoresTheStatusValues()
    {
        QVERIFY(openPage());
        QVERIFY(m_page->waitFor(text("statePill") + " === 'Offline'"));
        // Kept as an expression rather than a value, so the slider is looked up anew at each use.
        const QString stroke = QStringLiteral("document.querySelectorAll('#settingSliders input')[0]");
        QCOMPARE(m_page->evaluate(stroke + ".value").toString(), QStringLiteral("150"));
        m_page->evaluate(QStringLiteral("(() => { const s = %1; s.value = 200;"
                                        " s.dispatchEvent(new Event('input')); })()").arg(stroke));
        // The stroke carries the limits of travel and park with it.
        QCOMPARE(m_page->evaluate("document.querySelectorAll('#settingSliders input')[5].max").toString(),
                 QStringLiteral("195"));
        // The edit has to unlock the Revert button, or the click that follows would have no
        // effect.
        QVERIFY(!m_page->evaluate("document.getElementById('revertBtn').disabled").toBool());
        m_page->evaluate("document.getElementById('revertBtn').click()");
        // Read at once: reverting happens inside the page, from the values it already has.
        QCOMPARE(m_page->evaluate(stroke + ".value").toString(), QStringLiteral("150"));
        QCOMPARE(m_page->evaluate(text("toast")).toString(), QStringLiteral("Changes reverted"));
        QCOMPARE(m_page->evaluate(text("saveMsg")).toString(), QStringLiteral("All changes saved"));
        // The 200 stayed in the page; the controller was not told of it at any point.
        QCOMPARE(m_rig->controller->settings().strokeMm, 150);
    }

    // A drag of one second: about one move per 120 ms, ending on a recent value.
    void moveDrag_isThrottled()
    {
        QVERIFY(m_rig->open());
        QVERIFY(m_rig->alive());
        QVERIFY(openPage());
        QVERIFY(m_page->waitFor("!document.querySelectorAll('#moveSliders input')[2].disabled"));
        // The slider goes from 21 to 70 in 50 steps of 20 ms, which makes one second. The promise
        // resolves at the last step, so evaluate() returns when the drag has run its course.
        m_page->evaluate(QStringLiteral(
            "new Promise(done => { const s = document.querySelectorAll('#moveSliders input')[2];"
            " s.dispatchEvent(new PointerEvent('pointerdown')); let v = 20;"
            " const t = setInterval(() => { s.value = ++v; s.dispatchEvent(new Event('input'));"
            "   if (v >= 70) { clearInterval(t); done(); } }, 20); })"),
            5000);
        QTest::qWait(400);   // the last scheduled move leaves 120 ms after the last change
        const QVector<cadreltest::FakeMotionBoard::Frame> moves = m_rig->board.frames('M');
        // At one move per 120 ms, 1000 ms gives about 8. The range of 6 to 11 leaves room for
        // timers that run early or late.
        QVERIFY2(moves.size() >= 6 && moves.size() <= 11, qPrintable(QString::number(moves.size())));
        for (const auto &m : moves)
            QCOMPARE(m.numbers.at(0), 2);
        // In 120 ms the slider makes 6 steps of 20 ms, so the last value sent may trail the final
        // 70 by 6, which gives 64.
        QVERIFY(moves.last().numbers.at(1) >= 64);
        QCOMPARE(m_page->evaluate("document.querySelectorAll('#moveSliders output')[2].textContent").toString(),
                 QStringLiteral("70 mm"));
        // Held while pressed: a poll does not pull the slider back to the reported position.
        QTest::qWait(500);
        // No pointerup was sent, so for the page the drag is still going on.
        QCOMPARE(m_page->evaluate("document.querySelectorAll('#moveSliders input')[2].value").toString(),
                 QStringLiteral("70"));
    }

private:
    // The port differs from test to test, so the address is put together here. False means that
    // the page did not load.
    bool openPage()
    {
        return m_page->navigate(QStringLiteral("http://127.0.0.1:%1/").arg(m_panel->port()));
    }

    std::unique_ptr<DevToolsPage> m_page;
    std::unique_ptr<MotionRig> m_rig;
    // Declared after m_rig and so destroyed before it, the order the panel's pointer to the
    // controller asks for.
    std::unique_ptr<MotionWebPanel> m_panel;
};

CADREL_TEST_MAIN(TestMotionPhonePage)
#include "tst_motionphonepage.moc"
