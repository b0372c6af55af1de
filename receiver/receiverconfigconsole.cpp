// The receiver's USB console: the send queue and its pump, the probe, the cleaning and parsing
// of reply lines, the apply pass and the adoption of the receiver's values.
#include "receiver/receiverconfigconsole.h"

#include "receiver/receiverconfigmanager.h"
#include "receiver/receiverconfigoperations.h"
#include "receiver/receiverconfigstate.h"

#include <QRegularExpression>
#include <QTimer>

namespace rigvane {

namespace {

// These two names are feature keys: their presence in featureKeys means the receiver has reported
// that setting during this connection, and settings without a key are neither sent nor adopted.
const QString kHudSpeed = QStringLiteral("HUD_SPEED");
const QString kOsd = QStringLiteral("OSD");

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The manager owns this object as its QObject parent, while the state is held by reference and
// must outlive it. Timeouts go to the manager's slots rather than straight to the methods of the
// same names here.
ReceiverConfigConsole::ReceiverConfigConsole(ReceiverConfigManager *manager, ReceiverConfigState &state)
    : QObject(manager)
    , m_manager(manager)
    , m_state(state)
{
    m_pumpTimer = makeReceiverTimer(this, "receiverPumpTimer", false, ReceiverConfigManager::PumpIntervalMs);
    m_probeTimer = makeReceiverTimer(this, "receiverProbeTimer", true, ReceiverConfigManager::ProbeTimeoutMs);
    m_probeDelayTimer =
        makeReceiverTimer(this, "receiverProbeDelayTimer", true, ReceiverConfigManager::ProbeDelayMs);
    connect(m_pumpTimer, &QTimer::timeout, m_manager, &ReceiverConfigManager::pumpLine);
    connect(m_probeTimer, &QTimer::timeout, m_manager, &ReceiverConfigManager::onProbeTimer);
    connect(m_probeDelayTimer, &QTimer::timeout, m_manager, &ReceiverConfigManager::probe);
}

// Forgets what the last session learned and schedules a new probe. The old answer timer is stopped
// so that it can't end the new probe early, and unsent lines are dropped. The reported values
// themselves stay, but count for nothing until their feature keys come in again.
void ReceiverConfigConsole::restartProbe()
{
    m_state.probing = true;
    m_applySent = false;
    m_state.synced = false;
    m_telemSeen = false;
    m_osdSeen = false;
    m_state.noReply = false;
    m_state.featureKeys.clear();
    m_sendQueue.clear();
    m_applyPasses = 0;
    m_probeTimer->stop();
    // One pending probe at a time, however often this is asked for.
    m_probeDelayTimer->start();
}

// Ends the session without emitting stateChanged. The mounting text is cleared here, though
// restartProbe() keeps it.
void ReceiverConfigConsole::disconnected()
{
    m_sendQueue.clear();
    m_pumpTimer->stop();
    m_probeTimer->stop();
    m_probeDelayTimer->stop();
    m_state.synced = false;
    m_applySent = false;
    m_state.probing = false;
    m_state.noReply = false;
    m_state.featureKeys.clear();
    m_state.imuAxes.clear();
}

// ---- Sending --------------------------------------------------------------------------------

bool ReceiverConfigConsole::sendCommand(const QString &line)
{
    // Trimming comes first, so " dfu " is caught by the comparison below and a newline at the end
    // isn't mistaken for an inner one.
    const QString command = line.trimmed();
    if (command.isEmpty() || !m_manager->isUsbConnected()
        || command.compare(QLatin1String("DFU"), Qt::CaseInsensitive) == 0)
        return false;
    // A line break or other control character would reach the receiver as several commands
    // (and could slip a refused one past the check above).
    for (const QChar c : command) {
        // "VER\nDFU" is refused here, because its line feed is 0x0A.
        if (c.unicode() < 0x20)
            return false;
    }
    // The return value true means queued, not sent or answered.
    m_sendQueue.append(command);
    pump();
    return true;
}

// Queues a line as it is, without the checks of sendCommand(), so the caller must pass one
// complete command with no line break.
void ReceiverConfigConsole::enqueueLine(const QString &line)
{
    m_sendQueue.append(line);
    pump();
}

void ReceiverConfigConsole::pump()
{
    // While the timer runs, the line waits its turn. Of six lines queued together, the first
    // leaves at once and the last 600 ms later.
    if (m_pumpTimer->isActive())
        return;
    pumpLine();
    // Running on after the line that left at once keeps every next line, of this burst or
    // the next, 120 ms behind it; the timer stops itself once it finds nothing to send.
    m_pumpTimer->start();
}

void ReceiverConfigConsole::pumpLine()
{
    // Lines still queued when the cable is gone are not sent, and stay in the queue until
    // restartProbe() or disconnected() clears it.
    if (m_sendQueue.isEmpty() || !m_manager->isUsbConnected()) {
        m_pumpTimer->stop();
        return;
    }
    const QString line = m_sendQueue.takeFirst();
    // The line feed ends the command for the receiver. Characters outside Latin-1 can't be carried
    // over by this conversion.
    m_state.host->receiverConsoleLink()->write(line.toLatin1() + '\n');
}

// ---- Probe ----------------------------------------------------------------------------------

void ReceiverConfigConsole::probe()
{
    // The delay may run out after the probe was called off or the cable pulled, so both are
    // checked again.
    if (!m_state.probing || !m_manager->isUsbConnected())
        return;
    // The probe waits for the TELEM and OSD answers alone. HUD_SPEED is asked for before OSD, so a
    // receiver answering in order has given its speeds by the time the probe completes. The axes
    // and the type are taken whenever they arrive.
    for (const char *command : {"VER", "GET_TELEM", "GET_HUD_SPEED", "GET_OSD", "GET_IMU_AXES", "GET_TYPE"})
        enqueueLine(QLatin1String(command));
    // Counted from queueing, not from the last line leaving, so the timeout has to cover the
    // pacing of the six lines too.
    m_probeTimer->start();
}

// Ends a probe or a check whose answers did not all come.
void ReceiverConfigConsole::onProbeTimer()
{
    if (!m_state.probing)
        return;
    if (m_telemSeen && !m_applySent) {
        // TELEM answered but OSD never did: configure what is known.
        onProbeFinished();
        emit m_manager->stateChanged();
        return;
    }
    // Either nothing usable came, or an apply pass was not fully confirmed. A TELEM answer is
    // enough to count as synced; without one the receiver is marked as not replying.
    m_state.probing = false;
    m_applySent = false;
    m_state.noReply = !m_telemSeen;
    m_state.synced = m_telemSeen;
    emit m_manager->stateChanged();
}

// Decides which side wins: a profile already initialized is written to the receiver, while a new
// one first takes over the receiver's values.
void ReceiverConfigConsole::onProbeFinished()
{
    m_probeTimer->stop();
    if (m_manager->settings().initialized) {
        applySettings();
        return;
    }
    // First contact: the profile takes the receiver's values, with the car's motion
    // telemetry switched on (force feedback and the motion rig live on it).
    adoptReceiverValues();
    // Read again after the adoption, which has just stored new settings; an older copy would
    // overwrite them.
    ReceiverSettings s = m_manager->settings();
    s.motionTelem = true;
    m_manager->storeSettings(s);
    applySettings();
}

// ---- Replies --------------------------------------------------------------------------------

QString ReceiverConfigConsole::cleanConsoleLine(const QString &line)
{
    // Strips a raw line down to printable ASCII and cuts off leftovers of binary data. An empty
    // result means there is nothing to read in it.
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            out.append(c);
    }
    out = out.trimmed();
    // Text up to the first known word after the last "$M" is dropped, so "$M>xyzTELEM:GPS:1"
    // becomes "TELEM:GPS:1". With no known word the line is discarded. A new kind of reply needs
    // its first word in this list, or it is lost whenever it follows such a mark.
    const int frame = int(out.lastIndexOf(QLatin1String("$M")));
    if (frame >= 0) {
        static const QRegularExpression token(QStringLiteral(
            "(VEQ:|HW:|TYPE:|TELEM:|OSD|GPS|IMU|MOTION|CH12|CALIB|FAILSAFE|LED_|HUD_SPEED|Commands)"));
        const QRegularExpressionMatch m = token.match(out, frame);
        out = m.hasMatch() ? out.mid(m.capturedStart()) : QString();
    }
    return out;
}

// Tests a cleaned line against each pattern in turn, not stopping at the first match. Settings go
// into m_state.reported together with their feature key, and the next move is decided once, at the
// end.
void ReceiverConfigConsole::onReceiverLine(const QString &rawLine)
{
    const QString line = cleanConsoleLine(rawLine);
    if (line.isEmpty())
        return;
    emit m_manager->consoleLine(line);

    static const QRegularExpression version(QStringLiteral("VEQ:(\\d+(?:\\.\\d+)*)"));
    // The leading group demands the start of the line or a character other than a capital or an
    // underscore, so "IMU_TYPE:1" isn't read as "TYPE:1".
    static const QRegularExpression telem(QStringLiteral("(?:^|[^_A-Z])TELEM:(.*)$"));
    static const QRegularExpression osd(QStringLiteral("(?:^|[^_A-Z])OSD(?::|_OK )([01])"));
    static const QRegularExpression hud(QStringLiteral("HUD_SPEED:(\\d+) (\\d+) (\\d+)"));
    static const QRegularExpression gps(QStringLiteral("(?:^|[^_A-Z])GPS_OK ([01])"));
    static const QRegularExpression gpsRate(QStringLiteral("GPS_RATE_OK (\\d+)"));
    static const QRegularExpression imuAxes(QStringLiteral("IMU_AXES:(.*)$"));
    static const QRegularExpression type(QStringLiteral("(?:^|[^_A-Z])TYPE:([12])"));

    bool settingsReply = false;
    // For an older receiver the OSD and speed values are also kept in the stored capabilities.
    const bool older = m_manager->usesOlderReceiver();

    QRegularExpressionMatch m = version.match(line);
    if (m.hasMatch()) {
        m_state.firmwareVersion = m.captured(1);
        ReceiverCaps caps = m_manager->receiverCaps();
        // Stored only when there is a profile and the version differs, so repeated answers cause
        // no writes.
        if (m_state.profile() && caps.firmware != m_state.firmwareVersion) {
            caps.firmware = m_state.firmwareVersion;
            m_manager->storeReceiverCaps(caps);
        }
        emit m_manager->stateChanged();
    }
    m = telem.match(line);
    if (m.hasMatch()) {
        parseTelem(m.captured(1));
        m_telemSeen = true;
        settingsReply = true;
    }
    // Both "OSD:1" and "OSD_OK 1" match, so a confirmation counts as the OSD answer as well.
    m = osd.match(line);
    if (m.hasMatch()) {
        const bool on = m.captured(1) == QLatin1String("1");
        m_state.reported.osdEnabled = on;
        ReceiverCaps caps = m_manager->receiverCaps();
        if (older && caps.osdOnBoard != int(on)) {
            caps.osdOnBoard = int(on);
            m_manager->storeReceiverCaps(caps);
        }
        m_state.featureKeys.insert(kOsd);
        m_osdSeen = true;
        settingsReply = true;
    }
    // "HUD_SPEED:120 40 60" gives a top speed of 120, an acceleration of 40 and a braking value of
    // 60. This answer alone doesn't complete a probe.
    m = hud.match(line);
    if (m.hasMatch()) {
        m_state.reported.hudTopKmh = m.captured(1).toInt();
        m_state.reported.hudAccelKmhS = m.captured(2).toInt();
        m_state.reported.hudBrakeKmhS = m.captured(3).toInt();
        m_state.featureKeys.insert(kHudSpeed);
        ReceiverCaps caps = m_manager->receiverCaps();
        if (older
            && (caps.hudTopOnBoard != m_state.reported.hudTopKmh
                || caps.hudAccelOnBoard != m_state.reported.hudAccelKmhS
                || caps.hudBrakeOnBoard != m_state.reported.hudBrakeKmhS)) {
            caps.hudTopOnBoard = m_state.reported.hudTopKmh;
            caps.hudAccelOnBoard = m_state.reported.hudAccelKmhS;
            caps.hudBrakeOnBoard = m_state.reported.hudBrakeKmhS;
            m_manager->storeReceiverCaps(caps);
        }
        settingsReply = true;
    }
    // The two GPS confirmations fill the same fields and keys as GPS_ON and GPS_RATE in the TELEM
    // line, so either source keeps them current.
    m = gps.match(line);
    if (m.hasMatch()) {
        m_state.reported.gpsEnabled = m.captured(1) == QLatin1String("1");
        m_state.featureKeys.insert(QStringLiteral("GPS_ON"));
        settingsReply = true;
    }
    m = gpsRate.match(line);
    if (m.hasMatch()) {
        m_state.reported.gpsRateHz = m.captured(1).toInt();
        m_state.featureKeys.insert(QStringLiteral("GPS_RATE"));
        settingsReply = true;
    }
    // The axes are text for display and no setting, so this match leads to no comparison or
    // adoption.
    m = imuAxes.match(line);
    if (m.hasMatch()) {
        m_state.imuAxes = m.captured(1).trimmed();
        emit m_manager->stateChanged();
    }
    m = type.match(line);
    if (m.hasMatch()) {
        m_state.reportedType = m.captured(1).toInt();
        m_state.featureKeys.insert(QStringLiteral("TYPE"));
        // The operations hear of the type before listeners of stateChanged do.
        m_manager->operations()->onTypeReply();
        emit m_manager->stateChanged();
    }
    // The mounting steps' answers count only while a step runs, each for its own step.
    const bool mounting = m_manager->mountingState() == ReceiverConfigManager::MountingState::Running;
    const int mountingStep = m_manager->operations()->mountingStep();
    // Step 0 is the flat position and step 1 the lifted front. An answer for the other step is
    // ignored, so a late one can't complete the wrong step.
    if (line.contains(QLatin1String("IMU_ORIENT_FLAT_OK"))) {
        if (mounting && mountingStep == 0)
            m_manager->operations()->onMountingResult(0, true, QString());
    } else if (line.contains(QLatin1String("IMU_ORIENT_OK"))) {
        if (mounting && mountingStep == 1)
            m_manager->operations()->onMountingResult(1, true, QString());
    } else if (line.contains(QLatin1String("IMU_ORIENT_ERR")) && mounting) {
        // The error names no step and is charged to the one running. "IMU_ORIENT_ERR (moved)"
        // passes on "moved"; without parentheses the whole line serves as the reason.
        static const QRegularExpression reason(QStringLiteral("IMU_ORIENT_ERR \\((.*)\\)"));
        const QRegularExpressionMatch r = reason.match(line);
        m_manager->operations()->onMountingResult(mountingStep, false, r.hasMatch() ? r.captured(1) : line);
    }

    // Runs last because it may compare, adopt or send again, and needs everything from this line
    // stored first.
    if (settingsReply)
        afterSettingsReply();
}

// Reads pairs such as "GPS:1 GPS_RATE:10 FOO:3 BAR": GPS telemetry goes on and the rate becomes
// 10, while FOO is unknown and BAR has no colon, so both are skipped.
void ReceiverConfigConsole::parseTelem(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int colon = int(part.indexOf(QLatin1Char(':')));
        if (colon <= 0)
            continue;
        const QString key = part.left(colon);
        bool ok = false;
        // The whole rest after the first colon must be a number; "1:2" fails and leaves the field
        // and its key untouched.
        const int value = part.mid(colon + 1).toInt(&ok, 10);
        if (!ok)
            continue;
        ReceiverSettings &r = m_state.reported;
        if (key == QLatin1String("GPS"))
            r.gpsTelem = value != 0;
        else if (key == QLatin1String("IMU"))
            r.imuTelem = value != 0;
        else if (key == QLatin1String("GPS_RATE"))
            r.gpsRateHz = value;
        else if (key == QLatin1String("MOTION"))
            r.motionTelem = value != 0;
        else if (key == QLatin1String("MOTION_RATE"))
            r.motionRateHz = value;
        else if (key == QLatin1String("GPS_ON"))
            r.gpsEnabled = value != 0;
        else if (key == QLatin1String("MOTION_SENSORS"))
            r.motionSensors = value != 0;
        else if (key == QLatin1String("MOTION_QUICK"))
            r.motionQuick = value != 0;
        else if (key == QLatin1String("MOTION_COMPACT"))
            r.motionCompact = value != 0;
        else
            continue;
        // Reached only by known keys with a numeric value. This is what later allows a command for
        // the setting to be sent.
        m_state.featureKeys.insert(key);
    }
}

// Picks the next move after a settings reply. A first probe goes on to onProbeFinished(), an apply
// pass is checked against the profile, and a synced session adopts what was reported, for instance
// after a command typed by the user. With neither a probe nor a sync, listeners are merely told.
void ReceiverConfigConsole::afterSettingsReply()
{
    if (m_state.probing) {
        if (m_telemSeen && m_osdSeen) {
            if (m_applySent) {
                m_probeTimer->stop();
                // Compares what was read back with the profile and sends the differences again
                // until they match or the allowed passes are used up.
                if (ReceiverConfigManager::sameSettings(m_manager->settings(), m_state.reported)
                    || m_applyPasses >= ReceiverConfigManager::MaxApplyPasses) {
                    // The receiver keeps what it keeps: the profile follows it from here.
                    adoptReceiverValues();
                    m_state.probing = false;
                    m_applySent = false;
                    m_state.synced = true;
                } else {
                    applySettings();
                }
            } else {
                onProbeFinished();
            }
        }
    } else if (m_state.synced) {
        adoptReceiverValues();
    }
    emit m_manager->stateChanged();
}

// ---- Apply and adopt ------------------------------------------------------------------------

void ReceiverConfigConsole::applySettings()
{
    // Sends the settings that differ and asks for them again, so that afterSettingsReply() can
    // check the result.
    const ReceiverSettings want = m_manager->settings();
    // A receiver that gave no speeds is treated as already having the wanted ones, so they don't
    // show up as a difference it could not resolve.
    if (!m_state.featureKeys.contains(kHudSpeed)) {
        m_state.reported.hudTopKmh = want.hudTopKmh;
        m_state.reported.hudAccelKmhS = want.hudAccelKmhS;
        m_state.reported.hudBrakeKmhS = want.hudBrakeKmhS;
    }
    const ReceiverSettings &have = m_state.reported;
    QStringList commands;
    // A command needs both a difference and a reported key, so a receiver isn't sent settings it
    // never mentioned.
    auto add = [&](const char *key, bool differs, const QString &command) {
        if (differs && m_state.featureKeys.contains(QLatin1String(key)))
            commands.append(command);
    };
    add("GPS_ON", want.gpsEnabled != have.gpsEnabled, QStringLiteral("SET_GPS %1").arg(flag(want.gpsEnabled)));
    add("GPS_RATE", want.gpsRateHz != have.gpsRateHz, QStringLiteral("GPS_RATE %1").arg(want.gpsRateHz));
    add("GPS", want.gpsTelem != have.gpsTelem, QStringLiteral("SET_GPS_TELEM %1").arg(flag(want.gpsTelem)));
    add("IMU", want.imuTelem != have.imuTelem, QStringLiteral("SET_IMU_TELEM %1").arg(flag(want.imuTelem)));
    add("MOTION", want.motionTelem != have.motionTelem,
        QStringLiteral("SET_MOTION_TELEM %1").arg(flag(want.motionTelem)));
    add("MOTION_RATE", want.motionRateHz != have.motionRateHz,
        QStringLiteral("SET_MOTION_RATE %1").arg(want.motionRateHz));
    add("OSD", want.osdEnabled != have.osdEnabled, QStringLiteral("SET_OSD %1").arg(flag(want.osdEnabled)));
    add("MOTION_SENSORS", want.motionSensors != have.motionSensors,
        QStringLiteral("SET_MOTION_SENSORS %1").arg(flag(want.motionSensors)));
    add("MOTION_QUICK", want.motionQuick != have.motionQuick,
        QStringLiteral("SET_MOTION_QUICK %1").arg(flag(want.motionQuick)));
    add("MOTION_COMPACT", want.motionCompact != have.motionCompact,
        QStringLiteral("SET_MOTION_COMPACT %1").arg(flag(want.motionCompact)));
    // The three speeds travel together: with 120 40 60 wanted and 120 30 60 reported, the command
    // is "SET_HUD_SPEED 120 40 60".
    add("HUD_SPEED",
        want.hudTopKmh != have.hudTopKmh || want.hudAccelKmhS != have.hudAccelKmhS
            || want.hudBrakeKmhS != have.hudBrakeKmhS,
        QStringLiteral("SET_HUD_SPEED %1 %2 %3").arg(want.hudTopKmh).arg(want.hudAccelKmhS).arg(want.hudBrakeKmhS));

    // Nothing to send ends the probe here as synced, with no reading back. This also covers
    // differences in settings the receiver doesn't report, which would otherwise keep the probe
    // open.
    if (commands.isEmpty()) {
        m_state.probing = false;
        m_applySent = false;
        m_state.synced = true;
        emit m_manager->stateChanged();
        return;
    }
    // Only passes that send something count towards the limit.
    ++m_applyPasses;
    for (const QString &command : std::as_const(commands))
        enqueueLine(command);
    // From here the next TELEM and OSD answers are the check of this pass, so the earlier ones
    // must not count. A receiver without the OSD key won't be asked for it, and its part is marked
    // as done in advance.
    m_applySent = true;
    m_telemSeen = false;
    m_osdSeen = !m_state.featureKeys.contains(kOsd);
    // Asked for first, so the speeds are fresh when the TELEM and OSD answers trigger the
    // comparison.
    if (m_state.featureKeys.contains(kHudSpeed))
        enqueueLine(QStringLiteral("GET_HUD_SPEED"));
    enqueueLine(QStringLiteral("GET_TELEM"));
    if (m_state.featureKeys.contains(kOsd))
        enqueueLine(QStringLiteral("GET_OSD"));
    m_probeTimer->start();
}

// Lays the reported values over the profile, setting by setting. What the receiver didn't report
// keeps the profile's value.
void ReceiverConfigConsole::adoptReceiverValues()
{
    ReceiverSettings s = m_manager->settings();
    const ReceiverSettings &r = m_state.reported;
    if (m_state.featureKeys.contains(QStringLiteral("GPS_ON")))
        s.gpsEnabled = r.gpsEnabled;
    // A rate that fails the validity check is left out, and the profile keeps its own.
    if (m_state.featureKeys.contains(QStringLiteral("GPS_RATE"))
        && ReceiverConfigManager::isValidGpsRate(r.gpsRateHz))
        s.gpsRateHz = r.gpsRateHz;
    if (m_state.featureKeys.contains(QStringLiteral("GPS")))
        s.gpsTelem = r.gpsTelem;
    if (m_state.featureKeys.contains(QStringLiteral("MOTION_RATE"))
        && ReceiverConfigManager::isValidMotionRate(r.motionRateHz))
        s.motionRateHz = r.motionRateHz;
    if (m_state.featureKeys.contains(kOsd))
        s.osdEnabled = r.osdEnabled;
    if (m_state.featureKeys.contains(kHudSpeed)) {
        s.hudTopKmh = r.hudTopKmh;
        s.hudAccelKmhS = r.hudAccelKmhS;
        s.hudBrakeKmhS = r.hudBrakeKmhS;
        // Runs once all three speeds are in place, as it works on the settings as a whole.
        s.normalizeHud();
    }
    // IMU, motion and the motion-sensor switches stay the profile's own.
    s.initialized = true;
    // With initialized set, the next probe writes the profile to the receiver instead of adopting
    // again.
    m_manager->storeSettings(s);
}

} // namespace rigvane
