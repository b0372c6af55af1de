// The receiver operations: gyro calibration, IMU mounting detection in two steps and the
// change between car and helicopter mode, each over the console or over the radio.
#include "receiver/receiverconfigoperations.h"

#include "core/transmitterlink.h"
#include "receiver/receiverconfigconsole.h"
#include "receiver/receiverconfigradio.h"
#include "receiver/receiverconfigstate.h"
#include "receiver/receiverelrslink.h"
#include "receiver/receiverparameters.h"

#include <QTimer>

namespace rigvane {

namespace {

using namespace receiverparameters;

// Values written to the gyro command, and the statuses it reports.
constexpr uint8_t kCommandStart = 1;
// The answer to kStatusConfirm. Commands and statuses are separate sets of numbers: status 3 asks
// for a confirmation, and command 4 gives it.
constexpr uint8_t kCommandConfirm = 4;
constexpr uint8_t kCommandCancel = 5;
// Written while the status is kStatusExecuting, to have the receiver report its status once more.
constexpr uint8_t kCommandPoll = 6;
constexpr int kStatusReady = 0;
constexpr int kStatusExecuting = 2;
constexpr int kStatusConfirm = 3;

// A negative value stands for not known and gives an empty name. Of the rest, 0 is the car and
// everything else the helicopter.
QString modeName(int value)
{
    if (value < 0)
        return QString();
    return value == 0 ? QStringLiteral("car") : QStringLiteral("heli");
}

} // namespace

// The manager is the QObject parent and owns this object. The state is held by reference and
// shared with the other parts, so a value read from it can change between two calls.
ReceiverConfigOperations::ReceiverConfigOperations(ReceiverConfigManager *manager,
                                                   ReceiverConfigState &state)
    : QObject(manager)
    , m_manager(manager)
    , m_state(state)
{
    using M = ReceiverConfigManager;
    m_gyroTimer = makeReceiverTimer(this, "receiverGyroTimer", true, M::GyroTimeoutMs);
    m_gyroConsoleTimer = makeReceiverTimer(this, "receiverGyroConsoleTimer", true, M::GyroConsoleMs);
    m_gyroPollTimer = makeReceiverTimer(this, "receiverGyroPollTimer", true, M::GyroPollDelayMs);
    m_mountingTimer = makeReceiverTimer(this, "receiverMountingTimer", true, M::MountingTimeoutMs);
    m_mountingSettleTimer =
        makeReceiverTimer(this, "receiverMountingSettleTimer", true, M::MountingSettleMs);
    m_modeTimer = makeReceiverTimer(this, "receiverModeTimer", true, M::ModeTimeoutMs);
    m_typeCheckTimer = makeReceiverTimer(this, "receiverTypeCheckTimer", true, M::TypeCheckDelayMs);
    // Timeouts go to the manager's public slots, which call the methods of the same name here, so
    // a timeout can also be triggered through the manager without waiting.
    connect(m_mountingTimer, &QTimer::timeout, m_manager, &M::onMountingTimer);
    connect(m_gyroTimer, &QTimer::timeout, m_manager, &M::onGyroTimer);
    connect(m_gyroConsoleTimer, &QTimer::timeout, m_manager, &M::onGyroConsoleTimer);
    connect(m_gyroPollTimer, &QTimer::timeout, m_manager, &M::onGyroPollTimer);
    connect(m_mountingSettleTimer, &QTimer::timeout, m_manager, &M::onMountingSettleTimer);
    connect(m_modeTimer, &QTimer::timeout, m_manager, &M::onModeTimer);
    connect(m_typeCheckTimer, &QTimer::timeout, m_manager, &M::onTypeCheckTimer);
}

// ---- States ---------------------------------------------------------------------------------

void ReceiverConfigOperations::setGyro(TaskState state, const QString &text)
{
    m_gyroState = state;
    m_gyroText = text;
    emit m_manager->gyroCalChanged();
}

void ReceiverConfigOperations::setMounting(MountingState state, const QString &text)
{
    m_mountingState = state;
    m_mountingText = text;
    emit m_manager->mountingChanged();
}

void ReceiverConfigOperations::setMode(TaskState state, const QString &text)
{
    m_modeState = state;
    m_modeText = text;
    // The general signal is used because a running change also affects canSetReceiverMode and the
    // mode note, not just the text.
    emit m_manager->stateChanged();
}

// ---- Availability ---------------------------------------------------------------------------

bool ReceiverConfigOperations::canCalibrateGyro() const
{
    if (m_manager->isUsbConnected())
        return !m_manager->usesOlderReceiver();
    return m_state.elrs->state() == ReceiverElrsLink::State::Ready && !m_state.elrs->olderReceiver();
}

bool ReceiverConfigOperations::canDetectMounting() const
{
    if (m_manager->isUsbConnected())
        return true;
    // More than 16 is the same bound as the "fewer than 17" in detectMounting; the two must be
    // changed together.
    return m_state.elrs->isFound() && !m_state.elrs->olderReceiver() && m_state.elrs->paramCount() > 16;
}

bool ReceiverConfigOperations::canSetReceiverMode() const
{
    if (m_modeState == TaskState::Running)
        return false;
    if (m_manager->isUsbConnected())
        return m_state.featureKeys.contains(QStringLiteral("TYPE"));
    // The parameter must exist and its value must have been read: a receiver with 21 parameters
    // still gives false while the value is negative.
    if (m_state.elrs->isFound())
        return !m_state.elrs->olderReceiver() && m_state.elrs->paramCount() >= 21
            && m_state.elrs->value(kModeParam) >= 0;
    // Not found: a direct write may still reach it.
    return m_state.host && m_state.host->isRunning() && !m_state.host->transmitterLink()->isConfigMode()
        && m_state.elrs->state() == ReceiverElrsLink::State::Idle;
}

QString ReceiverConfigOperations::receiverModeName() const
{
    if (m_manager->isUsbConnected()) {
        if (!m_state.featureKeys.contains(QStringLiteral("TYPE")))
            return QString();
        // The console numbers the modes 1 and 2, while the radio parameter uses 0 and 1. An
        // unexpected type reads as car.
        return m_state.reportedType == 2 ? QStringLiteral("heli") : QStringLiteral("car");
    }
    if (m_state.elrs->isFound() && !m_state.elrs->olderReceiver())
        return modeName(m_state.elrs->value(kModeParam));
    // An older receiver's mode is remembered from a direct write that it confirmed, see
    // onDirectModeDone.
    return m_manager->usesOlderReceiver() ? modeName(m_olderModeValue) : QString();
}

// Finds the reason why the mode cannot be set. Since the first check returns None whenever it can,
// the cases below need not test that again.
ReceiverConfigOperations::ModeNote ReceiverConfigOperations::modeNote() const
{
    if (canSetReceiverMode() || m_modeState == TaskState::Running)
        return ModeNote::None;
    if (m_manager->isUsbConnected())
        return m_manager->isSyncing() ? ModeNote::Reading : ModeNote::NotReported;
    if (!m_state.elrs->isFound())
        return m_state.host && m_state.host->isRunning() ? ModeNote::Looking : ModeNote::StartTransmission;
    // The complement of the 21 parameters that canSetReceiverMode needs. What passes this point
    // has the parameter but no value for it yet, hence Reading.
    if (m_state.elrs->olderReceiver() || m_state.elrs->paramCount() <= 20)
        return ModeNote::NeedsFirmware;
    return ModeNote::Reading;
}

bool ReceiverConfigOperations::isReadingMode() const
{
    const ModeNote note = modeNote();
    // Running is tested by itself because modeNote gives None during a change.
    return m_modeState == TaskState::Running || note == ModeNote::Reading || note == ModeNote::Looking;
}

QString ReceiverConfigOperations::receiverModeNote() const
{
    switch (modeNote()) {
    case ModeNote::None:
        break;
    case ModeNote::Reading:
        return tr("Reading the receiver…");
    case ModeNote::NotReported:
        return tr("This receiver does not report its mode.");
    case ModeNote::Looking:
        return tr("Looking for the receiver…");
    case ModeNote::StartTransmission:
        return tr("Start transmission with the car on.");
    case ModeNote::NeedsFirmware:
        return tr("Needs receiver firmware 4.5.3 or later.");
    }
    return QString();
}

// ---- Gyro calibration -----------------------------------------------------------------------

bool ReceiverConfigOperations::calibrateGyro()
{
    // A receiver without the calibration would be reported calibrated after the fixed wait.
    if (m_gyroState == TaskState::Running || !canCalibrateGyro())
        return false;
    // Over the cable the command is a single line and a fixed wait ends the task. Over the radio
    // the start is only the first step of an exchange that onGyroReport carries on.
    if (m_manager->isUsbConnected()) {
        // A refused line returns before any state is set, so the result of an earlier calibration
        // stays on show.
        if (!m_manager->console()->sendCommand(QStringLiteral("IMU_CAL")))
            return false;
        // The console gives no answer: the receiver is done well within this wait.
        setGyro(TaskState::Running, tr("Calibrating: keep the car still…"));
        m_gyroConsoleTimer->start();
        return true;
    }
    m_state.elrs->requestWrite(kGyroParam, kCommandStart);
    setGyro(TaskState::Running, tr("Starting over ELRS…"));
    // One limit of 15 s for the whole exchange: neither a poll nor the confirmation starts it
    // again.
    m_gyroTimer->start();
    return true;
}

// The only timer that the cable path starts, so it alone takes the state out of Running there.
void ReceiverConfigOperations::onGyroConsoleTimer()
{
    if (m_gyroState == TaskState::Running)
        setGyro(TaskState::Done, tr("Gyro calibrated, yaw reset to 0"));
}

// Moves the radio calibration on by the status received. A typical run is start, status 3 answered
// with command 4, status 2 polled until it changes, then status 0 with the text "Done". A status
// not handled here changes nothing, and the overall limit ends the task.
void ReceiverConfigOperations::onGyroReport()
{
    if (m_gyroState != TaskState::Running)
        return;
    const int status = m_state.elrs->value(kGyroParam);
    const QString info = m_state.elrs->text(kGyroParam);
    if (status == kStatusExecuting) {
        // Waits 500 ms before asking again instead of writing at once, which would fill the link
        // with polls while the car is being measured.
        m_gyroPollTimer->start();
    } else if (status == kStatusConfirm) {
        m_state.elrs->requestWrite(kGyroParam, kCommandConfirm);
        setGyro(TaskState::Running, tr("Calibrating: keep the car still…"));
    } else if (status == kStatusReady) {
        // Status 0 says only that the command has ended, so the text has to tell success from
        // failure. Both timers stop first, so that neither a poll nor the time limit follows a
        // finished run.
        m_gyroTimer->stop();
        m_gyroPollTimer->stop();
        if (info == QLatin1String("Done"))
            setGyro(TaskState::Done, tr("Gyro calibrated, yaw reset to 0"));
        else if (info.isEmpty())
            setGyro(TaskState::Failed, tr("The receiver did not calibrate."));
        else
            setGyro(TaskState::Failed, tr("The receiver says: %1").arg(info));
    }
}

// The conditions are checked again because half a second has passed since the report: the task may
// have ended, the cable may have been plugged in or the link lost.
void ReceiverConfigOperations::onGyroPollTimer()
{
    if (m_gyroState == TaskState::Running && !m_manager->isUsbConnected() && m_state.elrs->isFound())
        m_state.elrs->requestWrite(kGyroParam, kCommandPoll);
}

void ReceiverConfigOperations::onGyroTimer()
{
    if (m_gyroState != TaskState::Running)
        return;
    // The poll is stopped before the cancel is written, so that no poll follows it. The cancel is
    // sent only if the radio can still reach the receiver.
    m_gyroPollTimer->stop();
    if (!m_manager->isUsbConnected() && m_state.elrs->isFound())
        m_state.elrs->requestWrite(kGyroParam, kCommandCancel);
    setGyro(TaskState::Failed, tr("Not finished: the car must stand still. Try again."));
}

// Called at each change of the link's state, so it acts only when a running calibration has lost
// the link. With the cable in, the radio link is not what the task is judged by. No cancel is
// sent, as there is nothing to receive it.
void ReceiverConfigOperations::onGyroLinkStateChanged()
{
    if (m_gyroState != TaskState::Running || m_state.elrs->isFound() || m_manager->isUsbConnected())
        return;
    m_gyroTimer->stop();
    // A poll left pending here could otherwise go out in the middle of a calibration started soon
    // after.
    m_gyroPollTimer->stop();
    setGyro(TaskState::Failed, tr("Lost the receiver during calibration."));
}

// ---- Mounting detection ---------------------------------------------------------------------

bool ReceiverConfigOperations::detectMounting(int step)
{
    if (m_mountingState == MountingState::Running || step < 0 || step > 1)
        return false;
    if (m_manager->isUsbConnected()) {
        if (!m_manager->console()->sendCommand(step == 0 ? QStringLiteral("IMU_ORIENT FLAT")
                                                         : QStringLiteral("IMU_ORIENT NOSEUP")))
            return false;
    } else {
        if (!m_state.elrs->isFound() || m_state.elrs->olderReceiver() || m_state.elrs->paramCount() < 17)
            return false;
        m_state.elrs->requestWrite(step == 0 ? kMountFlatParam : kMountNoseUpParam, 1);
    }
    // Kept so that a late report of the other step can be told apart and ignored.
    m_mountingStep = step;
    // A settle wait left over from an earlier run would otherwise mark a new step 1 as done before
    // its result is in.
    m_mountingSettleTimer->stop();
    setMounting(MountingState::Running, step == 0 ? tr("Reading the level…") : tr("Reading the tilt…"));
    m_mountingTimer->start();
    return true;
}

// Takes the result text of either mounting parameter. It is dropped while the cable is in, when it
// is empty, when nothing is running or when it belongs to the other step.
void ReceiverConfigOperations::onMountingReport(uint8_t param)
{
    const QString text = m_state.elrs->text(param);
    const int step = param == kMountNoseUpParam ? 1 : 0;
    if (m_manager->isUsbConnected() || text.isEmpty() || m_mountingState != MountingState::Running
        || step != m_mountingStep)
        return;
    // Text that begins with "OK" or is exactly "Saved" means success; anything else is handed on
    // as the reason of a failure.
    onMountingResult(step, text.startsWith(QLatin1String("OK")) || text == QLatin1String("Saved"), text);
}

void ReceiverConfigOperations::onMountingResult(int step, bool good, const QString &reason)
{
    // Stopped for good and bad results alike, so the 6 s limit covers only the wait for an answer
    // and not the pause between the steps or the settling.
    m_mountingTimer->stop();
    if (good && step == 0) {
        // No timer runs from here on: the user may take as long as needed before step 1.
        setMounting(MountingState::NeedNoseUp, tr("Now lift the FRONT of the car about 30° and hold it."));
        return;
    }
    if (good) {
        // The state stays Running although the receiver has accepted the tilt, because the car
        // still has to be put down. The settle timer turns it into Done after 3 s.
        setMounting(MountingState::Running, tr("Put the car down flat and keep it still…"));
        // The receiver has new axes now.
        if (m_manager->isUsbConnected())
            m_manager->console()->enqueueLine(QStringLiteral("GET_IMU_AXES"));
        else
            m_state.elrs->requestRead(kImuAxesParam);
        m_mountingSettleTimer->start();
        return;
    }
    // Compared in lower case and by parts, since one cause can be worded in two ways: "Not level"
    // and "Car not flat" both give the first hint. The first match wins, and an unknown reason is
    // shown as received.
    const QString lower = reason.toLower();
    auto has = [&lower](const char *a, const char *b) {
        return lower.contains(QLatin1String(a)) || lower.contains(QLatin1String(b));
    };
    QString text;
    if (has("not flat", "not level"))
        text = tr("The car is not flat and still. Put it on a flat surface and try again.");
    else if (has("nose more", "tilt not detected"))
        text = tr("No tilt seen: lift the front more (about 30°) and try again.");
    else if (has("step 1", "flat first"))
        text = tr("Start again from step 1.");
    else if (has("no imu", "imu not running"))
        text = tr("The receiver's IMU is not running.");
    else
        text = tr("The receiver says: %1").arg(reason);
    setMounting(MountingState::Failed, text);
}

void ReceiverConfigOperations::onMountingSettleTimer()
{
    // The step is checked as well, so that a step 0 still waiting for its answer is never reported
    // as calibrated.
    if (m_mountingState == MountingState::Running && m_mountingStep == 1)
        setMounting(MountingState::Done, tr("Calibrated."));
}

void ReceiverConfigOperations::onMountingTimer()
{
    if (m_mountingState == MountingState::Running)
        setMounting(MountingState::Failed, tr("No answer from the receiver. Try again."));
}

// ---- Mode change ----------------------------------------------------------------------------

int ReceiverConfigOperations::targetModeValue() const
{
    return m_targetMode == QLatin1String("heli") ? 1 : 0;
}

QString ReceiverConfigOperations::restartText() const
{
    return targetModeValue() == 1
        ? tr("Saved. The receiver restarts in helicopter mode (the car's link drops for a moment).")
        : tr("Saved. The receiver restarts in car mode (the car's link drops for a moment).");
}

// Starts a mode change by one of three paths: console lines, a parameter write on a found link, or
// direct writes. True means that it is under way or not needed; the outcome arrives later through
// the mode state.
bool ReceiverConfigOperations::setReceiverMode(const QString &mode)
{
    if ((mode != QLatin1String("heli") && mode != QLatin1String("car")) || !canSetReceiverMode())
        return false;
    // Already in the wanted mode: nothing is sent, which spares the receiver a restart, and the
    // mode state stays as it was.
    if (mode == receiverModeName())
        return true;
    m_targetMode = mode;
    const int value = targetModeValue();

    if (m_manager->isUsbConnected()) {
        // The type is queued before the restart that brings it into effect. For "heli" the value
        // is 1, so the line reads "SET_TYPE 2".
        m_manager->console()->enqueueLine(QStringLiteral("SET_TYPE %1").arg(value + 1));
        m_manager->console()->enqueueLine(QStringLiteral("REBOOT"));
        // A type reply that comes in before the check starts must not be taken as the answer to
        // this change.
        m_awaitingTypeReply = false;
        setMode(TaskState::Running, tr("Saving. The receiver restarts…"));
        m_typeCheckTimer->start();
        return true;
    }
    if (m_manager->isOverElrs()) {
        m_state.elrs->requestWrite(kModeParam, uint8_t(value));
        setMode(TaskState::Running, tr("Sending to the receiver over ELRS…"));
        m_modeTimer->start();
        return true;
    }
    // Not found over the radio: single direct writes, the older receiver's own parameter first.
    m_pendingModeParams = m_manager->receiverCaps().isV4OrNewer() ? QList<uint8_t>{kModeParam}
                                                       : QList<uint8_t>{kOlderModeParam, kModeParam};
    // If the first write cannot start, the list is emptied so that no later result finds a
    // leftover entry, and the mode state is not touched.
    if (!m_state.elrs->directWrite(m_pendingModeParams.first(), uint8_t(value))) {
        m_pendingModeParams.clear();
        return false;
    }
    // The list holds only parameters not yet tried. No timer is started on this path:
    // onDirectModeDone ends the change once the outcome of the write is known.
    m_pendingModeParams.removeFirst();
    m_directModeChange = true;
    setMode(TaskState::Running, tr("Sending to the receiver over ELRS…"));
    return true;
}

void ReceiverConfigOperations::onTypeCheckTimer()
{
    if (m_modeState != TaskState::Running)
        return;
    // "REBOOT" usually drops a USB receiver's port: the check then waits for the TYPE reply
    // of the probe that follows a reconnect, and the timer ends the change either way.
    m_awaitingTypeReply = true;
    if (m_manager->isUsbConnected())
        m_manager->console()->enqueueLine(QStringLiteral("GET_TYPE"));
    // The 8 s limit begins only now, so a change over the cable can stay in Running for up to 11
    // s, counting the 3 s before this check.
    m_modeTimer->start();
}

void ReceiverConfigOperations::onTypeReply()
{
    if (m_modeState != TaskState::Running || !m_awaitingTypeReply)
        return;
    // Cleared at once, so only the first reply after the check decides and later ones from
    // ordinary probes are ignored.
    m_awaitingTypeReply = false;
    m_modeTimer->stop();
    // Compares in the console's numbering: for the helicopter the target is 1 and the reported
    // type must be 2. A different type still ends as Done, with a text that asks the user to
    // restart the receiver by hand.
    if (m_state.reportedType == targetModeValue() + 1)
        setMode(TaskState::Done, targetModeValue() == 1 ? tr("The receiver is in helicopter mode.")
                                                        : tr("The receiver is in car mode."));
    else
        setMode(TaskState::Done, tr("Saved. Turn the receiver off and on to apply it (receiver "
                                    "firmware before 4.5.3 / 1.9.2 does not restart by itself)."));
}

// Ends a change that got no answer, both for the type check over the cable and for the parameter
// write over the radio.
void ReceiverConfigOperations::onModeTimer()
{
    if (m_modeState != TaskState::Running)
        return;
    m_awaitingTypeReply = false;
    setMode(TaskState::Failed, tr("No answer from the receiver. Try again."));
}

// Judges the change by the mode parameter that the link now holds.
void ReceiverConfigOperations::onModeReport()
{
    if (m_modeState != TaskState::Running || m_manager->isUsbConnected())
        return;
    m_modeTimer->stop();
    // A change begun over the cable can end here if the cable was pulled meanwhile, so its pending
    // type check is cancelled as well.
    m_typeCheckTimer->stop();
    m_awaitingTypeReply = false;
    if (m_state.elrs->value(kModeParam) == targetModeValue())
        setMode(TaskState::Done, restartText());
    else
        setMode(TaskState::Failed, tr("The receiver kept its mode. Try again."));
}

// Receives the outcome of one direct write and either finishes the change or tries the next
// parameter. For an older receiver the older parameter goes first; if that is not confirmed,
// kModeParam is written with the same value.
void ReceiverConfigOperations::onDirectModeDone(uint8_t param, bool ok, int value)
{
    if (m_modeState == TaskState::Running) {
        const int want = targetModeValue();
        // An answer alone is not enough: the value returned must be the wanted one, or the next
        // parameter is tried.
        if (ok && value == want) {
            if (param == kOlderModeParam)
                m_olderModeValue = value;
            setMode(TaskState::Done, restartText());
        } else if (!m_pendingModeParams.isEmpty()
                   && m_state.elrs->directWrite(m_pendingModeParams.first(), uint8_t(want))) {
            m_pendingModeParams.removeFirst();
            // Returns before the clean-up below, because the change is still going on and its flag
            // must stay set.
            return;
        } else {
            // Reported as Done and not as Failed, since the receiver may have taken the value and
            // restarted without an answer getting through.
            setMode(TaskState::Done,
                    tr("Sent over ELRS, but no answer came back. If the receiver took it, it "
                       "restarts now: its blue LED is solid in car mode, on for 2 s then two "
                       "blinks in helicopter mode. It needs receiver firmware 4.5.3 (V4) or "
                       "1.9.2 (older receiver)."));
        }
    }
    // Ended here, or already by the answer of parameter 21 itself.
    m_pendingModeParams.clear();
    // Cleared before the signal and the push, so that both already find the mode change ended.
    m_directModeChange = false;
    emit m_manager->stateChanged();
    // With the direct writes for the mode over, the settings of an older receiver get their turn,
    // whether or not the mode change was confirmed.
    m_manager->radio()->pushOlderReceiverSettings();
}

} // namespace rigvane
