/*
 * Talks to a motion board over a serial port, with framed binary commands going out and text lines
 * coming in. onReadyRead cuts the input into lines and handleLine routes each by its marker; the
 * first heartbeat after a connect is what triggers sending the settings. Frames are built from
 * m_currentSettings, which a configuration echo from the board can also overwrite. Tests are left
 * to MotionTestRunner, which sends through the same sendFrame. Listeners may disconnect or even
 * delete the controller during a signal, so handlers hold a QPointer to themselves and check it
 * before going on.
 */
#include "motion/motionsystemcontroller.h"

#include "core/seriallinehangup.h"
#include "core/serialportlister.h"
#include "motion/motionframebytes.h"
#include "motion/motionsettingsstore.h"
#include "motion/motiontestrunner.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace rigvane {

namespace {

constexpr quint16 StmVendorId = 0x0483;

// Compiled once: every heartbeat runs them.
const QRegularExpression &positionItem()
{
    // Used with globalMatch: "ax0=12mm ax1=-3mm" gives the pairs 0, 12 and 1, -3.
    static const QRegularExpression re(QStringLiteral("ax(\\d+)=(-?\\d+)mm"));
    return re;
}

const QRegularExpression &sleepItem()
{
    // The hyphen stands first in the brackets, so it is a literal character and not a range. Any
    // other letter gives no match, which handleHeartbeat treats like a missing flag.
    static const QRegularExpression re(QStringLiteral("\\bslp=([-adz])"));
    return re;
}

const QRegularExpression &mapEchoPattern()
{
    // Each entry is a single character after blanks, so "#MAP 2 0 1 3 4 5#" captures " 2 0 1 3 4
    // 5", while a two-digit entry makes the whole pattern fail.
    static const QRegularExpression re(QStringLiteral("#MAP((?:\\s+[0-9-])+)#"));
    return re;
}

const QRegularExpression &configEchoPattern()
{
    // The last group is optional: a line that ends after p= still matches, and handleConfigEcho
    // asks hasCaptured(6) before it touches the stroke.
    static const QRegularExpression re(QStringLiteral(
        "i=(\\d+)\\s+t=(\\d+)\\s+s=(\\d+)\\s+a=(\\d+)\\s+p=(\\d+)(?:\\s+st=(\\d+))?"));
    return re;
}

const QRegularExpression &blanks()
{
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

MotionSystemController::Clock steadyClock()
{
    // The static timer belongs to the lambda's body, so all clocks made here share one time base
    // in milliseconds. It starts at the first call, and QElapsedTimer does not jump when the
    // system time is changed.
    return [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
}

} // namespace

MotionSystemController::MotionSystemController(QObject *parent)
    : MotionSystemController(steadyClock(), parent)
{
}

MotionSystemController::MotionSystemController(Clock clock, QObject *parent)
    : QObject(parent)
{
    // Registered by type so that queued connections can carry these values in signals.
    qRegisterMetaType<MotionSystemSettings>();
    qRegisterMetaType<Dof>();

    m_port = new QSerialPort(this);
    connect(m_port, &QSerialPort::readyRead, this, &MotionSystemController::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &MotionSystemController::onSerialError);

    m_firstHeartbeatTimer = makeTimer("firstHeartbeatTimer", FirstHeartbeatMs, true);
    m_heartbeatWatchdog = makeTimer("heartbeatWatchdog", HeartbeatTimeoutMs, true);
    m_mapResendTimer = makeTimer("mapResendTimer", MapResendMs, true);
    connect(m_firstHeartbeatTimer, &QTimer::timeout, this,
            &MotionSystemController::onFirstHeartbeatTimeout);
    connect(m_heartbeatWatchdog, &QTimer::timeout, this, &MotionSystemController::onHeartbeatTimeout);
    connect(m_mapResendTimer, &QTimer::timeout, this,
            &MotionSystemController::resendMapIfUnconfirmed);

    // The runner gets a callback instead of the port, so its payloads receive the same framing and
    // the same open-port check as the controller's own. An empty clock is replaced by the steady
    // one, since calling an empty function would throw.
    m_tests = new MotionTestRunner(
        this, [this](const QByteArray &payload) { sendFrame(payload); },
        clock ? std::move(clock) : steadyClock(), this);
    m_tests->setObjectName(QStringLiteral("motionTests"));
    connect(m_tests, &MotionTestRunner::statusLine, this, &MotionSystemController::statusLine);
    connect(m_tests, &MotionTestRunner::errorOccurred, this, &MotionSystemController::errorOccurred);
    connect(m_tests, &MotionTestRunner::testStarted, this, &MotionSystemController::testStarted);
    connect(m_tests, &MotionTestRunner::testFinished, this, &MotionSystemController::testFinished);

    loadSettings();
}

MotionSystemController::~MotionSystemController()
{
    // Quietly: whoever listens (the main window) may be half destroyed by now.
    for (QTimer *timer : findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        timer->stop();
    // Closed directly and not through disconnectPort, which would emit connectedChanged and a
    // status line.
    if (m_port->isOpen())
        m_port->close();
}

QTimer *MotionSystemController::makeTimer(const char *name, int intervalMs, bool singleShot)
{
    // The controller must be the direct parent: the destructor finds the timers to stop among its
    // direct children.
    auto *timer = new QTimer(this);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    timer->setSingleShot(singleShot);
    return timer;
}

QStringList MotionSystemController::availablePorts()
{
    QStringList labels;
    for (const SerialPortInfo &info : SerialPortLister::current().availablePorts()) {
        // Either sign is enough: the vendor id, or one of the two words in the description
        // whatever their case. In all three label forms the port name comes first.
        const bool candidate = info.vendorId == StmVendorId
            || info.description.contains(QLatin1String("STLink"), Qt::CaseInsensitive)
            || info.description.contains(QLatin1String("STM32"), Qt::CaseInsensitive);
        if (candidate)
            labels.append(tr("%1 — VEQ Motion Controller").arg(info.portName));
        else if (info.description.isEmpty())
            labels.append(info.portName);
        else
            labels.append(QStringLiteral("%1 — %2").arg(info.portName, info.description));
    }
    return labels;
}

bool MotionSystemController::connectPort(const QString &portName)
{
    // Ends tests and stops timers left from an earlier connection before the port object is set up
    // again.
    disconnectPort();

    m_port->setPortName(portName);
    m_port->setBaudRate(BaudRate, QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        if (m_port->error() == QSerialPort::PermissionError)
            Q_EMIT errorOccurred(tr("%1 is in use by another program (PuTTY? a test script?). "
                                    "Close it and connect again.")
                                     .arg(portName));
        else
            Q_EMIT errorOccurred(tr("Failed to open %1: %2").arg(portName, m_port->errorString()));
        // The error text has been read by now. onSerialError ignores errors while the port is
        // closed, so a failed open is reported only here.
        m_port->clearError();
        return false;
    }

    // The board resets on DTR; a pseudo-terminal refuses both lines, which changes nothing.
    m_port->setDataTerminalReady(false);
    m_port->setRequestToSend(false);
    // Drops any error left by a refused control line. The resets that follow keep half a line, the
    // state word or a map confirmation of the previous connection from being taken for this one's.
    m_port->clearError();
    m_rxBuffer.clear();
    m_controllerState.clear();
    m_mapConfirmed = false;
    // The same value handleHeartbeat uses for a line without a flag, so the first real flag counts
    // as a change and is announced.
    m_lastSleepFlag = QLatin1Char('?');
    m_livePositions = false;
    Q_EMIT connectedChanged(true);
    Q_EMIT statusLine(tr("Connected to %1 — waiting for heartbeat…").arg(portName));
    m_awaitingFirstHeartbeat = true;
    // The watchdog is not started here but by the first heartbeat, so until then this timer alone
    // covers a silent line.
    m_firstHeartbeatTimer->start();
    return true;
}

void MotionSystemController::disconnectPort()
{
    // Every kind of test ends here, and whoever shows one running hears that it did.
    m_tests->endForDisconnect();
    m_awaitingFirstHeartbeat = false;
    m_firstHeartbeatTimer->stop();
    m_heartbeatWatchdog->stop();
    m_mapResendTimer->stop();
    // A port that was already closed announces no disconnect, which matters because connectPort
    // comes through here each time.
    if (m_port->isOpen()) {
        m_port->close();
        m_port->clearError();
        Q_EMIT connectedChanged(false);
        Q_EMIT statusLine(tr("Disconnected"));
    }
    m_controllerState.clear();
}

bool MotionSystemController::isConnected() const
{
    return m_port->isOpen();
}

void MotionSystemController::setPlatformDof(int dof)
{
    // Any other number is ignored and the previous platform stays.
    if (dof == 2 || dof == 3 || dof == 5)
        m_platform = dof;
}

void MotionSystemController::onReadyRead()
{
    if (!m_port->isOpen())
        return;
    // Input arrives in arbitrary pieces: "[rea" stays in the buffer until a later read brings
    // "dy]" and the newline.
    m_rxBuffer += m_port->readAll();
    QPointer<MotionSystemController> self(this);
    qsizetype end;
    // A listener may disconnect (and so empty the buffer) while a line is handled.
    while (self && (end = m_rxBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromLatin1(m_rxBuffer.left(end)).trimmed();
        // Taken out before the line is handled, so a listener that changes the buffer meanwhile
        // can't make this line come round again.
        m_rxBuffer.remove(0, end + 1);
        if (!line.isEmpty())
            handleLine(line);
    }
    // Bounds what is kept when no newline comes, as with noise from a wrong port. The rest of a
    // line dropped this way is later handled as a line of its own.
    if (self && m_rxBuffer.size() > MaxPartialLine)
        m_rxBuffer.clear();
}

void MotionSystemController::onSerialError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || !m_port->isOpen())
        return;
    // A vanished pseudo-terminal (and some vanished USB adapters) keep reporting read errors
    // rather than a resource error; a hung-up line is a lost device either way.
    const bool lost = error == QSerialPort::ResourceError
        || ((error == QSerialPort::ReadError || error == QSerialPort::WriteError)
            && serialLineHungUp(m_port->handle()));
    if (lost) {
        QPointer<MotionSystemController> self(this);
        disconnectPort();
        if (self)
            Q_EMIT errorOccurred(tr("Motion controller disconnected (port lost)"));
        return;
    }
    // The port stays open here, and the other errors that don't count as a loss are passed over
    // without a message.
    if (error == QSerialPort::WriteError || error == QSerialPort::TimeoutError) {
        m_port->clearError();
        Q_EMIT errorOccurred(tr("Serial writes failing — this is the known ST-LINK USB wedge. "
                                "Unplug and replug the controller USB."));
    }
}

void MotionSystemController::onFirstHeartbeatTimeout()
{
    // The flag stays set after the message, so a late first heartbeat still gets the settings
    // sent.
    if (m_awaitingFirstHeartbeat)
        Q_EMIT errorOccurred(tr("No heartbeat from the controller within 3.5 s — wrong port, or "
                                "the ST-LINK is wedged (unplug and replug the USB)."));
}

void MotionSystemController::onHeartbeatTimeout()
{
    if (!m_port->isOpen())
        return;
    // Without a state word moveActuator refuses to move, and the next heartbeat counts as a change
    // even if its word is the old one. The port stays open, and as the watchdog fires once, the
    // message is not repeated until heartbeats return and stop again.
    m_controllerState.clear();
    Q_EMIT controllerStateChanged(QString());
    Q_EMIT errorOccurred(tr("Heartbeats stopped — link may be wedged (unplug and replug the USB "
                            "if it persists)."));
}

void MotionSystemController::resendMapIfUnconfirmed()
{
    // The timer is single-shot and sending the map does not restart it, so an unconfirmed map gets
    // one retry and not an endless series.
    if (m_port->isOpen() && !m_mapConfirmed)
        sendActuatorMap();
}

void MotionSystemController::home()
{
    if (m_tests->isStreaming()) {
        Q_EMIT errorOccurred(tr("Test running — wait for it to finish"));
        return;
    }
    sendFrame(QByteArrayLiteral("H"));
    Q_EMIT statusLine(tr("Homing requested"));
}

void MotionSystemController::calibrate()
{
    if (m_tests->isStreaming()) {
        Q_EMIT errorOccurred(tr("Test running — wait for it to finish"));
        return;
    }
    sendFrame(QByteArrayLiteral("Z"));
}

void MotionSystemController::release()
{
    // The servos go slack only after nothing is left to move them again.
    m_tests->stopAll();
    // Emitted whether or not a test was running, so a listener must accept a finish without a
    // start.
    Q_EMIT testFinished();
    sendFrame(QByteArrayLiteral("R"));
    Q_EMIT statusLine(tr("Release requested — motion disabled, Home to resume"));
}

bool MotionSystemController::moveActuator(int actuator, int mm)
{
    // The state word must be exactly "ready": an empty one, as after a connect or a lost
    // heartbeat, also refuses the move. The actuator check keeps the number within the six the map
    // knows.
    if (!m_port->isOpen() || m_tests->isStreaming()
        || m_controllerState != QLatin1String("ready") || actuator < 0 || actuator > 5)
        return false;
    // The inner qMax keeps the bounds in order should the stroke ever be negative, because qBound
    // needs a minimum no greater than its maximum.
    const int position = qBound(0, mm, qMax(0, m_currentSettings.strokeMm));
    QByteArray payload("M");
    payload.append(char(actuator));
    // High byte first: 300 mm goes out as 0x01 0x2C. The actuator before it is a raw byte, not a
    // digit.
    payload.append(char(position >> 8));
    payload.append(char(position & 0xFF));
    sendFrame(payload);
    return true;
}

void MotionSystemController::sendFrame(const QByteArray &payload)
{
    // With the port closed the frame is dropped without a word, which lets applySettings run
    // offline.
    if (!m_port->isOpen())
        return;
    QByteArray frame;
    frame.reserve(payload.size() + 3);
    // One leading byte and two trailing ones make up the 3 reserved above: the payload "H" goes
    // out as "PH!!". Payload bytes are not escaped.
    frame.append('P');
    frame.append(payload);
    frame.append("!!", 2);
    m_port->write(frame);
}

// Inverts the stored map, which gives a position for each actuator, into an actuator for each
// position. Slots {1, 2, 0, 3, 4, 5} become {2, 0, 1, 3, 4, 5}, as actuator 2 sits at position 0.
// 0xFF marks a position without an actuator, and if two actuators claim one position the lower
// number keeps it.
std::array<quint8, 6> MotionSystemController::actuatorMapBytes() const
{
    std::array<quint8, 6> bytes;
    bytes.fill(0xFF);
    for (int k = 0; k < 6; ++k) {
        const int position = m_currentSettings.actuatorSlots[size_t(k)];
        if (position >= 0 && position < 6 && bytes[size_t(position)] == 0xFF)
            bytes[size_t(position)] = quint8(k);
    }
    return bytes;
}

void MotionSystemController::sendActuatorMap()
{
    QByteArray payload("A");
    for (const quint8 actuator : actuatorMapBytes())
        payload.append(char(actuator));
    // An earlier confirmation says nothing about the map now going out, so it is withdrawn until a
    // new echo matches.
    if (m_mapConfirmed) {
        m_mapConfirmed = false;
        Q_EMIT mapConfirmedChanged(false);
    }
    sendFrame(payload);
}

// The first matching marker wins. The bracket and "@P" must open the line, while the # markers may
// follow other text; a line with no marker is shown as status.
void MotionSystemController::handleLine(const QString &line)
{
    if (line.startsWith(QLatin1Char('[')))
        handleHeartbeat(line);
    else if (line.startsWith(QLatin1String("@P")))
        handlePositionReport(line);
    else if (line.contains(QLatin1String("#TST")))
        m_tests->handleTestReport(line);
    else if (line.contains(QLatin1String("#CFG")))
        handleConfigEcho(line);
    else if (line.contains(QLatin1String("#MAP")))
        handleMapEcho(line);
    else
        Q_EMIT statusLine(line);
}

void MotionSystemController::handleHeartbeat(const QString &line)
{
    QPointer<MotionSystemController> self(this);
    // Restarted before anything is parsed, so any line that opens with a bracket counts as a sign
    // of life, even one with nothing readable in it.
    m_heartbeatWatchdog->start();

    const qsizetype close = line.indexOf(QLatin1Char(']'));
    // At least one character must stand between the brackets: "[ready]" closes at index 6 and
    // yields 5 characters, while "[]" closes at 1 and leaves the state alone.
    if (close >= 2) {
        const QString word = line.mid(1, close - 1);
        if (word != m_controllerState) {
            m_controllerState = word;
            Q_EMIT controllerStateChanged(word);
            if (!self)
                return;
        }
    }

    if (m_awaitingFirstHeartbeat) {
        // Cleared before the signals below, so a heartbeat handled meanwhile can't send the
        // settings a second time.
        m_awaitingFirstHeartbeat = false;
        m_firstHeartbeatTimer->stop();
        Q_EMIT statusLine(tr("Controller alive — state [%1]").arg(m_controllerState));
        if (!self)
            return;
        applySettings(m_currentSettings);
        if (!self)
            return;
        sendFrame(QByteArrayLiteral("Q"));
        // A listener may have closed the port during applySettings, and the resend timer must not
        // run on without it.
        if (m_port->isOpen())
            m_mapResendTimer->start();
    }

    QMap<int, int> positions;
    auto items = positionItem().globalMatch(line);
    while (items.hasNext()) {
        const QRegularExpressionMatch m = items.next();
        bool okAxis = false;
        bool okMm = false;
        const int axis = m.captured(1).toInt(&okAxis);
        const int mm = m.captured(2).toInt(&okMm);
        if (okAxis && okMm)
            positions.insert(axis, mm);
    }
    // A heartbeat without positions keeps the last ones instead of clearing them. If an axis
    // appears twice in a line, the later value has replaced the earlier.
    if (!positions.isEmpty()) {
        m_lastPositions = positions;
        Q_EMIT axisPositionsUpdated(positions);
        if (!self)
            return;
    }

    const QRegularExpressionMatch sleep = sleepItem().match(line);
    const QChar flag = sleep.hasMatch() ? sleep.captured(1).at(0) : QLatin1Char('?');
    if (flag != m_lastSleepFlag) {
        m_lastSleepFlag = flag;
        Q_EMIT sleepFlagChanged(flag);
        if (!self)
            return;
    }

    // Comes last, so listeners find the state, positions and sleep flag already brought up to date
    // from this line.
    Q_EMIT heartbeat(line);
}

void MotionSystemController::handlePositionReport(const QString &line)
{
    const QStringList parts = line.mid(2).split(blanks(), Qt::SkipEmptyParts);
    QMap<int, int> positions;
    // The place in the line is the axis number, and an unreadable part still uses up its place:
    // "@P 10 x 30" gives axis 0 at 10 and axis 2 at 30. Parts after the sixth are ignored.
    for (int j = 0; j < qMin<qsizetype>(6, parts.size()); ++j) {
        bool ok = false;
        const int mm = parts.at(j).toInt(&ok, 10);
        if (ok)
            positions.insert(j, mm);
    }
    if (positions.isEmpty())
        return;
    // Stays set until the next connect, even if these reports stop.
    m_livePositions = true;
    m_lastPositions = positions;
    Q_EMIT axisPositionsUpdated(positions);
}

void MotionSystemController::handleMapEcho(const QString &line)
{
    bool confirmed = false;
    const QRegularExpressionMatch m = mapEchoPattern().match(line);
    if (m.hasMatch()) {
        const QStringList parts = m.captured(1).split(blanks(), Qt::SkipEmptyParts);
        if (parts.size() == 6) {
            // Worked out again from the current settings and not remembered from the send, so an
            // echo of a map that has since been changed does not confirm. A line without the
            // pattern or without six entries also leaves confirmed false.
            const std::array<quint8, 6> sent = actuatorMapBytes();
            confirmed = true;
            for (int position = 0; position < 6; ++position) {
                // '-' reads as 0, like any part that is not a number.
                if (parts.at(position).toInt() != int(sent[size_t(position)]))
                    confirmed = false;
            }
        }
    }
    QPointer<MotionSystemController> self(this);
    if (confirmed != m_mapConfirmed) {
        m_mapConfirmed = confirmed;
        Q_EMIT mapConfirmedChanged(confirmed);
        if (!self)
            return;
    }
    if (!confirmed) {
        Q_EMIT errorOccurred(tr("Controller did not take the actuator map (%1)").arg(line));
        if (!self)
            return;
    }
    Q_EMIT statusLine(line);
}

MotionSystemSettings MotionSystemController::clampSettings(const MotionSystemSettings &settings)
{
    return MotionSettingsStore::clamp(settings);
}

void MotionSystemController::loadSettings()
{
    m_currentSettings = MotionSettingsStore::load(m_currentSettings);
}

void MotionSystemController::saveSettings()
{
    MotionSettingsStore::save(m_currentSettings);
}

void MotionSystemController::applySettings(const MotionSystemSettings &settings)
{
    // Clamped and saved before anything is sent, so the settings last even with no board
    // connected; settingsApplied therefore doesn't mean that the board took them.
    m_currentSettings = clampSettings(settings);
    saveSettings();
    const MotionSystemSettings &s = m_currentSettings;
    sendFrame(QByteArrayLiteral("S") + motionU16(s.strokeMm));
    // The five values go in the order in which the configuration echo lists them: intensity,
    // travel, speed, acceleration, park.
    sendFrame(QByteArrayLiteral("C") + motionU16(s.intensity) + motionU16(s.travelMm) + motionU16(s.speedPct)
              + motionU16(s.accelPct) + motionU16(s.parkMm));
    // sendActuatorMap may emit mapConfirmedChanged, and a listener could delete the controller
    // there.
    QPointer<MotionSystemController> self(this);
    sendActuatorMap();
    if (!self)
        return;
    QByteArray idle("I");
    // A raw byte of 1 or 0, not a digit, followed by the seconds.
    idle.append(char(s.sleepEnabled ? 1 : 0));
    idle.append(motionU16(qBound(1, s.sleepSeconds, 3600)));
    sendFrame(idle);
    Q_EMIT settingsApplied(m_currentSettings);
}

void MotionSystemController::handleConfigEcho(const QString &line)
{
    QPointer<MotionSystemController> self(this);
    const QRegularExpressionMatch m = configEchoPattern().match(line);
    if (m.hasMatch()) {
        // Taken as the board reports it: the board is what moves. The next apply clamps again.
        MotionSystemSettings s = m_currentSettings;
        // Only the echoed values are replaced; the actuator map and the sleep option are not in
        // the echo and keep their current values.
        s.intensity = m.captured(1).toInt();
        s.travelMm = m.captured(2).toInt();
        s.speedPct = m.captured(3).toInt();
        s.accelPct = m.captured(4).toInt();
        s.parkMm = m.captured(5).toInt();
        if (m.hasCaptured(6))
            s.strokeMm = m.captured(6).toInt();
        m_currentSettings = s;
        // Saved as reported, without clamp; the ranges are applied when the store is next loaded.
        // No frame is sent in answer to the echo.
        saveSettings();
        Q_EMIT settingsEchoed(s);
        if (!self)
            return;
    }
    Q_EMIT statusLine(line);
}

// This and the test methods below keep no state here: the runner holds the tests, and its signals
// are relayed by the connections made in the constructor.
bool MotionSystemController::isTestRunning() const
{
    return m_tests->isTestRunning();
}

bool MotionSystemController::startActuatorTest(int actuator, int travelPct, int hzCenti,
                                               int seconds)
{
    return m_tests->startActuatorTest(actuator, travelPct, hzCenti, seconds);
}

bool MotionSystemController::startDofTest(Dof dof, int travelPct, int hzCenti, int seconds)
{
    return m_tests->startDofTest(dof, travelPct, hzCenti, seconds);
}

bool MotionSystemController::startStreamedDofTest(Dof dof, int travelPct, int hzCenti, int seconds)
{
    return m_tests->startStreamedDofTest(dof, travelPct, hzCenti, seconds);
}

bool MotionSystemController::startHapticTest(int actuator, int amplitudeTenthMm, int hz,
                                             int seconds)
{
    return m_tests->startHapticTest(actuator, amplitudeTenthMm, hz, seconds);
}

bool MotionSystemController::startFullSystemTest(int minutes)
{
    return m_tests->startFullSystemTest(minutes);
}

// The constructor connects no timer to this or the next two methods; a call goes straight to the
// runner.
void MotionSystemController::onTestTick()
{
    m_tests->onTestTick();
}

void MotionSystemController::onBoardTestTimeout()
{
    m_tests->onBoardTestTimeout();
}

void MotionSystemController::runFullTestStep()
{
    m_tests->runFullTestStep();
}

QString MotionSystemController::dofName(Dof dof)
{
    // Without a default label, compilers can warn when a new Dof value is not handled. A number
    // outside the enum falls through to the empty string.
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
    return QString();
}

QString MotionSystemController::actuatorName(int position, int platformDof)
{
    // Here position 0 becomes "Sim channel 1", and the number is not checked against a range.
    // Other platforms share the names below, where a position outside 0..5 gives an empty string.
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
