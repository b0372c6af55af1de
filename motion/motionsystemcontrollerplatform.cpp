// The platform side of MotionSystemController: the platform settings and their store, and the

#include "cadrelui/store/settingssync.h"
// test motions it runs on the platform (by the board itself or streamed from here).

#include "motion/motionsystemcontroller.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <cmath>

namespace rigvane {

namespace {

// Matches the board's configuration line anywhere in the text. "i=80 t=120 s=90 a=70 p=60" is a
// full match with group 6 unset, so handleConfigEcho must ask for the st= group before reading it.
// The group order is the order in which that method fills the fields. The static keeps one
// compiled pattern for all calls.
const QRegularExpression &configEchoPattern()
{
    static const QRegularExpression re(QStringLiteral(
        "i=(\\d+)\\s+t=(\\d+)\\s+s=(\\d+)\\s+a=(\\d+)\\s+p=(\\d+)(?:\\s+st=(\\d+))?"));
    return re;
}

// QSettings can be neither copied nor moved, so this has to return the temporary directly and
// relies on C++17 building it in the caller's variable. loadSettings and saveSettings both open
// the store here and so share one place.
QSettings motionStore()
{
    return QSettings(QStringLiteral("Quennel"), QStringLiteral("MotionSystem"));
}

constexpr double Pi = 3.14159265358979323846;
// Actuator k sits at rig position k. Serves as the fallback for an invalid map, and as the one
// arrangement for which startDofTest gives no warning while the board's map is unconfirmed.
constexpr std::array<int, 6> IdentitySlots {0, 1, 2, 3, 4, 5};

// Weight per rig position (front left, front right, rear left, rear right, yaw, surge) on
// 3DOF and 5DOF platforms.
constexpr std::array<std::array<int, 6>, 5> DofWeights {{
    {0, 0, 0, 0, 0, 1},     // Surge
    {0, 0, 0, 0, 1, 0},     // Yaw
    {-1, -1, 1, 1, 0, 0},   // Pitch
    {1, -1, 1, -1, 0, 0},   // Roll
    {1, 1, 1, 1, 0, 0},     // Heave
}};

// Gives the sign with which each rig position follows the test wave. A row is picked by the
// numeric value of the Dof, so the table rows must stay in enum order. A DOF that a 2DOF platform
// lacks, such as Pitch, yields all zeros, which onTestTick turns into six set points resting at
// Centre.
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
    if (dof < MotionSystemController::Surge || dof > MotionSystemController::Heave)
        return {};
    return DofWeights[size_t(dof)];
}

// Two bytes, high byte first, as the frames built in this class carry their wider numbers: 300
// becomes 0x01 0x2C and 140 becomes 0x00 0x8C. Only the low 16 bits are kept, so callers bound the
// value beforehand.
QByteArray u16(int value)
{
    QByteArray bytes;
    bytes.append(char((value >> 8) & 0xFF));
    bytes.append(char(value & 0xFF));
    return bytes;
}

} // namespace

// Brings settings from the store or the page into the ranges used for the board. A map that is not
// a permutation of 0 to 5 is replaced as a whole, since a repaired single entry could still put
// two actuators at one position.
MotionSystemSettings MotionSystemController::clampSettings(const MotionSystemSettings &settings)
{
    MotionSystemSettings s = settings;
    s.intensity = qBound(10, s.intensity, 100);
    // The stroke has to be bounded before travel and park, whose upper limits derive from it. With
    // a stroke of 100, a travel of 140 becomes 90 and a park of 120 becomes 95. The smallest
    // stroke of 50 still leaves 20 to 40 for travel and 5 to 45 for park, so the limits never
    // cross.
    s.strokeMm = qBound(50, s.strokeMm, 300);
    s.travelMm = qMin(qMax(s.travelMm, 20), s.strokeMm - 10);
    s.speedPct = qBound(10, s.speedPct, 100);
    s.accelPct = qBound(10, s.accelPct, 100);
    s.parkMm = qMin(qMax(s.parkMm, 5), s.strokeMm - 5);
    s.sleepSeconds = qBound(1, s.sleepSeconds, 3600);
    bool permutation = true;
    std::array<bool, 6> seen {};
    for (const int slot : s.actuatorSlots) {
        if (slot < 0 || slot > 5 || seen[size_t(slot)]) {
            permutation = false;
            break;
        }
        seen[size_t(slot)] = true;
    }
    if (!permutation)
        s.actuatorSlots = IdentitySlots;
    return s;
}

// Each key that is absent keeps the value already in m_currentSettings. Nothing is sent and no
// signal is emitted here, so a caller that wants the board or the page to follow has to see to
// that.
void MotionSystemController::loadSettings()
{
    QSettings store = motionStore();
    MotionSystemSettings s = m_currentSettings;
    s.intensity = store.value(QStringLiteral("intensity"), s.intensity).toInt();
    s.travelMm = store.value(QStringLiteral("travelMm"), s.travelMm).toInt();
    s.speedPct = store.value(QStringLiteral("speedPct"), s.speedPct).toInt();
    s.accelPct = store.value(QStringLiteral("accelPct"), s.accelPct).toInt();
    s.parkMm = store.value(QStringLiteral("parkMm"), s.parkMm).toInt();
    s.strokeMm = store.value(QStringLiteral("strokeMm"), s.strokeMm).toInt();
    const QStringList parts = store.value(QStringLiteral("actuatorSlots")).toString()
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Any other number of entries leaves the present map alone. Text that is no number reads as 0:
    // "1,0,2,3,4,x" gives a second 0, which clampSettings rejects, so the whole map falls back to
    // the identity.
    if (parts.size() == 6) {
        for (int k = 0; k < 6; ++k)
            s.actuatorSlots[size_t(k)] = parts.at(k).trimmed().toInt();
    }
    s.sleepEnabled = store.value(QStringLiteral("sleepEnabled"), s.sleepEnabled).toBool();
    s.sleepSeconds = store.value(QStringLiteral("sleepSeconds"), s.sleepSeconds).toInt();
    m_currentSettings = clampSettings(s);
}

// Writes m_currentSettings as it stands, without clamping, since handleConfigEcho also stores what
// the board reported. The keys must match those in loadSettings, and the map is kept as one
// comma-separated string because that is the form split there.
void MotionSystemController::saveSettings()
{
    QSettings store = motionStore();
    const MotionSystemSettings &s = m_currentSettings;
    store.setValue(QStringLiteral("intensity"), s.intensity);
    store.setValue(QStringLiteral("travelMm"), s.travelMm);
    store.setValue(QStringLiteral("speedPct"), s.speedPct);
    store.setValue(QStringLiteral("accelPct"), s.accelPct);
    store.setValue(QStringLiteral("parkMm"), s.parkMm);
    store.setValue(QStringLiteral("strokeMm"), s.strokeMm);
    QStringList entries;
    for (const int slot : s.actuatorSlots)
        entries.append(QString::number(slot));
    store.setValue(QStringLiteral("actuatorSlots"), entries.join(QLatin1Char(',')));
    store.setValue(QStringLiteral("sleepEnabled"), s.sleepEnabled);
    store.setValue(QStringLiteral("sleepSeconds"), s.sleepSeconds);
    syncSettings(store);
}

// Clamps, stores, then sends the settings as separate frames: stroke, motion values, actuator map,
// sleep. They are stored before anything is sent, so they are kept whatever becomes of the link.
// settingsApplied comes last and carries the clamped values, which is how the page learns of a
// corrected entry.
void MotionSystemController::applySettings(const MotionSystemSettings &settings)
{
    m_currentSettings = clampSettings(settings);
    saveSettings();
    const MotionSystemSettings &s = m_currentSettings;
    sendFrame(QByteArrayLiteral("S") + u16(s.strokeMm));
    sendFrame(QByteArrayLiteral("C") + u16(s.intensity) + u16(s.travelMm) + u16(s.speedPct)
              + u16(s.accelPct) + u16(s.parkMm));
    // The controller may be destroyed by a slot that runs during the map send. The guard stops the
    // method before it touches members again, here and wherever else a QPointer is tested after an
    // emit.
    QPointer<MotionSystemController> self(this);
    sendActuatorMap();
    if (!self)
        return;
    QByteArray idle("I");
    idle.append(char(s.sleepEnabled ? 1 : 0));
    idle.append(u16(qBound(1, s.sleepSeconds, 3600)));
    sendFrame(idle);
    Q_EMIT settingsApplied(m_currentSettings);
}

// Every line passed in ends up in statusLine, whether it matches or not. Only a match changes the
// settings, and the map and the sleep values stay as they were because the echo does not carry
// them.
void MotionSystemController::handleConfigEcho(const QString &line)
{
    QPointer<MotionSystemController> self(this);
    const QRegularExpressionMatch m = configEchoPattern().match(line);
    if (m.hasMatch()) {
        // Taken as the board reports it: the board is what moves. The next apply clamps again.
        MotionSystemSettings s = m_currentSettings;
        s.intensity = m.captured(1).toInt();
        s.travelMm = m.captured(2).toInt();
        s.speedPct = m.captured(3).toInt();
        s.accelPct = m.captured(4).toInt();
        s.parkMm = m.captured(5).toInt();
        if (m.hasCaptured(6))
            s.strokeMm = m.captured(6).toInt();
        m_currentSettings = s;
        saveSettings();
        // Emits the local copy, so all slots get the values of this echo even if one of them
        // changes m_currentSettings on the way.
        Q_EMIT settingsEchoed(s);
        if (!self)
            return;
    }
    Q_EMIT statusLine(line);
}

// A streamed test is known by its running timer and a board test by its flag. The full test needs
// a flag of its own, because neither of the others is set during the pause between two of its
// steps and a new test could otherwise slip in.
bool MotionSystemController::isTestRunning() const
{
    return m_testTimer->isActive() || m_boardTestRunning || m_fullTestRunning;
}

// Reports the first check that fails through errorOccurred and returns false, so callers just
// return. An unknown, empty state fails the last check as well. The empty second argument fills
// %2, which lets this share one translated sentence with startStreamedDofTest, where a hint goes
// there.
bool MotionSystemController::checkBoardTestPreconditions()
{
    if (!m_port->isOpen()) {
        Q_EMIT errorOccurred(tr("Not connected"));
        return false;
    }
    if (isTestRunning()) {
        Q_EMIT errorOccurred(tr("Test already running"));
        return false;
    }
    if (m_controllerState != QLatin1String("ready")) {
        Q_EMIT errorOccurred(tr("Controller is in \"%1\" state — tests need \"ready\"%2")
                                 .arg(m_controllerState, QString()));
        return false;
    }
    return true;
}

// The board runs these tests by itself, so its end report may get lost on the line. The watchdog
// then ends the test from this side: for 8 seconds it is set to 8 * 1000 + 2500 = 10500 ms,
// leaving the board time to report first.
void MotionSystemController::startBoardTestWatchdog(int seconds)
{
    m_boardTestRunning = true;
    m_boardTestWatchdog->setInterval(seconds * 1000 + BoardTestGraceMs);
    m_boardTestWatchdog->start();
}

// Sends the test without checking any precondition. runFullTestStep depends on that, since
// isTestRunning is already true during a full test; other callers check first. For all actuators
// at 60 percent, 1.00 Hz and 8 seconds the payload is 'T', FF, 3C, 00 64, 08. The watchdog gets
// the clamped duration, the one the board was told.
void MotionSystemController::sendBoardTest(int actuator, int travelPct, int hzCenti, int seconds)
{
    const int clampedSeconds = qBound(1, seconds, 30);
    QByteArray payload("T");
    payload.append(char(actuator < 0 ? 0xFF : actuator));
    payload.append(char(qBound(5, travelPct, 100)));
    payload.append(u16(qBound(10, hzCenti, 300)));
    payload.append(char(clampedSeconds));
    sendFrame(payload);
    startBoardTestWatchdog(clampedSeconds);
}

bool MotionSystemController::startActuatorTest(int actuator, int travelPct, int hzCenti,
                                               int seconds)
{
    if (!checkBoardTestPreconditions())
        return false;
    sendBoardTest(actuator, travelPct, hzCenti, seconds);
    Q_EMIT testStarted(Heave, travelPct);
    return true;
}

// Unlike the travel tests, the frequency is in whole hertz (5 to 80) and fits one byte, and the
// amplitude is in tenths of a millimetre, so 20 means 2.0 mm and the limit of 50 means 5 mm.
// testStarted carries 0 because there is no travel percentage to report.
bool MotionSystemController::startHapticTest(int actuator, int amplitudeTenthMm, int hz,
                                             int seconds)
{
    if (!checkBoardTestPreconditions())
        return false;
    const int clampedSeconds = qBound(1, seconds, 30);
    QByteArray payload("V");
    payload.append(char(actuator < 0 ? 0xFF : actuator));
    payload.append(char(qBound(1, amplitudeTenthMm, 50)));
    payload.append(char(qBound(5, hz, 80)));
    payload.append(char(clampedSeconds));
    sendFrame(payload);
    startBoardTestWatchdog(clampedSeconds);
    Q_EMIT testStarted(Heave, 0);
    return true;
}

void MotionSystemController::onBoardTestTimeout()
{
    // A timeout that arrives after the test has already been ended is dropped here. The flag is
    // cleared only after the status line below, so a slot of that signal still sees a running test
    // and cannot start another in between.
    if (!m_boardTestRunning)
        return;
    QPointer<MotionSystemController> self(this);
    Q_EMIT statusLine(tr("Board test assumed finished (no #TST done# seen)"));
    if (!self)
        return;
    m_boardTestRunning = false;
    continueAfterBoardTest();
}

// In a full test the end of a board step only starts the timer for the next step; testFinished is
// kept for the end of the whole run. A slot of testFinished may destroy the controller, so a
// caller must not touch members after this call.
void MotionSystemController::continueAfterBoardTest()
{
    if (m_fullTestRunning)
        m_fullTestStepTimer->start();
    else
        Q_EMIT testFinished();
}

// Chooses between the board's own test and a streamed one. Heave on a 5DOF platform has to be
// streamed, because "all actuators" would move the yaw and surge ones too. Streamed set points are
// ordered by rig position, so a non-identity map that the board has not confirmed earns a warning,
// but the test still goes ahead.
bool MotionSystemController::startDofTest(Dof dof, int travelPct, int hzCenti, int seconds)
{
    // These two move every actuator together, which the board does by itself.
    if ((m_platform == 2 && dof == Surge) || (m_platform == 3 && dof == Heave))
        return startActuatorTest(-1, travelPct, hzCenti, seconds);
    if (!m_mapConfirmed && m_currentSettings.actuatorSlots != IdentitySlots) {
        QPointer<MotionSystemController> self(this);
        Q_EMIT statusLine(tr("! Actuator positions not confirmed by the controller — %1 may move "
                             "the wrong actuators. Flash the latest firmware.")
                              .arg(dofName(dof)));
        if (!self)
            return false;
    }
    return startStreamedDofTest(dof, travelPct, hzCenti, seconds);
}

// Starts a sine that onTestTick sends step by step. The checks are made here and not in
// checkBoardTestPreconditions so that an unknown state and "FAIL" get messages of their own. The
// frequency is bounded in hundredths and then divided: 250 becomes 2.5 Hz. The timer runs before
// testStarted goes out, so slots already find isTestRunning true.
bool MotionSystemController::startStreamedDofTest(Dof dof, int travelPct, int hzCenti, int seconds)
{
    if (!m_port->isOpen()) {
        Q_EMIT errorOccurred(tr("Not connected"));
        return false;
    }
    if (isTestRunning()) {
        Q_EMIT errorOccurred(tr("Test already running"));
        return false;
    }
    if (m_controllerState.isEmpty()) {
        Q_EMIT errorOccurred(
            tr("Waiting for controller status (heartbeat) — try again in a moment"));
        return false;
    }
    if (m_controllerState != QLatin1String("ready")) {
        const QString hint = m_controllerState == QLatin1String("FAIL")
            ? tr(" (use Auto Home after fixing the cause)")
            : QString();
        Q_EMIT errorOccurred(tr("Controller is in \"%1\" state — tests need \"ready\"%2")
                                 .arg(m_controllerState, hint));
        return false;
    }
    m_testDof = dof;
    m_testPct = qBound(1, travelPct, 100);
    m_testHz = qBound(10, hzCenti, 300) / 100.0;
    m_testDurationMs = qBound(1, seconds, 30) * 1000;
    m_testElapsedMs = 0;
    m_testTimer->start();
    QPointer<MotionSystemController> self(this);
    Q_EMIT testStarted(dof, m_testPct);
    if (self)
        Q_EMIT statusLine(tr("Testing %1 — travel %2%, %3 Hz, %4 s")
                              .arg(dofName(dof))
                              .arg(m_testPct)
                              .arg(m_testHz, 0, 'f', 2)
                              .arg(m_testDurationMs / 1000));
    return true;
}

// Time is counted in ticks, not read from a clock, so a late tick delays the wave instead of
// making it jump. The last step sends the centre before the timer stops, so the platform is not
// left at the last wave position.
void MotionSystemController::onTestTick()
{
    m_testElapsedMs += TestTickMs;
    if (m_testElapsedMs >= m_testDurationMs) {
        std::array<quint16, 6> centre;
        centre.fill(Centre);
        sendPositions(centre);
        m_testTimer->stop();
        // A step of the full test hands over to the step timer without a word, since the whole run
        // is not finished yet.
        if (m_streamedFullTestStep) {
            m_streamedFullTestStep = false;
            m_fullTestStepTimer->start();
            return;
        }
        QPointer<MotionSystemController> self(this);
        Q_EMIT statusLine(tr("Test finished — recentered to park"));
        if (self)
            Q_EMIT testFinished();
        return;
    }

    const double t = m_testElapsedMs / 1000.0;
    const double duration = m_testDurationMs / 1000.0;
    // The envelope fades the wave in and out to avoid a jerk at either end. An 8 second test ramps
    // for 0.6 s, a 1 second test for 0.25 s. With 8 seconds, 60 percent and 1 Hz, t = 0.3 gives an
    // envelope of 0.5, an amplitude of 9830.1 and a wave of 0.951, so weight 1 yields 42115 and
    // weight -1 yields 23418.
    const double ramp = qMin(duration / 4.0, 0.6);
    const double envelope = ramp <= 0.0 ? 1.0 : qBound(0.0, qMin(duration - t, t) / ramp, 1.0);
    const double wave = std::sin(2.0 * Pi * m_testHz * t);
    const double amplitude = m_testPct / 100.0 * envelope * 32767.0;
    const std::array<int, 6> weights = weightsFor(m_testDof, m_platform);
    std::array<quint16, 6> setPoints;
    for (size_t i = 0; i < 6; ++i) {
        const double value = std::trunc(weights[i] * amplitude * wave + 32767.0);
        setPoints[i] = quint16(qBound(0.0, value, 65535.0));
    }
    sendPositions(setPoints);
}

// The running flag is set before the first signal, so a slot cannot start a second test. The queue
// is emptied because an earlier run may have left steps in it. From then on runFullTestStep, the
// step timer and the end of each step keep the run going.
bool MotionSystemController::startFullSystemTest(int minutes)
{
    if (!checkBoardTestPreconditions())
        return false;
    const int clamped = qBound(1, minutes, 30);
    m_fullTestEndMs = clamped * 60000;
    m_fullTestStartMs = m_clock();
    m_fullTestQueue.clear();
    m_fullTestRunning = true;
    QPointer<MotionSystemController> self(this);
    Q_EMIT testStarted(Heave, 100);
    if (!self)
        return true;
    Q_EMIT statusLine(tr("Full system test started — %1 min").arg(clamped));
    if (!self)
        return true;
    runFullTestStep();
    return true;
}

// Queues one round: each actuator slow and wide, each one fast and short, all together, then the
// streamed DOFs. Six actuators give 16 steps and 107 seconds without the pauses. The parameters
// are used by runFullTestStep for streamed steps without clamping, so they have to stay within the
// limits of startStreamedDofTest.
void MotionSystemController::appendFullTestCycle()
{
    const int actuators = m_platform == 2 ? 2 : (m_platform == 3 ? 4 : 6);
    auto board = [this](int actuator, int travel, int hzCenti, int seconds) {
        m_fullTestQueue.append({false, Heave, actuator, travel, hzCenti, seconds});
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
    if (m_platform == 2) {
        streamed(Yaw, 60, 100, 8);
        streamed(Yaw, 30, 200, 5);
    } else {
        streamed(Pitch, 60, 100, 8);
        streamed(Roll, 60, 100, 8);
    }
}

void MotionSystemController::runFullTestStep()
{
    if (!m_fullTestRunning)
        return;
    QPointer<MotionSystemController> self(this);
    // The state is checked again before each step, because the board can fail or be released
    // during the previous one. All flags, the queue and the timers are cleared before the signals,
    // so slots see a test that has ended.
    if (m_controllerState != QLatin1String("ready")) {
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
    if (elapsed >= m_fullTestEndMs) {
        m_fullTestRunning = false;
        Q_EMIT statusLine(tr("Full system test complete"));
        if (self)
            Q_EMIT testFinished();
        return;
    }
    if (m_fullTestQueue.isEmpty())
        appendFullTestCycle();

    const FullTestStep step = m_fullTestQueue.takeFirst();
    // The last step is cut to the time left: with 3.4 seconds to go, an 8 second step runs for 3.
    // Below one second the result is still 1, so the run may pass its end by a moment.
    const int left = int((m_fullTestEndMs - elapsed) / 1000);
    const int seconds = qBound(1, qMin(step.seconds, left), 30);
    QString label;
    if (step.streamed)
        label = m_platform == 2 && step.dof == Yaw ? tr("traction loss (opposed)")
                                                    : dofName(step.dof);
    else
        label = step.actuator < 0 ? tr("all actuators") : tr("actuator %1").arg(step.actuator + 1);
    Q_EMIT statusLine(tr("Full test [%1:%2 left]: %3 — travel %4%, %5 Hz, %6 s")
                          .arg(left / 60)
                          .arg(left % 60, 2, 10, QLatin1Char('0'))
                          .arg(label)
                          .arg(step.travelPct)
                          .arg(step.hzCenti / 100.0, 0, 'f', 2)
                          .arg(seconds));
    // A slot of the status line may have deleted the controller or ended the test. Without the
    // second check a step would start although the run is over.
    if (!self || !m_fullTestRunning)
        return;

    if (step.streamed) {
        m_testDof = step.dof;
        m_testPct = step.travelPct;
        m_testHz = step.hzCenti / 100.0;
        m_testDurationMs = seconds * 1000;
        m_testElapsedMs = 0;
        m_streamedFullTestStep = true;
        m_testTimer->start();
    } else {
        sendBoardTest(step.actuator, step.travelPct, step.hzCenti, seconds);
    }
}

QString MotionSystemController::dofName(Dof dof)
{
    switch (dof) {
    case Surge:
        return tr("Surge");
    case Yaw:
        return tr("Yaw");
    case Pitch:
        return tr("Pitch");
    case Roll:
        return tr("Roll");
    case Heave:
        return tr("Heave");
    }
    // Reached for a number outside the enum, which a cast can produce.
    return QString();
}

// Takes a rig position counted from 0, in the order of the weight columns, not an actuator number.
// On 2DOF platforms position 0 reads "Sim channel 1".
QString MotionSystemController::actuatorName(int position, int platformDof)
{
    if (platformDof == 2)
        return tr("Sim channel %1").arg(position + 1);
    switch (position) {
    case 0:
        return tr("Front left");
    case 1:
        return tr("Front right");
    case 2:
        return tr("Rear left");
    case 3:
        return tr("Rear right");
    case 4:
        return tr("Yaw");
    case 5:
        return tr("Surge");
    default:
        return QString();
    }
}

} // namespace rigvane
