// The settings exchange over the radio: following the link, the receiver's parameters read
// into a settings record and the profile's values written back in passes, the periodic GPS
// status read, and the single direct writes that bring an older receiver its OSD and HUD
// speed values.
#include "receiver/receiverconfigradio.h"

#include "receiver/receiverconfigmanager.h"
#include "receiver/receiverconfigoperations.h"
#include "receiver/receiverconfigstate.h"

#include "receiver/receiverelrslink.h"
#include "receiver/receiverparameters.h"

#include <QTimer>

#include <algorithm>

namespace rigvane {

namespace {

using namespace receiverparameters;

// A rate's position here is the number the radio parameter carries, so 5 Hz travels as 4 and 10 Hz
// as 5. Reading goes by position and writing looks the rate up with indexOf(), so reordering the
// table changes both directions.
constexpr int kGpsRates[] = {0, 1, 2, 4, 5, 10};
constexpr int kMotionRates[] = {5, 10, 20, 25};

// The HUD speed model: a selection index i stands for base + i · step.
struct HudRow
{
    uint8_t param;
    // The parameter number for an older receiver's direct writes; param above serves the values
    // held by the link.
    uint8_t olderParam;
    int base;
    int step;
    // Valid indexes run from 0 to count - 1.
    int count;
    int ReceiverSettings::*field;
    // The value the older receiver last confirmed, kept in real units like field and not as an
    // index.
    int ReceiverCaps::*onBoard;
};

// With these rows top speed spans 10 to 150, acceleration 5 to 100 and braking 10 to 200. The
// olderParam numbers must stay within the 3 to 5 that onDirectWriteDone() lets through.
const HudRow kHudRows[] = {
    {18, 3, 10, 5, 29, &ReceiverSettings::hudTopKmh, &ReceiverCaps::hudTopOnBoard},
    {19, 4, 5, 5, 20, &ReceiverSettings::hudAccelKmhS, &ReceiverCaps::hudAccelOnBoard},
    {20, 5, 10, 10, 20, &ReceiverSettings::hudBrakeKmhS, &ReceiverCaps::hudBrakeOnBoard},
};

// Adding half a step rounds to the nearest index: for top speed, 43 gives (43 - 10 + 2) / 5 = 7,
// which stands for 45, while 42 gives 6, which stands for 40. Values outside the row's span end at
// its first or last index.
int hudIndex(const HudRow &row, int value)
{
    return std::clamp((value - row.base + row.step / 2) / row.step, 0, row.count - 1);
}

// Caps the index at the top end only, so the caller must rule out a negative one first.
int hudValue(const HudRow &row, int index)
{
    return row.base + std::min(index, row.count - 1) * row.step;
}

// Returns -1 for a value that is not in the table; the write helper in applySettingsOverElrs()
// drops negative values, so such a rate is not sent.
template<std::size_t N>
int indexOf(const int (&table)[N], int value)
{
    const auto it = std::find(std::begin(table), std::end(table), value);
    return it == std::end(table) ? -1 : int(it - std::begin(table));
}

} // namespace

ReceiverConfigRadio::ReceiverConfigRadio(ReceiverConfigManager *manager, ReceiverConfigState &state)
    : QObject(manager)
    , m_manager(manager)
    , m_state(state)
{
    // Both timers call into the manager and not into this object directly. The periodic one runs
    // from construction on, and onPeriodicTimer() itself decides whether there is anything to do;
    // the other waits for onCarLinkChanged().
    m_periodicTimer = makeReceiverTimer(this, "receiverPeriodicTimer", false,
                                        ReceiverConfigManager::PeriodicIntervalMs);
    m_olderPushTimer = makeReceiverTimer(this, "receiverOlderPushTimer", true,
                                         ReceiverConfigManager::OlderPushDelayMs);
    connect(m_periodicTimer, &QTimer::timeout, m_manager, &ReceiverConfigManager::onPeriodicTimer);
    connect(m_olderPushTimer, &QTimer::timeout, m_manager,
            &ReceiverConfigManager::pushOlderReceiverSettings);
    m_periodicTimer->start();
}

// ---- Reading and writing the receiver's parameters -----------------------------------------

ReceiverSettings ReceiverConfigRadio::settingsFromElrs() const
{
    // Starting from the profile means that a parameter the link holds no usable value for keeps
    // the profile's setting, and so does not show up as a difference later.
    ReceiverSettings s = m_manager->settings();
    auto flag = [this](uint8_t param, bool &field) {
        // A negative value means there is nothing to take over; any other value except 0 counts as
        // on.
        const int v = m_state.elrs->value(param);
        if (v >= 0)
            field = v != 0;
    };
    flag(kGpsEnabledParam, s.gpsEnabled);
    const int gpsRate = m_state.elrs->value(kGpsRateParam);
    // An index beyond the table leaves the profile's rate in place and avoids reading past the
    // array's end.
    if (gpsRate >= 0 && gpsRate < int(std::size(kGpsRates)))
        s.gpsRateHz = kGpsRates[gpsRate];
    flag(kGpsTelemParam, s.gpsTelem);
    flag(kImuTelemParam, s.imuTelem);
    flag(kMotionTelemParam, s.motionTelem);
    const int motionRate = m_state.elrs->value(kMotionRateParam);
    if (motionRate >= 0 && motionRate < int(std::size(kMotionRates)))
        s.motionRateHz = kMotionRates[motionRate];
    flag(kOsdParam, s.osdEnabled);
    flag(kMotionSensorsParam, s.motionSensors);
    flag(kMotionQuickParam, s.motionQuick);
    flag(kMotionCompactParam, s.motionCompact);
    for (const HudRow &row : kHudRows) {
        const int index = m_state.elrs->value(row.param);
        if (index >= 0)
            s.*row.field = hudValue(row, index);
    }
    return s;
}

// One pass: compares the profile with what the link holds and queues a write for each difference.
// onLinkIdle() later checks the outcome and may start another pass.
void ReceiverConfigRadio::applySettingsOverElrs()
{
    const ReceiverSettings want = m_manager->settings();
    const ReceiverSettings have = settingsFromElrs();
    bool queued = false;
    auto write = [&](uint8_t param, bool differs, int value) {
        // The negative check has to come before the cast, which would turn -1 into 255.
        if (!differs || value < 0)
            return;
        m_state.elrs->requestWrite(param, uint8_t(value));
        queued = true;
    };
    // The parameters checked with this are written only when the link already holds a value for
    // them.
    auto held = [this](uint8_t param) { return m_state.elrs->value(param) >= 0; };

    write(kGpsEnabledParam, want.gpsEnabled != have.gpsEnabled, int(want.gpsEnabled));
    write(kGpsRateParam, want.gpsRateHz != have.gpsRateHz, indexOf(kGpsRates, want.gpsRateHz));
    write(kGpsTelemParam, want.gpsTelem != have.gpsTelem, int(want.gpsTelem));
    write(kImuTelemParam, want.imuTelem != have.imuTelem, int(want.imuTelem));
    write(kMotionTelemParam, want.motionTelem != have.motionTelem, int(want.motionTelem));
    write(kMotionRateParam, want.motionRateHz != have.motionRateHz,
          indexOf(kMotionRates, want.motionRateHz));
    write(kOsdParam, want.osdEnabled != have.osdEnabled, int(want.osdEnabled));
    write(kMotionSensorsParam, held(kMotionSensorsParam) && want.motionSensors != have.motionSensors,
          int(want.motionSensors));
    write(kMotionQuickParam, held(kMotionQuickParam) && want.motionQuick != have.motionQuick,
          int(want.motionQuick));
    write(kMotionCompactParam, held(kMotionCompactParam) && want.motionCompact != have.motionCompact,
          int(want.motionCompact));
    for (const HudRow &row : kHudRows)
        write(row.param, held(row.param) && want.*row.field != have.*row.field,
              hudIndex(row, want.*row.field));

    // A pass counts only if it queued something. Writing makes the next onLinkIdle() compare
    // again; with nothing queued the exchange ends here.
    if (queued) {
        ++m_state.elrsApplyPasses;
        m_state.elrsSyncState = ReceiverConfigManager::ElrsSyncState::Writing;
    } else {
        m_state.elrsSyncState = ReceiverConfigManager::ElrsSyncState::InStep;
    }
    emit m_manager->stateChanged();
}

// Moves the exchange on whenever the link has worked off its queue: after Reading it starts the
// first pass, after Writing it checks the result, and in the other states it leaves things alone.
void ReceiverConfigRadio::onLinkIdle()
{
    if (m_state.elrs->state() != ReceiverElrsLink::State::Ready)
        return;
    if (m_manager->isUsbConnected()) {
        // The cable carries the settings; the radio only reads.
        m_state.elrsSyncState = ReceiverConfigManager::ElrsSyncState::InStep;
        emit m_manager->stateChanged();
        return;
    }
    if (m_state.elrsSyncState == ReceiverConfigManager::ElrsSyncState::Reading) {
        // The adopted values must be stored before applySettingsOverElrs() runs, since that takes
        // the manager's settings as the wanted ones and would otherwise write the old profile over
        // the receiver's values.
        if (!m_manager->settings().initialized) {
            // First contact: the profile takes the receiver's values, with the car's motion
            // telemetry switched on (force feedback and the motion rig live on it).
            ReceiverSettings s = settingsFromElrs();
            s.initialized = true;
            s.motionTelem = true;
            m_manager->storeSettings(s);
        }
        m_state.elrsApplyPasses = 0;
        applySettingsOverElrs();
        return;
    }
    if (m_state.elrsSyncState != ReceiverConfigManager::ElrsSyncState::Writing)
        return;

    const ReceiverSettings have = settingsFromElrs();
    if (!m_state.elrs->olderReceiver()) {
        // The status text follows the GPS switch once the receiver has acted on it.
        const QString status = m_state.elrs->text(kGpsStatusParam);
        const bool off = status == QLatin1String("Off");
        // Asks again while the text contradicts the switch: GPS on with "Off" still shown, GPS off
        // with anything else shown, or no text at all.
        if (status.isEmpty() || (have.gpsEnabled && off) || (!have.gpsEnabled && !off))
            m_state.elrs->requestRead(kGpsStatusParam);
    }
    if (!ReceiverConfigManager::sameSettings(have, m_manager->settings())) {
        // The limit ends the exchange with a receiver that refuses a value, which would otherwise
        // be written again without end.
        if (m_state.elrsApplyPasses < ReceiverConfigManager::MaxApplyPasses) {
            applySettingsOverElrs();
            return;
        }
        // The receiver keeps what it keeps: the profile follows it from here.
        ReceiverSettings s = have;
        s.initialized = true;
        m_manager->storeSettings(s);
    }
    m_state.elrsSyncState = ReceiverConfigManager::ElrsSyncState::InStep;
    emit m_manager->stateChanged();
}

void ReceiverConfigRadio::onPeriodicTimer()
{
    // The GPS status of parameter 5 is read again while no fresh fix says it all.
    if (m_state.elrs->state() != ReceiverElrsLink::State::Ready
        || m_state.elrsSyncState != ReceiverConfigManager::ElrsSyncState::InStep
        || m_state.elrs->olderReceiver() || !m_state.host)
        return;
    // A negative age is treated like a stale fix, so the status is read in both cases.
    const qint64 age = m_state.host->telemetryState()->gpsFixAgeMs();
    if (age < 0 || age >= ReceiverConfigManager::GpsFixFreshMs)
        m_state.elrs->requestRead(kGpsStatusParam);
}

// ---- Reactions ------------------------------------------------------------------------------

void ReceiverConfigRadio::onLinkStateChanged()
{
    switch (m_state.elrs->state()) {
    case ReceiverElrsLink::State::Reading:
        // A new read starts the exchange over with a full set of passes.
        m_state.elrsSyncState = ReceiverConfigManager::ElrsSyncState::Reading;
        m_state.elrsApplyPasses = 0;
        break;
    // Ready alone changes nothing here; onLinkIdle() takes the step once the reads are done.
    case ReceiverElrsLink::State::Ready:
        break;
    case ReceiverElrsLink::State::Idle:
    case ReceiverElrsLink::State::Searching:
        m_state.elrsSyncState = ReceiverConfigManager::ElrsSyncState::None;
        // With the cable connected the axes are kept, matching onLinkValueChanged(), which ignores
        // the radio's axes then.
        if (!m_manager->isUsbConnected())
            m_state.imuAxes.clear();
        break;
    }
    // Stores the firmware only when it differs, so repeated state changes do not store the same
    // capabilities again.
    if (m_state.elrs->isFound() && !m_state.elrs->firmware().isEmpty() && m_state.profile()
        && m_state.elrs->firmware() != m_manager->receiverCaps().firmware) {
        ReceiverCaps caps = m_manager->receiverCaps();
        caps.firmware = m_state.elrs->firmware();
        m_manager->storeReceiverCaps(caps);
    }
    emit m_manager->stateChanged();
}

void ReceiverConfigRadio::onLinkValueChanged(uint8_t param)
{
    switch (param) {
    case kImuAxesParam: {
        if (m_manager->isUsbConnected())
            return;
        const QString text = m_state.elrs->text(kImuAxesParam);
        const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The first part loses its leading character: "F+X +Y +Z" becomes "FWD=+X LEFT=+Y UP=+Z".
        // A text without exactly three parts is shown as it came.
        if (parts.size() == 3)
            m_state.imuAxes = QStringLiteral("FWD=%1 LEFT=%2 UP=%3")
                            .arg(parts.at(0).mid(1), parts.at(1), parts.at(2));
        else
            m_state.imuAxes = text;
        emit m_manager->stateChanged();
        break;
    }
    case kGyroParam:
        m_manager->operations()->onGyroReport();
        break;
    case kMountFlatParam:
    case kMountNoseUpParam:
        m_manager->operations()->onMountingReport(param);
        break;
    case kModeParam:
        m_manager->operations()->onModeReport();
        // The mode name follows the parameter.
        emit m_manager->stateChanged();
        break;
    case kGpsStatusParam:
        emit m_manager->stateChanged();
        break;
    default:
        break;
    }
}

void ReceiverConfigRadio::onCarLinkChanged(bool linked)
{
    const Profile *p = m_state.profile();
    if (linked && p && p->vehicleType == QLatin1String("rc_car")) {
        if (p->receiverCaps.isV4OrNewer()) {
            m_state.elrs->setRetryWaitMs(p->receiverCaps.elrsRetryMs());
            m_state.elrs->noteActivity();
        } else {
            // The older receiver is never found by a search: its values go out as direct
            // writes once the link has settled.
            m_state.osdUnanswered = false;
            m_state.hudUnanswered = false;
            // Starting a running timer begins its wait anew, so a link that comes back quickly
            // gets the full delay again.
            m_olderPushTimer->start();
        }
    }
    emit m_manager->stateChanged();
}

// ---- The older receiver's direct writes -----------------------------------------------------

void ReceiverConfigRadio::pushOlderReceiverSettings()
{
    // One direct write is in flight at a time; while one is pending this returns, and
    // onOlderWriteDone() calls it again.
    if (!m_manager->usesOlderReceiver() || m_manager->isUsbConnected() || m_state.directWritePending
        || !m_state.host || !m_state.host->isRunning() || !m_state.isCarLinked())
        return;
    const ReceiverSettings want = m_manager->settings();
    const ReceiverCaps caps = m_manager->receiverCaps();
    int param = -1;
    int value = 0;
    // The OSD switch goes first, then the first differing HUD row. An osdOnBoard other than 0 or 1
    // differs from both switch positions and so leads to a write.
    if (!m_state.osdUnanswered && caps.osdOnBoard != int(want.osdEnabled)) {
        param = kOsdParam;
        value = int(want.osdEnabled);
    } else if (!m_state.hudUnanswered) {
        for (const HudRow &row : kHudRows) {
            if (want.*row.field != caps.*row.onBoard) {
                param = row.olderParam;
                value = hudIndex(row, want.*row.field);
                break;
            }
        }
    }
    // A refused write leaves nothing marked as pending, so a later call can try again.
    if (param < 0 || !m_state.elrs->directWrite(uint8_t(param), uint8_t(value)))
        return;
    m_state.directWritePending = true;
    m_directWriteValue = value;
    emit m_manager->stateChanged();
}

void ReceiverConfigRadio::onDirectWriteDone(uint8_t param, bool ok, int value)
{
    // Mode change replies are sorted out first and go to the operations object; the remaining ones
    // count only while a settings write is pending.
    if ((param == 6 || param == kModeParam) && m_manager->operations()->isDirectModeChange()) {
        m_manager->operations()->onDirectModeDone(param, ok, value);
        return;
    }
    if (m_state.directWritePending && (param == kOsdParam || (param >= 3 && param <= 5)))
        onOlderWriteDone(param, ok, value);
}

void ReceiverConfigRadio::onOlderWriteDone(uint8_t param, bool ok, int value)
{
    m_state.directWritePending = false;
    // An answer with another value than the one written is a receiver that keeps its own:
    // like no answer, it is not asked again until the next car link or settings change.
    const bool kept = value != m_directWriteValue;
    // The comparison above needs the written value, so it is reset only afterwards.
    m_directWriteValue = -1;
    ReceiverCaps caps = m_manager->receiverCaps();
    if (param == kOsdParam) {
        if (!ok || (value != 0 && value != 1)) {
            m_state.osdUnanswered = true;
        } else {
            m_state.osdUnanswered = m_state.osdUnanswered || kept;
            // What the receiver reports is stored even if it differs from the written value;
            // osdUnanswered is then what stops the next push from writing it again.
            caps.osdOnBoard = value;
            m_manager->storeReceiverCaps(caps);
        }
    } else {
        // The search cannot come up empty, because onDirectWriteDone() passes on just the OSD
        // parameter and 3 to 5, and each of those three has a row.
        const HudRow &row = *std::find_if(std::begin(kHudRows), std::end(kHudRows),
                                          [param](const HudRow &r) { return r.olderParam == param; });
        if (!ok || value < 0 || value >= row.count) {
            m_state.hudUnanswered = true;
        } else {
            // The three HUD rows share this flag, so one refused value also holds back the other
            // two until it is cleared.
            m_state.hudUnanswered = m_state.hudUnanswered || kept;
            caps.*row.onBoard = row.base + value * row.step;
            m_manager->storeReceiverCaps(caps);
        }
    }
    // Goes on to the next differing value. The pending mark must be cleared and the capabilities
    // stored by now, or the push would return at once or repeat the same write.
    pushOlderReceiverSettings();
    emit m_manager->stateChanged();
}

} // namespace rigvane
