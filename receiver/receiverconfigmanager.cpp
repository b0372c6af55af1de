#include "receiver/receiverconfigmanager.h"

#include "core/crsfprotocol.h"
#include "core/gpsfix.h"
#include "core/receiverconfighost.h"
#include "core/receiverconsolelink.h"
#include "core/telemetrystate.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "receiver/receiverelrslink.h"

#include <QRegularExpression>
#include <QTimer>

namespace rigvane {

namespace {

constexpr uint8_t kGpsStatusParam = 5;
constexpr uint8_t kMotionSensorsParam = 15;

QTimer *makeTimer(QObject *parent, const char *name, bool singleShot, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(singleShot);
    timer->setInterval(interval);
    return timer;
}

// The first dot-separated section of a version text as a number, 0 when it is none.
int majorVersion(const QString &version)
{
    return version.section(QLatin1Char('.'), 0, 0).toInt();
}

} // namespace

ReceiverConfigManager::ReceiverConfigManager(ReceiverConfigHost *host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
    qRegisterMetaType<rigvane::ReceiverConfigManager::TaskState>();
    qRegisterMetaType<rigvane::ReceiverConfigManager::MountingState>();
    qRegisterMetaType<rigvane::ReceiverConfigManager::ElrsSyncState>();

    m_pumpTimer = makeTimer(this, "receiverPumpTimer", false, PumpIntervalMs);
    m_probeTimer = makeTimer(this, "receiverProbeTimer", true, ProbeTimeoutMs);
    m_probeDelayTimer = makeTimer(this, "receiverProbeDelayTimer", true, ProbeDelayMs);
    m_periodicTimer = makeTimer(this, "receiverPeriodicTimer", false, PeriodicIntervalMs);
    m_gyroTimer = makeTimer(this, "receiverGyroTimer", true, GyroTimeoutMs);
    m_gyroConsoleTimer = makeTimer(this, "receiverGyroConsoleTimer", true, GyroConsoleMs);
    m_gyroPollTimer = makeTimer(this, "receiverGyroPollTimer", true, GyroPollDelayMs);
    m_mountingTimer = makeTimer(this, "receiverMountingTimer", true, MountingTimeoutMs);
    m_mountingSettleTimer = makeTimer(this, "receiverMountingSettleTimer", true, MountingSettleMs);
    m_modeTimer = makeTimer(this, "receiverModeTimer", true, ModeTimeoutMs);
    m_typeCheckTimer = makeTimer(this, "receiverTypeCheckTimer", true, TypeCheckDelayMs);
    m_olderPushTimer = makeTimer(this, "receiverOlderPushTimer", true, OlderPushDelayMs);

    connect(m_pumpTimer, &QTimer::timeout, this, &ReceiverConfigManager::pumpLine);
    connect(m_probeTimer, &QTimer::timeout, this, &ReceiverConfigManager::onProbeTimer);
    connect(m_probeDelayTimer, &QTimer::timeout, this, &ReceiverConfigManager::probe);
    if (m_host) {
        if (ProfileManager *profiles = m_host->profileManager())
            connect(profiles, &ProfileManager::activeProfileChanged, this,
                    &ReceiverConfigManager::onActiveProfileChanged);
    }

    m_elrs = new ReceiverElrsLink(host, this);
    connect(m_elrs, &ReceiverElrsLink::stateChanged, this, &ReceiverConfigManager::onLinkStateChanged);
    connect(m_elrs, &ReceiverElrsLink::idle, this, &ReceiverConfigManager::onLinkIdle);
    connect(m_elrs, &ReceiverElrsLink::valueChanged, this, &ReceiverConfigManager::onLinkValueChanged);
    connect(m_periodicTimer, &QTimer::timeout, this, &ReceiverConfigManager::onPeriodicTimer);
    connect(m_mountingTimer, &QTimer::timeout, this, &ReceiverConfigManager::onMountingTimer);
    connect(m_gyroTimer, &QTimer::timeout, this, &ReceiverConfigManager::onGyroTimer);
    // After the exchange above has followed the link: a lost receiver ends a calibration.
    connect(m_elrs, &ReceiverElrsLink::stateChanged, this,
            &ReceiverConfigManager::onGyroLinkStateChanged);
    connect(m_gyroConsoleTimer, &QTimer::timeout, this, &ReceiverConfigManager::onGyroConsoleTimer);
    connect(m_gyroPollTimer, &QTimer::timeout, this, &ReceiverConfigManager::onGyroPollTimer);
    connect(m_mountingSettleTimer, &QTimer::timeout, this,
            &ReceiverConfigManager::onMountingSettleTimer);
    connect(m_olderPushTimer, &QTimer::timeout, this,
            &ReceiverConfigManager::pushOlderReceiverSettings);
    connect(m_elrs, &ReceiverElrsLink::directWriteDone, this,
            &ReceiverConfigManager::onDirectWriteDone);
    connect(m_modeTimer, &QTimer::timeout, this, &ReceiverConfigManager::onModeTimer);
    connect(m_typeCheckTimer, &QTimer::timeout, this, &ReceiverConfigManager::onTypeCheckTimer);
    m_periodicTimer->start();
}

ReceiverConfigManager::~ReceiverConfigManager() = default;

// ---- Settings and caps ----------------------------------------------------------------------

ReceiverSettings ReceiverConfigManager::defaultSettings()
{
    return ReceiverSettings();
}

const Profile *ReceiverConfigManager::profile() const
{
    ProfileManager *profiles = m_host ? m_host->profileManager() : nullptr;
    return profiles ? profiles->constActiveProfile() : nullptr;
}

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

bool ReceiverConfigManager::sameSettings(const ReceiverSettings &a, const ReceiverSettings &b)
{
    ReceiverSettings x = a;
    x.initialized = b.initialized;
    return x == b;
}

bool ReceiverConfigManager::isValidGpsRate(int hz)
{
    return hz == 0 || hz == 1 || hz == 2 || hz == 4 || hz == 5 || hz == 10;
}

bool ReceiverConfigManager::isValidMotionRate(int hz)
{
    return hz == 5 || hz == 10 || hz == 20 || hz == 25;
}

void ReceiverConfigManager::setReceiverSettings(const ReceiverSettings &settings)
{
    ReceiverSettings s = settings;
    s.initialized = true;
    const Profile *p = profile();
    if (!isValidGpsRate(s.gpsRateHz))
        s.gpsRateHz = p ? p->receiverSettings.gpsRateHz : defaultSettings().gpsRateHz;
    if (!isValidMotionRate(s.motionRateHz))
        s.motionRateHz = p ? p->receiverSettings.motionRateHz : defaultSettings().motionRateHz;
    s.normalizeHud();
    storeSettings(s);

    if (isUsbConnected()) {
        if (m_synced && !m_probing) {
            m_probing = true;
            applySettings();
            emit stateChanged();
        }
        return;
    }
    if (m_elrs->isFound() && m_elrsSyncState == ElrsSyncState::InStep) {
        m_elrsApplyPasses = 0;
        applySettingsOverElrs();
        return;
    }
    // The older receiver's notices are cleared, so its values go out again now (when it can
    // be reached) or the next time it is.
    m_osdUnanswered = false;
    m_hudUnanswered = false;
    pushOlderReceiverSettings();
}

void ReceiverConfigManager::storeSettings(const ReceiverSettings &settings)
{
    ProfileManager *profiles = m_host ? m_host->profileManager() : nullptr;
    Profile *p = profiles ? profiles->activeProfile() : nullptr;
    if (!p || p->receiverSettings == settings)
        return;
    p->receiverSettings = settings;
    profiles->saveActiveProfile();
    emit settingsChanged();
}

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
    return m_host && m_host->receiverConsoleLink()->isConnected();
}

bool ReceiverConfigManager::isCarLinked() const
{
    return m_host && m_host->telemetryState()->isCarLinked();
}

bool ReceiverConfigManager::isOverElrs() const
{
    return !isUsbConnected() && m_elrs->isFound();
}

bool ReceiverConfigManager::usesOlderReceiver() const
{
    const Profile *p = profile();
    return p && p->vehicleType == QLatin1String("rc_car") && !p->receiverCaps.isV4OrNewer();
}

bool ReceiverConfigManager::isSynced() const
{
    if (isUsbConnected())
        return m_synced;
    return m_elrs->isFound() && m_elrsSyncState == ElrsSyncState::InStep;
}

bool ReceiverConfigManager::isSyncing() const
{
    if (isUsbConnected())
        return m_probing;
    return m_elrs->isFound()
        && (m_elrsSyncState == ElrsSyncState::Reading || m_elrsSyncState == ElrsSyncState::Writing);
}

bool ReceiverConfigManager::elrsSearchGaveUp() const
{
    return m_elrs->state() == ReceiverElrsLink::State::Idle && m_elrs->searchFailed();
}

bool ReceiverConfigManager::supports(const QString &key) const
{
    if (!isUsbConnected() && m_elrs->isFound()) {
        const int count = m_elrs->paramCount();
        if (m_elrs->olderReceiver())
            return key == QLatin1String("OSD") || (key == QLatin1String("HUD_SPEED") && count >= 5);
        if (key == QLatin1String("MOTION_SENSORS"))
            return count > 14;
        if (key == QLatin1String("MOTION_QUICK"))
            return count > 21;
        if (key == QLatin1String("HUD_SPEED"))
            return count > 19;
        return true;
    }
    return m_featureKeys.contains(key);
}

bool ReceiverConfigManager::motionSensorsEnabled() const
{
    if (isUsbConnected() && m_synced && m_featureKeys.contains(QStringLiteral("MOTION_SENSORS")))
        return m_reported.motionSensors;
    if (m_elrs->isFound())
        return m_elrs->value(kMotionSensorsParam) == 1;
    return false;
}

// ---- Texts ----------------------------------------------------------------------------------

QString ReceiverConfigManager::statusText() const
{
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
    if (m_probing)
        return tr("Reading the receiver…");
    const QString firmware = m_firmwareVersion.isEmpty()
        ? QString()
        : tr(" · firmware %1").arg(m_firmwareVersion);
    if (m_synced)
        return tr("Connected%1 · settings applied").arg(firmware);
    if (!m_firmwareVersion.isEmpty() && majorVersion(m_firmwareVersion) < 4)
        return tr("Connected%1 · this receiver has no GPS/IMU settings").arg(firmware);
    if (m_noReply)
        return tr("Connected · no reply to settings commands (older receiver?)");
    return tr("Connected%1").arg(firmware);
}

QString ReceiverConfigManager::usbStatusText() const
{
    return isUsbConnected() ? statusText() : tr("Not connected");
}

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
    if (!usesOlderReceiver()) {
        if (m_elrs->searchFailed())
            return tr("Connected · its settings are not reachable over ELRS yet, trying again "
                      "(needs receiver firmware 4.3.0 or later)");
        return tr("Connected");
    }
    if (m_directWritePending)
        return tr("Connected · sending the receiver settings…");
    if (m_osdUnanswered)
        return tr("Connected · the receiver did not answer the OSD setting (it needs VEQ "
                  "receiver firmware 1.8.0 or later). It is sent again next time.");
    if (m_hudUnanswered)
        return tr("Connected · the receiver did not answer the HUD speed settings (they need "
                  "VEQ receiver firmware 1.9.1 or later). They are sent again next time.");
    return tr("Connected");
}

QString ReceiverConfigManager::gpsStatusText() const
{
    const QString radioText = m_elrs->isFound() ? m_elrs->text(kGpsStatusParam) : QString();
    static const QRegularExpression pattern(
        QStringLiteral("^(Fix|No fix), (\\d+) sats(?:, antenna (open|short))?$"));
    const QRegularExpressionMatch m = pattern.match(radioText);
    QString antenna;
    if (m.hasMatch() && m.captured(3) == QLatin1String("open"))
        antenna = tr(" · antenna not detected, check the GPS antenna cable");
    else if (m.hasMatch() && m.captured(3) == QLatin1String("short"))
        antenna = tr(" · antenna short circuit");

    const Profile *p = profile();
    const bool gpsOff = p && !p->receiverSettings.gpsEnabled;
    if (!gpsOff && m_host) {
        const TelemetryState *telemetry = m_host->telemetryState();
        const qint64 age = telemetry->gpsFixAgeMs();
        if (isCarLinked() && age >= 0 && age < GpsFixFreshMs)
            return tr("fix, %1 satellites").arg(telemetry->lastGpsFix().satellites);
        const int searching = telemetry->gpsSearchingSatellites();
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
    return radioText == QLatin1String("Off") ? tr("off on the receiver") : QString();
}

// ---- Actions --------------------------------------------------------------------------------

void ReceiverConfigManager::resync()
{
    if (!isUsbConnected())
        return;
    restartProbe();
    emit stateChanged();
}

void ReceiverConfigManager::restartProbe()
{
    m_probing = true;
    m_applySent = false;
    m_synced = false;
    m_telemSeen = false;
    m_osdSeen = false;
    m_noReply = false;
    m_featureKeys.clear();
    m_sendQueue.clear();
    m_applyPasses = 0;
    m_probeTimer->stop();
    // One pending probe at a time, however often this is asked for.
    m_probeDelayTimer->start();
}

void ReceiverConfigManager::searchElrs()
{
    m_elrs->startSearch();
}

void ReceiverConfigManager::noteTelemetryFrame(uint8_t frameType)
{
    if (frameType != CrsfProtocol::Gps && frameType != CrsfProtocol::Attitude
        && frameType != CrsfProtocol::CarMotion && frameType != CrsfProtocol::CarMotionCompact)
        return;
    const Profile *p = profile();
    if (!p || p->vehicleType != QLatin1String("rc_car"))
        return;
    m_elrs->setRetryWaitMs(p->receiverCaps.elrsRetryMs());
    m_elrs->noteActivity();

    // Read again: the search that may have started can have stored the caps.
    ReceiverCaps caps = receiverCaps();
    bool &flag = frameType == CrsfProtocol::Gps ? caps.gps : caps.imu;
    if (flag || !profile())
        return;
    flag = true;
    storeReceiverCaps(caps);
}

} // namespace rigvane
