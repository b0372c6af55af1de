/*
 * Runs motion tests in two ways: one command that the board carries out by itself, or a stream of
 * frames with six set points, one per timer tick. A board test ends on a report containing "done"
 * or when its watchdog expires, while a streamed test ends by its own tick count. The full system
 * test queues steps of both kinds, and the end of each step starts the pause timer that leads to
 * the next. A slot may delete the runner during a signal, which is why a QPointer is tested after
 * several of the emits.
 */
#include "motion/motiontestrunner.h"

#include "motion/motionframebytes.h"
#include "motion/motionsettingsstore.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace rigvane {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Weight per rig position (front left, front right, rear left, rear right, yaw, surge) on
// 3DOF and 5DOF platforms.
constexpr std::array<std::array<int, 6>, 5> DofWeights {{
    {0, 0, 0, 0, 0, 1},     // Surge
    {0, 0, 0, 0, 1, 0},     // Yaw
    {-1, -1, 1, 1, 0, 0},   // Pitch
    {1, -1, 1, -1, 0, 0},   // Roll
    {1, 1, 1, 1, 0, 0},     // Heave
}};

// Each weight scales the shared sine wave: 1 follows it, -1 mirrors it and 0 leaves that position
// at centre. A combination without an entry gives all zeros.
std::array<int, 6> weightsFor(MotionSystemController::Dof dof, int platformDof)
{
    if (platformDof == 2) {
        // Two actuators side by side: together they surge, in opposition they swing the tail.
        if (dof == MotionSystemController::Surge)
            return {1, 1, 0, 0, 0, 0};
        if (dof == MotionSystemController::Yaw)
            return {1, -1, 0, 0, 0, 0};
        return {};
    }
    // The enum value is used as the row number below, so the rows of DofWeights must keep the
    // enum's order. The range check keeps the index inside the table.
    if (dof < MotionSystemController::Surge || dof > MotionSystemController::Heave)
        return {};
    return DofWeights[size_t(dof)];
}

} // namespace

// The link, the send function and the clock are used later without a null check, so all three must
// be valid while tests run. The timers are children of the runner and are deleted with it.
MotionTestRunner::MotionTestRunner(const MotionSystemController *link, SendFrame sendFrame,
                                   MotionSystemController::Clock clock, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_sendFrame(std::move(sendFrame))
    , m_clock(std::move(clock))
{
    const auto makeTimer = [this](const char *name, int intervalMs, bool singleShot) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(intervalMs);
        timer->setSingleShot(singleShot);
        return timer;
    };
    m_testTimer = makeTimer("testTimer", MotionSystemController::TestTickMs, false);
    // The zero interval is a placeholder: startBoardTestWatchdog() sets the real one for each test
    // before starting the timer.
    m_boardTestWatchdog = makeTimer("boardTestWatchdog", 0, true);
    m_fullTestStepTimer = makeTimer("fullTestStepTimer", MotionSystemController::FullTestPauseMs, true);
    connect(m_testTimer, &QTimer::timeout, this, &MotionTestRunner::onTestTick);
    connect(m_boardTestWatchdog, &QTimer::timeout, this, &MotionTestRunner::onBoardTestTimeout);
    connect(m_fullTestStepTimer, &QTimer::timeout, this, &MotionTestRunner::runFullTestStep);
}

MotionTestRunner::~MotionTestRunner()
{
    // Quietly: the owner is going, and whoever listens to it may be half destroyed by now.
    m_testTimer->stop();
    m_boardTestWatchdog->stop();
    m_fullTestStepTimer->stop();
}

// Also true during a streamed step of the full system test, but false while the board runs a test
// by itself.
bool MotionTestRunner::isStreaming() const
{
    return m_testTimer->isActive();
}

// Emits testFinished() here because stopAll() clears the state without any signal. When no test
// was running, listeners hear nothing.
void MotionTestRunner::endForDisconnect()
{
    if (isTestRunning()) {
        m_testTimer->stop();
        Q_EMIT testFinished();
    }
    stopAll();
}

// Builds a 13-byte payload: the character 6, then six values with the high byte first. The centre
// value 32767, for example, goes out as 0x7F 0xFF.
void MotionTestRunner::sendPositions(const std::array<quint16, 6> &setPoints)
{
    QByteArray payload("6");
    for (const quint16 value : setPoints) {
        payload.append(char(value >> 8));
        payload.append(char(value & 0xFF));
    }
    m_sendFrame(payload);
}

void MotionTestRunner::handleTestReport(const QString &line)
{
    // Progress lines, and a "done" that arrives when no board test is pending, are passed on
    // without changing the test state.
    if (!line.contains(QLatin1String("done")) || !m_boardTestRunning) {
        Q_EMIT statusLine(line);
        return;
    }
    // The flag and the watchdog are cleared before the signal, so the timeout cannot end the same
    // test a second time.
    m_boardTestRunning = false;
    m_boardTestWatchdog->stop();
    QPointer<MotionTestRunner> self(this);
    Q_EMIT statusLine(line);
    if (self)
        continueAfterBoardTest();
}

// Resets the runner's own state only: it sends no frame and emits no signal, so a caller that
// needs either must do it itself.
void MotionTestRunner::stopAll()
{
    m_testTimer->stop();
    if (m_boardTestRunning) {
        m_boardTestRunning = false;
        m_boardTestWatchdog->stop();
    }
    m_streamedFullTestStep = false;
    m_fullTestRunning = false;
    m_fullTestQueue.clear();
    m_fullTestStepTimer->stop();
}

bool MotionTestRunner::isTestRunning() const
{
    // The full test flag is needed here because in the pause between two steps neither the tick
    // timer nor a board test is active.
    return m_testTimer->isActive() || m_boardTestRunning || m_fullTestRunning;
}

bool MotionTestRunner::checkBoardTestPreconditions()
{
    if (!m_link->isConnected()) {
        Q_EMIT errorOccurred(tr("Not connected"));
        return false;
    }
    if (isTestRunning()) {
        Q_EMIT errorOccurred(tr("Test already running"));
        return false;
    }
    if (m_link->state() != QLatin1String("ready")) {
        // The empty argument fills %2. startStreamedDofTest() uses the same text and puts a hint
        // there.
        Q_EMIT errorOccurred(tr("Controller is in \"%1\" state — tests need \"ready\"%2")
                                 .arg(m_link->state(), QString()));
        return false;
    }
    return true;
}

// Waits for the test's own length plus a grace period, so an 8 s test gets 8000 ms plus
// BoardTestGraceMs for its "done" line to arrive.
void MotionTestRunner::startBoardTestWatchdog(int seconds)
{
    m_boardTestRunning = true;
    m_boardTestWatchdog->setInterval(seconds * 1000 + MotionSystemController::BoardTestGraceMs);
    m_boardTestWatchdog->start();
}

// Does not check preconditions, because full test steps come through here while isTestRunning() is
// already true. Other callers must check first.
void MotionTestRunner::sendBoardTest(int actuator, int travelPct, int hzCenti, int seconds)
{
    // Clamped once, so the duration sent to the board and the watchdog's duration agree.
    const int clampedSeconds = qBound(1, seconds, 30);
    QByteArray payload("T");
    // A negative actuator means all of them and is sent as 0xFF.
    payload.append(char(actuator < 0 ? 0xFF : actuator));
    payload.append(char(qBound(5, travelPct, 100)));
    // The frequency is in hundredths of a hertz, so the limits are 0.10 and 3.00 Hz.
    payload.append(motionU16(qBound(10, hzCenti, 300)));
    payload.append(char(clampedSeconds));
    m_sendFrame(payload);
    startBoardTestWatchdog(clampedSeconds);
}

bool MotionTestRunner::startActuatorTest(int actuator, int travelPct, int hzCenti, int seconds)
{
    if (!checkBoardTestPreconditions())
        return false;
    sendBoardTest(actuator, travelPct, hzCenti, seconds);
    Q_EMIT testStarted(MotionSystemController::Heave, travelPct);
    return true;
}

bool MotionTestRunner::startHapticTest(int actuator, int amplitudeTenthMm, int hz, int seconds)
{
    if (!checkBoardTestPreconditions())
        return false;
    const int clampedSeconds = qBound(1, seconds, 30);
    QByteArray payload("V");
    payload.append(char(actuator < 0 ? 0xFF : actuator));
    // The amplitude is in tenths of a millimetre, 0.1 to 5.0 mm. The frequency after it is in
    // whole hertz, unlike the hundredths used by the other tests, and fits in one byte.
    payload.append(char(qBound(1, amplitudeTenthMm, 50)));
    payload.append(char(qBound(5, hz, 80)));
    payload.append(char(clampedSeconds));
    m_sendFrame(payload);
    startBoardTestWatchdog(clampedSeconds);
    Q_EMIT testStarted(MotionSystemController::Heave, 0);
    return true;
}

// Keeps a lost "done" line from leaving the runner busy for good. In a full system test it leads
// on to the next step.
void MotionTestRunner::onBoardTestTimeout()
{
    if (!m_boardTestRunning)
        return;
    QPointer<MotionTestRunner> self(this);
    Q_EMIT statusLine(tr("Board test assumed finished (no #TST done# seen)"));
    if (!self)
        return;
    m_boardTestRunning = false;
    continueAfterBoardTest();
}

// Shared end of a board test, by report or by timeout. Inside a full system test it only starts
// the pause before the next step, so testFinished() is not emitted for single steps.
void MotionTestRunner::continueAfterBoardTest()
{
    if (m_fullTestRunning)
        m_fullTestStepTimer->start();
    else
        Q_EMIT testFinished();
}

bool MotionTestRunner::startDofTest(Dof dof, int travelPct, int hzCenti, int seconds)
{
    // These two move every actuator together, which the board does by itself.
    if ((m_link->platformDof() == 2 && dof == MotionSystemController::Surge) || (m_link->platformDof() == 3 && dof == MotionSystemController::Heave))
        return startActuatorTest(-1, travelPct, hzCenti, seconds);
    // This only warns: the streamed test still starts afterwards, unless a listener deleted the
    // runner during the signal.
    if (!m_link->isMapConfirmed() && m_link->settings().actuatorSlots != MotionSettingsStore::IdentitySlots) {
        QPointer<MotionTestRunner> self(this);
        Q_EMIT statusLine(tr("! Actuator positions not confirmed by the controller — %1 may move "
                             "the wrong actuators. Flash the latest firmware.")
                              .arg(MotionSystemController::dofName(dof)));
        if (!self)
            return false;
    }
    return startStreamedDofTest(dof, travelPct, hzCenti, seconds);
}

bool MotionTestRunner::startStreamedDofTest(Dof dof, int travelPct, int hzCenti, int seconds)
{
    if (!m_link->isConnected()) {
        Q_EMIT errorOccurred(tr("Not connected"));
        return false;
    }
    if (isTestRunning()) {
        Q_EMIT errorOccurred(tr("Test already running"));
        return false;
    }
    // Tested before the general state check, which would otherwise show the user an empty state
    // name.
    if (m_link->state().isEmpty()) {
        Q_EMIT errorOccurred(
            tr("Waiting for controller status (heartbeat) — try again in a moment"));
        return false;
    }
    if (m_link->state() != QLatin1String("ready")) {
        const QString hint = m_link->state() == QLatin1String("FAIL")
            ? tr(" (use Auto Home after fixing the cause)")
            : QString();
        Q_EMIT errorOccurred(tr("Controller is in \"%1\" state — tests need \"ready\"%2")
                                 .arg(m_link->state(), hint));
        return false;
    }
    m_testDof = dof;
    m_testPct = qBound(1, travelPct, 100);
    // Turns hundredths into hertz after clamping: 50 becomes 0.5 Hz, and 1000 is cut to 3 Hz.
    m_testHz = qBound(10, hzCenti, 300) / 100.0;
    m_testDurationMs = qBound(1, seconds, 30) * 1000;
    m_testElapsedMs = 0;
    // Started before the signals, so isTestRunning() is already true for their listeners.
    m_testTimer->start();
    QPointer<MotionTestRunner> self(this);
    Q_EMIT testStarted(dof, m_testPct);
    if (self)
        Q_EMIT statusLine(tr("Testing %1 — travel %2%, %3 Hz, %4 s")
                              .arg(MotionSystemController::dofName(dof))
                              .arg(m_testPct)
                              .arg(m_testHz, 0, 'f', 2)
                              .arg(m_testDurationMs / 1000));
    return true;
}

void MotionTestRunner::onTestTick()
{
    // Time advances by a fixed step per tick and is not read from the clock, so late ticks stretch
    // the test instead of making the wave jump.
    m_testElapsedMs += MotionSystemController::TestTickMs;
    if (m_testElapsedMs >= m_testDurationMs) {
        // The last frame puts all six positions at centre, so the stream does not end on an
        // off-centre set point.
        std::array<quint16, 6> centre;
        centre.fill(MotionSystemController::Centre);
        sendPositions(centre);
        m_testTimer->stop();
        // A streamed step of the full test goes back to the queue after the pause, without
        // reporting the whole test as finished.
        if (m_streamedFullTestStep) {
            m_streamedFullTestStep = false;
            m_fullTestStepTimer->start();
            return;
        }
        QPointer<MotionTestRunner> self(this);
        Q_EMIT statusLine(tr("Test finished — recentered to park"));
        if (self)
            Q_EMIT testFinished();
        return;
    }

    const double t = m_testElapsedMs / 1000.0;
    const double duration = m_testDurationMs / 1000.0;
    // The wave fades in and out over a quarter of the test, at most 0.6 s: 0.25 s for a 1 s test,
    // 0.6 s for an 8 s one. At 0.3 s into the latter the envelope is 0.5, which avoids a sudden
    // start.
    const double ramp = qMin(duration / 4.0, 0.6);
    const double envelope = ramp <= 0.0 ? 1.0 : qBound(0.0, qMin(duration - t, t) / ramp, 1.0);
    const double wave = std::sin(2.0 * Pi * m_testHz * t);
    const double amplitude = m_testPct / 100.0 * envelope * 32767.0;
    const std::array<int, 6> weights = weightsFor(m_testDof, m_link->platformDof());
    std::array<quint16, 6> setPoints;
    for (size_t i = 0; i < 6; ++i) {
        // Swings around the middle of the 16-bit range. At 50% travel, full envelope and wave 1,
        // the amplitude is 16383.5, so weight 1 gives 49150 and weight -1 gives 16383.
        const double value = std::trunc(weights[i] * amplitude * wave + 32767.0);
        setPoints[i] = quint16(qBound(0.0, value, 65535.0));
    }
    sendPositions(setPoints);
}

bool MotionTestRunner::startFullSystemTest(int minutes)
{
    if (!checkBoardTestPreconditions())
        return false;
    const int clamped = qBound(1, minutes, 30);
    // Holds a length, not a point in time: runFullTestStep() compares it with the time elapsed
    // since m_fullTestStartMs.
    m_fullTestEndMs = clamped * 60000;
    m_fullTestStartMs = m_clock();
    m_fullTestQueue.clear();
    m_fullTestRunning = true;
    QPointer<MotionTestRunner> self(this);
    Q_EMIT testStarted(MotionSystemController::Heave, 100);
    if (!self)
        return true;
    Q_EMIT statusLine(tr("Full system test started — %1 min").arg(clamped));
    if (!self)
        return true;
    // The first step runs at once, without the pause. If a listener stopped the test during the
    // signals above, the cleared flag makes this call return immediately.
    runFullTestStep();
    return true;
}

// Queues one round: each actuator alone, slow and long and then fast and short, then all together,
// then streamed movements. With four actuators that is 12 steps and 81 s, not counting pauses.
void MotionTestRunner::appendFullTestCycle()
{
    const int actuators = m_link->platformDof() == 2 ? 2 : (m_link->platformDof() == 3 ? 4 : 6);
    auto board = [this](int actuator, int travel, int hzCenti, int seconds) {
        // The Heave entry only fills the field, since a step's DOF is read for streamed steps
        // alone.
        m_fullTestQueue.append({false, MotionSystemController::Heave, actuator, travel, hzCenti, seconds});
    };
    auto streamed = [this](Dof dof, int travel, int hzCenti, int seconds) {
        m_fullTestQueue.append({true, dof, -1, travel, hzCenti, seconds});
    };
    for (int k = 0; k < actuators; ++k)
        board(k, 80, 50, 8);
    for (int k = 0; k < actuators; ++k)
        board(k, 30, 200, 5);
    board(-1, 60, 100, 8);
    board(-1, 25, 250, 5);
    if (m_link->platformDof() == 2) {
        streamed(MotionSystemController::Yaw, 60, 100, 8);
        streamed(MotionSystemController::Yaw, 30, 200, 5);
    } else {
        streamed(MotionSystemController::Pitch, 60, 100, 8);
        streamed(MotionSystemController::Roll, 60, 100, 8);
    }
}

void MotionTestRunner::runFullTestStep()
{
    if (!m_fullTestRunning)
        return;
    QPointer<MotionTestRunner> self(this);
    // Checked before each step, so a controller that left the ready state gets no further test
    // commands from the queue.
    if (m_link->state() != QLatin1String("ready")) {
        if (m_streamedFullTestStep) {
            m_streamedFullTestStep = false;
            m_testTimer->stop();
        }
        m_fullTestRunning = false;
        m_fullTestQueue.clear();
        m_fullTestStepTimer->stop();
        Q_EMIT statusLine(tr("Full system test stopped (controller left ready state)"));
        if (self)
            Q_EMIT testFinished();
        return;
    }
    const qint64 elapsed = m_clock() - m_fullTestStartMs;
    // The time limit is tested between steps. Steps left in the queue do no harm, as
    // startFullSystemTest() clears it before the next run.
    if (elapsed >= m_fullTestEndMs) {
        m_fullTestRunning = false;
        Q_EMIT statusLine(tr("Full system test complete"));
        if (self)
            Q_EMIT testFinished();
        return;
    }
    // An empty queue is refilled, so the round repeats until the time is used up.
    if (m_fullTestQueue.isEmpty())
        appendFullTestCycle();

    const FullTestStep step = m_fullTestQueue.takeFirst();
    const int left = int((m_fullTestEndMs - elapsed) / 1000);
    // Shortens the last step to the time left: with 4500 ms remaining, an 8 s step runs for 4 s.
    // Below one second it still runs for 1 s, so the test can end slightly late.
    const int seconds = qBound(1, qMin(step.seconds, left), 30);
    QString label;
    if (step.streamed)
        label = m_link->platformDof() == 2 && step.dof == MotionSystemController::Yaw ? tr("traction loss (opposed)")
                                                    : MotionSystemController::dofName(step.dof);
    else
        label = step.actuator < 0 ? tr("all actuators") : tr("actuator %1").arg(step.actuator + 1);
    Q_EMIT statusLine(tr("Full test [%1:%2 left]: %3 — travel %4%, %5 Hz, %6 s")
                          .arg(left / 60)
                          .arg(left % 60, 2, 10, QLatin1Char('0'))
                          .arg(label)
                          .arg(step.travelPct)
                          .arg(step.hzCenti / 100.0, 0, 'f', 2)
                          .arg(seconds));
    // A listener may have deleted the runner or called stopAll() during the signal. Without this
    // check the step would still start.
    if (!self || !m_fullTestRunning)
        return;

    if (step.streamed) {
        m_testDof = step.dof;
        m_testPct = step.travelPct;
        m_testHz = step.hzCenti / 100.0;
        m_testDurationMs = seconds * 1000;
        m_testElapsedMs = 0;
        // Tells onTestTick() to start the pause timer when this step ends, instead of emitting
        // testFinished().
        m_streamedFullTestStep = true;
        m_testTimer->start();
    } else {
        sendBoardTest(step.actuator, step.travelPct, step.hzCenti, seconds);
    }
}

} // namespace rigvane
