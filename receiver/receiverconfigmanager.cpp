/*
 * Decides which path a settings change takes to the receiver and turns the shared state into
 * answers and status texts. A change is corrected and saved in the active profile first, then
 * handed to the console part while the USB port is open, to the radio part's apply once the ELRS
 * exchange is in step, and otherwise to the push for older receivers. The getters read
 * ReceiverConfigState and the ELRS link anew at each call, so listeners ask again after a signal.
 * The profile is written here only by storeSettings and storeReceiverCaps, which save before they
 * announce. The remaining methods forward to the console, radio and operations parts.
 */
#include "receiver/receiverconfigmanager.h"

#include "core/crsfprotocol.h"
#include "core/gpsfix.h"
#include "core/receiverconfighost.h"
#include "core/receiverconsolelink.h"
#include "core/telemetrystate.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "receiver/receiverconfigconsole.h"
#include "receiver/receiverconfigoperations.h"
#include "receiver/receiverparameters.h"
#include "receiver/receiverconfigradio.h"
#include "receiver/receiverconfigstate.h"
#include "receiver/receiverelrslink.h"

#include <QRegularExpression>

namespace rigvane {

namespace {

using namespace receiverparameters;

// The first dot-separated section of a version text as a number, 0 when it is none.
int majorVersion(const QString &version)
{
    // Text without a dot is taken whole, and toInt gives 0 for what is not a pure number: "4.5.3"
    // yields 4, "v4.5" yields 0 and an empty version also yields 0.
    return version.section(QLatin1Char('.'), 0, 0).toInt();
}

} // namespace

ReceiverConfigManager::ReceiverConfigManager(ReceiverConfigHost *host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_state(std::make_unique<ReceiverConfigState>())
{
    qRegisterMetaType<rigvane::ReceiverConfigManager::TaskState>();
    qRegisterMetaType<rigvane::ReceiverConfigManager::MountingState>();
    qRegisterMetaType<rigvane::ReceiverConfigManager::ElrsSyncState>();

    // The order matters: the parts keep a reference to the state, so host and link are filled in
    // before the first part is built and can rely on both from its constructor on.
    m_elrs = new ReceiverElrsLink(host, this);
    m_state->host = host;
    m_state->elrs = m_elrs;
    m_console = new ReceiverConfigConsole(this, *m_state);
    m_radio = new ReceiverConfigRadio(this, *m_state);
    m_operations = new ReceiverConfigOperations(this, *m_state);

    // Without a host there is no profile manager to follow, and the store methods below then do
    // nothing.
    if (m_host) {
        if (ProfileManager *profiles = m_host->profileManager())
            connect(profiles, &ProfileManager::activeProfileChanged, this,
                    &ReceiverConfigManager::onActiveProfileChanged);
    }
    // Qt calls the slots of one signal in the order they were connected. The radio part's slot for
    // stateChanged is therefore connected before the one of the operations part, which expects the
    // exchange to be up to date.
    connect(m_elrs, &ReceiverElrsLink::stateChanged, m_radio, &ReceiverConfigRadio::onLinkStateChanged);
    connect(m_elrs, &ReceiverElrsLink::idle, m_radio, &ReceiverConfigRadio::onLinkIdle);
    connect(m_elrs, &ReceiverElrsLink::valueChanged, m_radio, &ReceiverConfigRadio::onLinkValueChanged);
    // After the exchange above has followed the link: a lost receiver ends a calibration.
    connect(m_elrs, &ReceiverElrsLink::stateChanged, m_operations,
            &ReceiverConfigOperations::onGyroLinkStateChanged);
    connect(m_elrs, &ReceiverElrsLink::directWriteDone, m_radio,
            &ReceiverConfigRadio::onDirectWriteDone);
}

// Defined here because the unique_ptr needs the complete ReceiverConfigState to delete it. Members
// are destroyed before QObject deletes its children, so the operations part, a child of this
// object, must not touch the state in its destructor.
ReceiverConfigManager::~ReceiverConfigManager() = default;

// ---- Settings and caps ----------------------------------------------------------------------

ReceiverSettings ReceiverConfigManager::defaultSettings()
{
    return ReceiverSettings();
}

const Profile *ReceiverConfigManager::profile() const
{
    return m_state->profile();
}

// Returns a copy. With no active profile the caller gets the built-in defaults, so it can read
// every field without asking whether a profile exists.
ReceiverSettings ReceiverConfigManager::settings() const
{
    const Profile *p = profile();
    return p ? p->receiverSettings : defaultSettings();
}

ReceiverCaps ReceiverConfigManager::receiverCaps() const
{
    const Profile *p = profile();
    return p ? p->receiverCaps : ReceiverCaps();
}

// The flag of b is copied over the one in x, so the whole-record comparison can no longer differ
// by it. Neither argument is changed.
bool ReceiverConfigManager::sameSettings(const ReceiverSettings &a, const ReceiverSettings &b)
{
    ReceiverSettings x = a;
    x.initialized = b.initialized;
    return x == b;
}

// Zero is accepted here but not as a motion rate. The list has gaps: 3 Hz, for example, is refused
// although 2 and 4 pass.
bool ReceiverConfigManager::isValidGpsRate(int hz)
{
    return hz == 0 || hz == 1 || hz == 2 || hz == 4 || hz == 5 || hz == 10;
}

bool ReceiverConfigManager::isValidMotionRate(int hz)
{
    return hz == 5 || hz == 10 || hz == 20 || hz == 25;
}

// Saves the user's settings and sends them by the path that is open now. A change made while no
// path is ready is still kept in the profile, so the caller need not check the connection first.
void ReceiverConfigManager::setReceiverSettings(const ReceiverSettings &settings)
{
    ReceiverSettings s = settings;
    s.initialized = true;
    const Profile *p = profile();
    // A rate outside the list is replaced by the one already in the profile, not by the nearest
    // valid one: 3 Hz over a stored 5 Hz stays 5. The default is used only when there is no
    // profile.
    if (!isValidGpsRate(s.gpsRateHz))
        s.gpsRateHz = p ? p->receiverSettings.gpsRateHz : defaultSettings().gpsRateHz;
    if (!isValidMotionRate(s.motionRateHz))
        s.motionRateHz = p ? p->receiverSettings.motionRateHz : defaultSettings().motionRateHz;
    s.normalizeHud();
    // Stored before anything is sent, because the apply calls below take no settings argument and
    // work from what has been saved.
    storeSettings(s);

    // While the cable is in, this branch returns whether or not it sent something, so the radio
    // never gets the change from here.
    if (isUsbConnected()) {
        if (m_state->synced && !m_state->probing) {
            // Marks the console as busy before the apply starts. Another change that arrives while
            // the flag is set is only stored and starts no second apply.
            m_state->probing = true;
            m_console->applySettings();
            emit stateChanged();
        }
        return;
    }
    // A new change by the user starts counting passes from 0 again, so passes spent on an earlier
    // change do not use up its share. A link that is found but not yet in step falls through to
    // the older receiver's push.
    if (m_elrs->isFound() && m_state->elrsSyncState == ElrsSyncState::InStep) {
        m_state->elrsApplyPasses = 0;
        m_radio->applySettingsOverElrs();
        return;
    }
    // The older receiver's notices are cleared, so its values go out again now (when it can
    // be reached) or the next time it is.
    m_state->osdUnanswered = false;
    m_state->hudUnanswered = false;
    m_radio->pushOlderReceiverSettings();
}

// Writes the record into the active profile, saves it and tells the listeners. An equal record
// ends early, which spares a save and stops a listener that stores the same values from causing
// another signal.
void ReceiverConfigManager::storeSettings(const ReceiverSettings &settings)
{
    ProfileManager *profiles = m_host ? m_host->profileManager() : nullptr;
    Profile *p = profiles ? profiles->activeProfile() : nullptr;
    // This compares the whole record, unlike sameSettings, so a record that differs only in the
    // initialized flag is still saved.
    if (!p || p->receiverSettings == settings)
        return;
    p->receiverSettings = settings;
    profiles->saveActiveProfile();
    emit settingsChanged();
}

// There is no check for equal caps here: each call with an active profile saves it and emits
// capsChanged. Callers that run often, such as noteTelemetryFrame, must test for a change
// themselves.
void ReceiverConfigManager::storeReceiverCaps(const ReceiverCaps &caps)
{
    ProfileManager *profiles = m_host ? m_host->profileManager() : nullptr;
    Profile *p = profiles ? profiles->activeProfile() : nullptr;
    if (!p)
        return;
    p->receiverCaps = caps;
    profiles->saveActiveProfile();
    emit capsChanged();
}

// ---- State ----------------------------------------------------------------------------------

bool ReceiverConfigManager::isUsbConnected() const
{
    return m_state->isUsbConnected();
}

bool ReceiverConfigManager::isCarLinked() const
{
    return m_state->isCarLinked();
}

// Tells only that the radio is the path in use, not that the settings agree; isSynced answers
// that.
bool ReceiverConfigManager::isOverElrs() const
{
    return !isUsbConnected() && m_elrs->isFound();
}

// Judged by the caps saved in the profile, not by the live link, so it also answers while the
// receiver is off. Without a profile, or for another vehicle type, it is false.
bool ReceiverConfigManager::usesOlderReceiver() const
{
    const Profile *p = profile();
    return p && p->vehicleType == QLatin1String("rc_car") && !p->receiverCaps.isV4OrNewer();
}

// The two paths keep separate records: the synced flag belongs to the console and InStep to the
// radio. Only the one of the path in use counts, so plugging in the cable can turn a true answer
// into false until the console has synced.
bool ReceiverConfigManager::isSynced() const
{
    if (isUsbConnected())
        return m_state->synced;
    return m_elrs->isFound() && m_state->elrsSyncState == ElrsSyncState::InStep;
}

// With ELRS state None both this and isSynced are false, so the two are not opposites of each
// other.
bool ReceiverConfigManager::isSyncing() const
{
    if (isUsbConnected())
        return m_state->probing;
    return m_elrs->isFound()
        && (m_state->elrsSyncState == ElrsSyncState::Reading
            || m_state->elrsSyncState == ElrsSyncState::Writing);
}

// Both conditions are needed: a failed search does not count as given up while the link is in
// another state, such as searching again.
bool ReceiverConfigManager::elrsSearchGaveUp() const
{
    return m_elrs->state() == ReceiverElrsLink::State::Idle && m_elrs->searchFailed();
}

// Over the radio a feature is derived from how many parameters the receiver has; over the cable it
// is looked up among the keys collected in the shared state.
bool ReceiverConfigManager::supports(const QString &key) const
{
    if (!isUsbConnected() && m_elrs->isFound()) {
        const int count = m_elrs->paramCount();
        if (m_elrs->olderReceiver())
            return key == QLatin1String("OSD") || (key == QLatin1String("HUD_SPEED") && count >= 5);
        // Each bound is one below the count needed. A receiver with 20 parameters has
        // MOTION_SENSORS (over 14) and HUD_SPEED (over 19) but not MOTION_QUICK (over 21). Keys
        // without a bound here count as supported on a receiver that is not an older one.
        if (key == QLatin1String("MOTION_SENSORS"))
            return count > 14;
        if (key == QLatin1String("MOTION_QUICK"))
            return count > 21;
        if (key == QLatin1String("HUD_SPEED"))
            return count > 19;
        return true;
    }
    // Also reached when neither path is up; the answer is then whatever the feature keys hold at
    // that time.
    return m_state->featureKeys.contains(key);
}

// The console's report is used only once it is synced and names the feature. Otherwise the radio
// value decides, even with the cable in, and a value other than 1 reads as off.
bool ReceiverConfigManager::motionSensorsEnabled() const
{
    if (isUsbConnected() && m_state->synced
        && m_state->featureKeys.contains(QStringLiteral("MOTION_SENSORS")))
        return m_state->reported.motionSensors;
    if (m_elrs->isFound())
        return m_elrs->value(kMotionSensorsParam) == 1;
    return false;
}

// ---- Texts ----------------------------------------------------------------------------------

QString ReceiverConfigManager::statusText() const
{
    // Without the cable the texts go from the most specific case to the most general: car
    // answering but settings not found, settings found, then receiver not reached, worded by the
    // saved caps.
    if (!isUsbConnected()) {
        const ReceiverCaps caps = receiverCaps();
        const bool running = m_host && m_host->isRunning();
        if (running && isCarLinked() && caps.isV4OrNewer() && !m_elrs->isFound()) {
            if (elrsSearchGaveUp())
                return tr("Connected · settings not reachable over ELRS yet, trying again (needs "
                          "receiver firmware 4.3.0 or later). Changes are saved and applied once "
                          "they are.");
            return tr("Connected over ELRS · getting the receiver's settings…");
        }
        if (m_elrs->isFound()) {
            if (isSyncing())
                return tr("Reading the receiver over ELRS…");
            return tr("Connected over ELRS · firmware %1 · settings applied").arg(m_elrs->firmware());
        }
        if (caps.isV4OrNewer())
            return tr("Receiver not connected. Start transmitting to reach it over ELRS, or plug "
                      "in the J14 cable. Changes are saved and applied the next time it is "
                      "reached.");
        if (usesOlderReceiver())
            return tr("Receiver not connected. OSD and HUD speed changes are sent over ELRS when "
                      "you transmit with the car on, or over the USB cable.");
        return tr("Receiver not connected.");
    }
    // Tested before synced because both can be true at once: setReceiverSettings sets probing on a
    // synced receiver while it applies a change.
    if (m_state->probing)
        return tr("Reading the receiver…");
    // An empty version gives an empty part, so "Connected%1" becomes plain "Connected" without a
    // loose separator.
    const QString firmware = m_state->firmwareVersion.isEmpty()
        ? QString()
        : tr(" · firmware %1").arg(m_state->firmwareVersion);
    if (m_state->synced)
        return tr("Connected%1 · settings applied").arg(firmware);
    // The version must be known here: majorVersion gives 0 for an empty text, which would
    // otherwise count as below 4. Version "3.2" ends here, while "4.5.3" goes on to the checks
    // below.
    if (!m_state->firmwareVersion.isEmpty() && majorVersion(m_state->firmwareVersion) < 4)
        return tr("Connected%1 · this receiver has no GPS/IMU settings").arg(firmware);
    if (m_state->noReply)
        return tr("Connected · no reply to settings commands (older receiver?)");
    return tr("Connected%1").arg(firmware);
}

QString ReceiverConfigManager::usbStatusText() const
{
    return isUsbConnected() ? statusText() : tr("Not connected");
}

// Describes the radio side on its own, also while the cable is in. The checks follow the chain
// from transmission to car link to settings, so the first broken stage is the one named.
QString ReceiverConfigManager::elrsStatusText() const
{
    if (!m_host || !m_host->isRunning())
        return tr("Not connected · start transmission with the car on");
    if (!isCarLinked())
        return tr("Not connected · the car is not answering (off or out of range)");
    switch (m_elrs->state()) {
    case ReceiverElrsLink::State::Searching:
        return tr("Connected · getting the receiver's settings…");
    case ReceiverElrsLink::State::Reading:
        return tr("Connected · reading the receiver's settings…");
    case ReceiverElrsLink::State::Ready:
        // Must come before isSyncing, which answers for the console while the cable is in and
        // would describe the wrong path here.
        if (isUsbConnected())
            return tr("Connected · firmware %1 · settings go over the USB cable while it is "
                      "plugged in")
                .arg(m_elrs->firmware());
        if (!isSyncing())
            return tr("Connected · firmware %1 · settings applied").arg(m_elrs->firmware());
        return tr("Connected · applying settings…");
    case ReceiverElrsLink::State::Idle:
        break;
    }
    // Only an idle link gets this far, the other states having returned. For an older receiver one
    // notice is shown at a time: a write still pending first, then OSD, then HUD speed.
    if (!usesOlderReceiver()) {
        if (m_elrs->searchFailed())
            return tr("Connected · its settings are not reachable over ELRS yet, trying again "
                      "(needs receiver firmware 4.3.0 or later)");
        return tr("Connected");
    }
    if (m_state->directWritePending)
        return tr("Connected · sending the receiver settings…");
    if (m_state->osdUnanswered)
        return tr("Connected · the receiver did not answer the OSD setting (it needs VEQ "
                  "receiver firmware 1.8.0 or later). It is sent again next time.");
    if (m_state->hudUnanswered)
        return tr("Connected · the receiver did not answer the HUD speed settings (they need "
                  "VEQ receiver firmware 1.9.1 or later). They are sent again next time.");
    return tr("Connected");
}

// Combines two sources: live telemetry, which is preferred, and the status text held by the ELRS
// link. An empty result means that neither has anything to say.
QString ReceiverConfigManager::gpsStatusText() const
{
    const QString radioText = m_elrs->isFound() ? m_elrs->text(kGpsStatusParam) : QString();
    // Matches the whole text: "No fix, 7 sats, antenna open" gives "No fix", "7" and "open". The
    // antenna part is optional, and its capture is empty when it is absent. The pattern is static
    // so that it is built once.
    static const QRegularExpression pattern(
        QStringLiteral("^(Fix|No fix), (\\d+) sats(?:, antenna (open|short))?$"));
    const QRegularExpressionMatch m = pattern.match(radioText);
    QString antenna;
    if (m.hasMatch() && m.captured(3) == QLatin1String("open"))
        antenna = tr(" · antenna not detected, check the GPS antenna cable");
    else if (m.hasMatch() && m.captured(3) == QLatin1String("short"))
        antenna = tr(" · antenna short circuit");

    const Profile *p = profile();
    // When the profile turns GPS off, telemetry is skipped, so a fix received shortly before is
    // not shown as live.
    const bool gpsOff = p && !p->receiverSettings.gpsEnabled;
    if (!gpsOff && m_host) {
        const TelemetryState *telemetry = m_host->telemetryState();
        const qint64 age = telemetry->gpsFixAgeMs();
        // A negative age is no usable fix, and the limit itself is excluded: 2999 ms counts, 3000
        // ms does not. The car link is tested too, as a recent fix says nothing current once the
        // car is gone.
        if (isCarLinked() && age >= 0 && age < GpsFixFreshMs)
            return tr("fix, %1 satellites").arg(telemetry->lastGpsFix().satellites);
        const int searching = telemetry->gpsSearchingSatellites();
        // A negative count means there is nothing to show, and the radio text below gets its turn.
        // The antenna warning is added here although it comes from the other source.
        if (searching >= 0)
            return tr("no fix yet, %1 satellites (needs open sky)").arg(searching) + antenna;
    }
    if (!m_elrs->isFound())
        return QString();
    if (m.hasMatch()) {
        const QString sats = m.captured(2);
        const QString text = m.captured(1) == QLatin1String("Fix")
            ? tr("fix, %1 satellites").arg(sats)
            : tr("no fix yet, %1 satellites (needs open sky)").arg(sats);
        return text + antenna;
    }
    // Text that fits neither the pattern nor "Off" is left out instead of being shown raw.
    return radioText == QLatin1String("Off") ? tr("off on the receiver") : QString();
}

// ---- States of the operations -------------------------------------------------------------

QString ReceiverConfigManager::taskStateText(TaskState state)
{
    switch (state) {
    case TaskState::Idle:
        return QStringLiteral("idle");
    case TaskState::Running:
        return QStringLiteral("running");
    case TaskState::Done:
        return QStringLiteral("done");
    case TaskState::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

QString ReceiverConfigManager::mountingStateText(MountingState state)
{
    switch (state) {
    case MountingState::Idle:
        return QStringLiteral("idle");
    case MountingState::Running:
        return QStringLiteral("running");
    // The pause between the two steps: step 0 has succeeded and the next one waits for the user.
    case MountingState::NeedNoseUp:
        return QStringLiteral("need_nose_up");
    case MountingState::Done:
        return QStringLiteral("done");
    case MountingState::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

// ---- Actions --------------------------------------------------------------------------------

void ReceiverConfigManager::resync()
{
    if (!isUsbConnected())
        return;
    m_console->restartProbe();
    emit stateChanged();
}

void ReceiverConfigManager::searchElrs()
{
    m_elrs->startSearch();
}

// Uses arriving sensor frames in two ways: as a sign that the receiver is alive, which the ELRS
// link is told, and as proof of a GPS or an IMU, which is recorded in the caps.
void ReceiverConfigManager::noteTelemetryFrame(uint8_t frameType)
{
    if (frameType != CrsfProtocol::Gps && frameType != CrsfProtocol::Attitude
        && frameType != CrsfProtocol::CarMotion && frameType != CrsfProtocol::CarMotionCompact)
        return;
    const Profile *p = profile();
    if (!p || p->vehicleType != QLatin1String("rc_car"))
        return;
    // The wait is set before the activity is reported, since that report can start a search at
    // once.
    m_elrs->setRetryWaitMs(p->receiverCaps.elrsRetryMs());
    m_elrs->noteActivity();

    // Read again: the search that may have started can have stored the caps.
    ReceiverCaps caps = receiverCaps();
    // Only the Gps frame proves a GPS; the other three types let through above all prove an IMU.
    // The reference points into the local copy, so nothing is kept until the caps are stored.
    bool &flag = frameType == CrsfProtocol::Gps ? caps.gps : caps.imu;
    // Ends here once the flag is set, which keeps a steady stream of frames from saving the
    // profile each time.
    if (flag || !profile())
        return;
    flag = true;
    storeReceiverCaps(caps);
}

void ReceiverConfigManager::onReceiverConnectedChanged(bool connected)
{
    if (!connected) {
        // The console's part is ended first, so nothing it reported still counts when the radio
        // starts to apply settings.
        m_console->disconnected();
        // The radio takes over from the cable at once.
        if (m_elrs->state() == ReceiverElrsLink::State::Ready) {
            m_state->elrsApplyPasses = 0;
            m_radio->applySettingsOverElrs();
        }
    }
    emit stateChanged();
}

// The signals go out in any case, as the settings shown now belong to another profile. After that
// the receiver is brought to the new profile, but only if it was in step; an exchange still going
// on is not interrupted.
void ReceiverConfigManager::onActiveProfileChanged()
{
    emit settingsChanged();
    emit capsChanged();
    if (isUsbConnected()) {
        if (m_state->synced) {
            // Over the cable the receiver is asked again from the start instead of being sent the
            // new values straight away.
            m_console->restartProbe();
            emit stateChanged();
        }
        return;
    }
    if (m_elrs->isFound() && m_state->elrsSyncState == ElrsSyncState::InStep)
        m_radio->applySettingsOverElrs();
}

// ---- Reached through the parts ---------------------------------------------------------------

QString ReceiverConfigManager::imuAxes() const { return m_state->imuAxes; }
// The version read over the console. The one learnt over the radio is kept by the ELRS link, which
// is why the status texts take it from there.
QString ReceiverConfigManager::firmwareVersion() const { return m_state->firmwareVersion; }
ReceiverSettings ReceiverConfigManager::reportedSettings() const { return m_state->reported; }
int ReceiverConfigManager::reportedType() const { return m_state->reportedType; }
ReceiverConfigManager::ElrsSyncState ReceiverConfigManager::elrsSyncState() const
{
    return m_state->elrsSyncState;
}
int ReceiverConfigManager::elrsApplyPasses() const { return m_state->elrsApplyPasses; }
bool ReceiverConfigManager::directWritePending() const { return m_state->directWritePending; }
bool ReceiverConfigManager::osdUnanswered() const { return m_state->osdUnanswered; }
bool ReceiverConfigManager::hudUnanswered() const { return m_state->hudUnanswered; }

ReceiverConfigManager::TaskState ReceiverConfigManager::gyroState() const
{
    return m_operations->gyroState();
}
QString ReceiverConfigManager::gyroText() const { return m_operations->gyroText(); }
ReceiverConfigManager::MountingState ReceiverConfigManager::mountingState() const
{
    return m_operations->mountingState();
}
QString ReceiverConfigManager::mountingText() const { return m_operations->mountingText(); }
ReceiverConfigManager::TaskState ReceiverConfigManager::modeState() const
{
    return m_operations->modeState();
}
QString ReceiverConfigManager::modeText() const { return m_operations->modeText(); }
bool ReceiverConfigManager::canCalibrateGyro() const { return m_operations->canCalibrateGyro(); }
bool ReceiverConfigManager::canDetectMounting() const { return m_operations->canDetectMounting(); }
bool ReceiverConfigManager::canSetReceiverMode() const
{
    return m_operations->canSetReceiverMode();
}
QString ReceiverConfigManager::receiverModeName() const { return m_operations->receiverModeName(); }
QString ReceiverConfigManager::receiverModeNote() const { return m_operations->receiverModeNote(); }
bool ReceiverConfigManager::isReadingMode() const { return m_operations->isReadingMode(); }
bool ReceiverConfigManager::calibrateGyro() { return m_operations->calibrateGyro(); }
bool ReceiverConfigManager::detectMounting(int step) { return m_operations->detectMounting(step); }
bool ReceiverConfigManager::setReceiverMode(const QString &mode)
{
    return m_operations->setReceiverMode(mode);
}
// Each of these timer slots changes nothing unless its operation is still running, so a timeout
// that comes late cannot overwrite a finished result.
void ReceiverConfigManager::onGyroTimer() { m_operations->onGyroTimer(); }
void ReceiverConfigManager::onGyroConsoleTimer() { m_operations->onGyroConsoleTimer(); }
void ReceiverConfigManager::onGyroPollTimer() { m_operations->onGyroPollTimer(); }
void ReceiverConfigManager::onMountingTimer() { m_operations->onMountingTimer(); }
void ReceiverConfigManager::onMountingSettleTimer() { m_operations->onMountingSettleTimer(); }
void ReceiverConfigManager::onModeTimer() { m_operations->onModeTimer(); }
void ReceiverConfigManager::onTypeCheckTimer() { m_operations->onTypeCheckTimer(); }

// Returns whether the line was accepted, which the operations rely on before they report a task as
// running.
bool ReceiverConfigManager::sendCommand(const QString &line) { return m_console->sendCommand(line); }
void ReceiverConfigManager::pumpLine() { m_console->pumpLine(); }
void ReceiverConfigManager::probe() { m_console->probe(); }
void ReceiverConfigManager::onProbeTimer() { m_console->onProbeTimer(); }
void ReceiverConfigManager::onReceiverLine(const QString &line) { m_console->onReceiverLine(line); }
QString ReceiverConfigManager::cleanConsoleLine(const QString &line)
{
    return ReceiverConfigConsole::cleanConsoleLine(line);
}

ReceiverSettings ReceiverConfigManager::settingsFromElrs() const { return m_radio->settingsFromElrs(); }
void ReceiverConfigManager::onPeriodicTimer() { m_radio->onPeriodicTimer(); }
void ReceiverConfigManager::pushOlderReceiverSettings() { m_radio->pushOlderReceiverSettings(); }
void ReceiverConfigManager::onCarLinkChanged(bool linked) { m_radio->onCarLinkChanged(linked); }

} // namespace rigvane
