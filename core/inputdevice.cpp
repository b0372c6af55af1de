/*
 * Turns the raw state of one game controller into steady readings and passes force-feedback calls
 * to its effects. open() sets the device up and picks an axis mapping, then each poll reads the
 * raw state, normalises the axes, debounces the buttons and notes which axes have moved and where
 * they rest. The getters work on those stored readings under the readings lock alone. Effect calls
 * go through DeviceCall, which also makes up for a poll that was turned away while the device was
 * busy.
 */
#include "core/inputdevice.h"

#include "core/corelog.h"
#include "core/inputbackend.h"
#include "core/inputbackenddevice.h"
#include "core/inputsystem.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace rigvane {

namespace {

quintptr processWindowHandle = 0;

constexpr float Deadzone = 0.02f;
// On the normalised scale: an axis must get this far from the middle before its readings are
// believed.
constexpr float MoveThreshold = 0.1f;
constexpr int DebouncePolls = 4;
constexpr int CombinedCheckPoll = 30;
// Two polls in a row closer than this count as the axis resting; after RestPolls of them its
// position is judged.
constexpr float RestChange = 0.05f;
constexpr int RestPolls = 15;
// Caps the rest counter so that an axis left alone for hours cannot overflow it.
constexpr int MaxStableCount = 1000;
// A lost device answers "input lost" while it comes back; a backend that never stops saying
// so must not hang the transmit tick, so the re-acquire gives up after this many tries.
constexpr int MaxAcquireAttempts = 8;

// Maps 0..65535 to -1..1 with a dead zone round the middle. What lies outside the zone is
// stretched, so the output starts from 0 at its edge and still reaches 1: raw 49151 gives 0.5,
// then (0.5 - 0.02) / 0.98, about 0.49.
float normalise(qint32 raw)
{
    float v = float((double(raw) - 32767.5) / 32767.5);
    v = std::clamp(v, -1.0f, 1.0f);
    if (std::fabs(v) < Deadzone)
        return 0.0f;
    return std::copysign((std::fabs(v) - Deadzone) / (1.0f - Deadzone), v);
}

bool containsAny(const QString &text, std::initializer_list<const char *> fragments)
{
    for (const char *fragment : fragments) {
        if (text.contains(QLatin1String(fragment)))
            return true;
    }
    return false;
}

// map holds an axis index for each role, in the order steering, throttle, brake, clutch; -1 means
// the role has no axis. Steering is never inverted here, the three pedals share one flag.
AxisMapping makePreset(const char *name, std::array<int, 4> map, bool invertPedals, bool combined)
{
    AxisMapping m;
    m.presetName = QString::fromUtf8(name);
    m.map = map;
    m.inverted = {{false, invertPedals, invertPedals, invertPedals}};
    m.combinedPedals = combined;
    m.combinedPedalsCenter = 0.0f;
    return m;
}

} // namespace

InputDevice::InputDevice(QObject *parent)
    : QObject(parent)
    , m_effects(nullptr, m_info)
{
}

InputDevice::InputDevice(InputBackend *backend, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_effects(backend, m_info)
{
}

InputDevice::~InputDevice()
{
    // No signals from here: the parent (the controller) may already be half destroyed.
    closeDevice();
    // The system goes after the device it created, which closeDevice() has just let go.
    m_system.reset();
    m_systemCreated = false;
}

InputBackend *InputDevice::backend() const
{
    return m_backend ? m_backend : InputBackend::current();
}

QList<InputDeviceInfo> InputDevice::enumerateDevices()
{
    return enumerateDevices(InputBackend::current());
}

QList<InputDeviceInfo> InputDevice::enumerateDevices(InputBackend *backend)
{
    QList<InputDeviceInfo> list;
    if (!backend)
        return list;
    std::unique_ptr<InputSystem> system = backend->createSystem();
    if (!system)
        return list;
    QVector<InputDeviceInstance> instances;
    system->enumDevices(&instances);
    for (const InputDeviceInstance &instance : instances) {
        InputDeviceInfo info;
        // The position in this list is what open() takes. It holds only as long as the set of
        // devices does, since open() enumerates afresh.
        info.index = list.size();
        info.instanceName = instance.instanceName;
        info.productName = instance.productName;
        info.instanceGuid = instance.instanceGuid;
        info.productGuid = instance.productGuid;
        // The counts come from a device made by a second system of its own, as the
        // enumeration's own system is busy listing.
        if (std::unique_ptr<InputSystem> counter = backend->createSystem()) {
            std::unique_ptr<InputBackendDevice> device;
            if (inputSucceeded(counter->createDevice(instance.instanceGuid, &device)) && device) {
                InputCapabilities caps;
                // When the device cannot be created or asked, it is still listed, with the counts
                // left at their defaults.
                if (inputSucceeded(device->getCapabilities(&caps))) {
                    info.axes = caps.axes;
                    info.buttons = caps.buttons;
                    info.povs = caps.povs;
                    info.hasForceFeedback = caps.forceFeedback;
                }
            }
        }
        list.append(info);
    }
    return list;
}

void InputDevice::setWindowHandle(quintptr window)
{
    processWindowHandle = window;
}

quintptr InputDevice::windowHandle()
{
    return processWindowHandle;
}

// The first matching group wins, and fragments are in lower case because the name is lowered
// first. "Logitech G29" gets throttle on axis 5, brake on 3 and clutch on 4; with "PS3" in the
// name, throttle and brake share axis 4 and there is no clutch. An unknown name, even an empty
// one, gets the generic preset.
AxisMapping InputDevice::presetForProductName(const QString &productName)
{
    const QString name = productName.toLower();
    if (containsAny(name, {"moza", "fanatec"}))
        return makePreset("MOZA / Fanatec", {{0, 1, 2, 3}}, false, false);
    if (containsAny(name, {"logitech", "g29", "g920", "g923", "g27", "g25", "dfgt", "driving force"})) {
        if (name.contains(QLatin1String("ps3")))
            return makePreset("Logitech (PS3/PS4)", {{0, 4, 4, -1}}, false, true);
        return makePreset("Logitech", {{0, 5, 3, 4}}, true, false);
    }
    if (containsAny(name, {"thrustmaster", "t300", "t150", "t-gt", "t248", "t500", "tx ", "tmx"}))
        return makePreset("Thrustmaster", {{0, 4, 3, 6}}, true, false);
    return makePreset("Generic", {{0, 5, 3, 4}}, true, false);
}

// Creates the input system once and keeps it for later opens. open() calls this with the device
// lock already held, which works because the lock is recursive.
bool InputDevice::ensureDirectInput()
{
    const std::lock_guard lock(m_lock);
    if (m_system)
        return true;
    m_system = backend()->createSystem();
    m_systemCreated = m_system != nullptr;
    return m_systemCreated;
}

quintptr InputDevice::cooperativeWindow() const
{
    if (processWindowHandle)
        return processWindowHandle;
    if (const quintptr console = backend()->consoleWindow())
        return console;
    return backend()->desktopWindow();
}

bool InputDevice::open(int index)
{
    // Enumerated before anything is released, so a bad index leaves the present device open. Any
    // failure further down leaves this object closed.
    const QList<InputDeviceInfo> devices = enumerateDevices(backend());
    if (index < 0 || index >= devices.size())
        return false;

    release();
    std::unique_lock lock(m_lock);

    if (!ensureDirectInput())
        return false;

    std::unique_ptr<InputBackendDevice> device;
    if (!inputSucceeded(m_system->createDevice(devices.at(index).instanceGuid, &device)) || !device)
        return false;

    const InputResult format = device->setJoystickDataFormat();
    const quintptr window = cooperativeWindow();
    // A failed format is carried over into level, and the cooperative level is then not attempted.
    const InputResult level = inputSucceeded(format)
        ? device->setCooperativeLevel(window, CooperativeLevel::NonExclusive | CooperativeLevel::Background)
        : format;
    if (!inputSucceeded(format) || !inputSucceeded(level))
        return false; // the device is released as it goes out of scope

    QVector<InputObject> objects;
    if (inputSucceeded(device->enumObjects(&objects))) {
        for (const InputObject &object : std::as_const(objects)) {
            // normalise() counts on this range; with another one the middle and the ends would be
            // wrong.
            if (object.kind == InputObject::Axis)
                device->setAxisRange(object.typeId, 0, 65535);
        }
    }
    // The result is not checked: a poll that fails acquires the device again.
    device->acquire();

    InputCapabilities caps;
    if (inputSucceeded(device->getCapabilities(&caps))) {
        m_info.axes = caps.axes;
        m_info.buttons = caps.buttons;
        m_info.povs = caps.povs;
        m_info.hasForceFeedback = caps.forceFeedback;
    }

    // From here on nothing fails: the device is this object's.
    m_effects.setDevice(device.get());
    // Comes after setDevice(), as the effects need the device to work on.
    if (m_info.hasForceFeedback)
        m_effects.acquireExclusive(window);
    else
        m_effects.clearExclusive();

    InputDeviceInstance instance;
    if (inputSucceeded(device->getDeviceInfo(&instance))) {
        m_deviceName = instance.instanceName;
        m_info.instanceName = instance.instanceName;
        m_info.productName = instance.productName;
        m_info.instanceGuid = instance.instanceGuid;
        m_info.productGuid = instance.productGuid;
    }

    {
        // The device and its valid flag change under one hold of the readings lock, so
        // isConnected() cannot see one without the other.
        const std::lock_guard state(m_stateLock);
        m_device = std::move(device);
        m_info.index = index;
        m_valid = true;
    }

    // Needs the product name filled in above, and replaces whatever mapping was set before.
    setAxisMapping(presetForProductName(m_info.productName));
    // Copied while the lock is held. The lock is then dropped before the signals, so a slot may
    // call back into this object or wait for another thread that needs it.
    const QString name = m_deviceName;
    lock.unlock();

    emit connectedChanged(true);
    emit deviceNameChanged(name);
    return true;
}

// Order matters: the effects are released while their device still exists, then they lose their
// pointer to it, and only then is the device destroyed. It emits nothing, which lets the
// destructor use it; release() adds the signals.
void InputDevice::closeDevice()
{
    const std::lock_guard lock(m_lock);
    {
        // A device call as every effect call is: a poll the loop asked for meanwhile runs
        // on its way out, before the device goes.
        const DeviceCall call(this);
        m_effects.release();
    }
    m_effects.setDevice(nullptr);
    const std::lock_guard state(m_stateLock);
    if (m_device) {
        m_device->unacquire();
        m_device.reset();
    }
    m_axes.fill(0.0f);
    m_buttons.fill(false);
    m_hats.fill(-1);
    m_valid = false;
    m_info = InputDeviceInfo();
    m_deviceName.clear();
}

// open() passes through here too, so listeners see connectedChanged(false) before true, even when
// no device was open.
void InputDevice::release()
{
    closeDevice();
    emit connectedChanged(false);
    emit deviceNameChanged(QString());
}

void InputDevice::shutdown()
{
    release();
    const std::lock_guard lock(m_lock);
    // The next open() creates a new system through ensureDirectInput().
    m_system.reset();
    m_systemCreated = false;
}

// A failed poll clears only m_valid and keeps the device, so a later poll that succeeds makes this
// true again.
bool InputDevice::isConnected() const
{
    const std::lock_guard state(m_stateLock);
    return m_device && m_valid;
}

void InputDevice::setAxisMapping(const AxisMapping &mapping)
{
    const std::lock_guard lock(m_lock);
    const std::lock_guard state(m_stateLock);
    m_mapping = mapping;
    const int steeringAxis = m_mapping.map[0];
    // Steering rests in the middle, so it counts as moved from the start; otherwise pollLocked()
    // would report an untouched wheel as -1, full lock. A combined pedal axis rests in the middle
    // as well and gets the same treatment below.
    if (steeringAxis >= 0 && steeringAxis < AxisCount)
        m_moved[size_t(steeringAxis)] = true;
    if (m_mapping.combinedPedals) {
        const int throttleAxis = m_mapping.map[1];
        if (throttleAxis >= 0 && throttleAxis < AxisCount)
            m_moved[size_t(throttleAxis)] = true;
    }
    // A new mapping gets its own check of the combined pedals, counted from its first poll.
    m_combinedCheckCount = 0;
    m_combinedCheckDone = false;
}

AxisMapping InputDevice::axisMapping() const
{
    const std::lock_guard state(m_stateLock);
    return m_mapping;
}

void InputDevice::poll()
{
    PollResult result;
    {
        const std::lock_guard lock(m_lock);
        result = pollLocked();
    }
    emitPollResult(result);
}

bool InputDevice::pollIfFree()
{
    std::unique_lock lock(m_lock, std::try_to_lock);
    if (!lock.owns_lock()) {
        // The request stays set until an outermost DeviceCall ends and takes it up.
        m_pollWanted.store(true);
        return false;
    }
    const PollResult result = pollLocked();
    lock.unlock();
    emitPollResult(result);
    return true;
}

// Called with the device lock released. Having no device emits nothing; only a failed poll reports
// a disconnect.
void InputDevice::emitPollResult(PollResult result)
{
    if (result == PollResult::Lost)
        emit deviceDisconnected();
    else if (result == PollResult::Polled)
        emit stateChanged();
}

InputDevice::DeviceCall::DeviceCall(InputDevice *device)
    : m_device(device)
{
    m_device->m_lock.lock();
    // Counted after locking, so the lock guards the depth and it needs no atomic.
    ++m_device->m_callDepth;
}

// An inner call stops at the depth test and leaves the request for the outermost one. The exchange
// clears the flag as it reads it, so several requests made during one call cost one poll. That
// poll runs before the unlock, as pollLocked() needs the lock held.
InputDevice::DeviceCall::~DeviceCall()
{
    // The poll's signals are left out here: a lost device reads as not connected, which the
    // loop's next tick acts on, and its next own poll tells the screens.
    if (--m_device->m_callDepth == 0 && m_device->m_pollWanted.exchange(false))
        m_device->pollLocked();
    m_device->m_lock.unlock();
}

// The caller holds the device lock. The device is read first, without the readings lock, into
// m_raw, which is used nowhere else; the readings lock is then taken once for the whole update, so
// a reader cannot meet half of a poll.
InputDevice::PollResult InputDevice::pollLocked()
{
    const auto markValid = [this](bool valid) {
        const std::lock_guard state(m_stateLock);
        m_valid = valid;
    };
    if (!m_device) {
        markValid(false);
        return PollResult::NoDevice;
    }

    if (!inputSucceeded(m_device->poll())) {
        InputResult r = m_device->acquire();
        // Only "input lost" is tried again, up to 8 acquires counting the first; another error
        // ends the loop at once. After a successful acquire the poll has to work too, or the
        // device counts as lost.
        for (int attempt = 1; r == InputResults::InputLost && attempt < MaxAcquireAttempts; ++attempt)
            r = m_device->acquire();
        if (!inputSucceeded(r) || !inputSucceeded(m_device->poll())) {
            markValid(false);
            return PollResult::Lost;
        }
    }

    if (!inputSucceeded(m_device->getDeviceState(&m_raw))) {
        markValid(false);
        return PollResult::Lost;
    }

    // The device calls are done; from here on only the readings change.
    const std::lock_guard state(m_stateLock);
    m_valid = true;

    // Axis index order: X, Rx, Ry, Rz, Y, Z, slider 0, slider 1.
    const std::array<qint32, AxisCount> raw{{m_raw.x, m_raw.rx, m_raw.ry, m_raw.rz, m_raw.y,
                                              m_raw.z, m_raw.slider[0], m_raw.slider[1]}};
    for (size_t i = 0; i < size_t(AxisCount); ++i) {
        float v = normalise(raw[i]);
        // A pedal that reports mid-scale until first pressed reads as released.
        if (!m_moved[i]) {
            // Raw 32768 falls in the dead zone, gives 0 and is reported as -1. Raw 40000 gives
            // about 0.2, which is over the threshold, so from then on the true value is used, even
            // back in the middle.
            if (std::fabs(v) > MoveThreshold)
                m_moved[i] = true;
            else
                v = -1.0f;
        }
        m_axes[i] = v;
    }

    // Runs after all axes are updated, since it judges the value just stored.
    runCombinedPedalsCheck();

    for (size_t i = 0; i < size_t(ButtonCount); ++i) {
        // The high bit of the button byte says pressed.
        const bool pressed = (m_raw.buttons[i] & 0x80) != 0;
        if (pressed == m_buttons[i]) {
            // The counter holds how many polls in a row disagreed with the reported state. One
            // that agrees starts it over, so a button changes on the fourth disagreeing poll, for
            // press and release alike.
            m_buttonCounters[i] = 0;
        } else if (++m_buttonCounters[i] >= DebouncePolls) {
            m_buttons[i] = pressed;
            m_buttonCounters[i] = 0;
        }
    }

    for (size_t i = 0; i < size_t(HatCount); ++i) {
        const quint32 value = m_raw.pov[i];
        // A low word of all ones means the hat is centred. Other values are hundredths of a
        // degree: 9000 becomes 90.
        m_hats[i] = (value & 0xFFFFu) == 0xFFFFu ? -1 : int(value / 100u);
    }

    for (size_t i = 0; i < size_t(AxisCount); ++i) {
        if (!m_moved[i])
            continue;
        // Finds out whether an axis rests in the middle like a stick or at an end like a pedal.
        // After 15 close polls a value under 0.3 marks it centred and one over 0.85 clears that;
        // in between the earlier verdict stands. Each poll is compared with the one before, so a
        // slow drift also counts as rest.
        const float v = m_axes[i];
        if (std::fabs(v - m_previous[i]) < RestChange) {
            if (m_stableCount[i] < MaxStableCount)
                ++m_stableCount[i];
            if (m_stableCount[i] >= RestPolls) {
                if (std::fabs(v) < 0.3f)
                    m_centred[i] = true;
                else if (std::fabs(v) > 0.85f)
                    m_centred[i] = false;
            }
        } else {
            m_stableCount[i] = 0;
        }
        m_previous[i] = v;
    }
    return PollResult::Polled;
}

// Looks once, on the 30th poll after a mapping is set, whether the shared pedal axis rests where
// the preset says. With a centre of 0, an axis reading 1.0 is more than 0.5 away, so the combined
// mode is switched off and mappedAxis() reads the pedals as plain axes. The caller holds both
// locks, as this changes the mapping.
void InputDevice::runCombinedPedalsCheck()
{
    if (!m_mapping.combinedPedals || m_combinedCheckDone)
        return;
    if (++m_combinedCheckCount < CombinedCheckPoll)
        return;
    const int axis = m_mapping.map[1];
    if (axis >= 0 && axis < AxisCount) {
        const float centre = std::clamp(m_mapping.combinedPedalsCenter, -0.95f, 0.95f);
        const float value = m_axes[size_t(axis)];
        if (std::fabs(value - centre) > 0.5f) {
            qCWarning(lcInput).noquote() << "InputDevice: combinedPedals disabled — axis" << axis << "rests at"
                                 << value << "but preset declares center" << centre
                                 << "(preset likely misapplied)";
            m_mapping.combinedPedals = false;
        }
    }
    m_combinedCheckDone = true;
}

// Returns -1..1, where a released pedal is -1. An invalid role or an unmapped one gives 0.
float InputDevice::mappedAxis(int role) const
{
    const std::lock_guard state(m_stateLock);
    if (role < 0 || role >= AxisCount)
        return 0.0f;
    if (role >= 4)
        return m_axes[size_t(role)];
    const int axis = m_mapping.map[size_t(role)];
    if (axis < 0 || axis >= AxisCount)
        return 0.0f;
    const float a = m_axes[size_t(axis)];
    if (m_mapping.combinedPedals && (role == 1 || role == 2)) {
        // Keeps both divisors below at 0.05 or more.
        const float c = std::clamp(m_mapping.combinedPedalsCenter, -0.95f, 0.95f);
        // Each pedal owns one side of the centre, and inverted[1] swaps the sides. With centre 0,
        // not inverted and a = 0.5, throttle gets r = 0.5 and returns 0, while brake gets -0.5, is
        // cut to 0 and returns -1. At a = -1 brake returns 1 and throttle -1.
        const float r = ((role == 1) == m_mapping.inverted[1]) ? (c - a) / (c + 1.0f) : (a - c) / (1.0f - c);
        return std::clamp(std::max(r, 0.0f) * 2.0f - 1.0f, -1.0f, 1.0f);
    }
    return m_mapping.inverted[size_t(role)] ? -a : a;
}

float InputDevice::rawAxis(int index) const
{
    const std::lock_guard state(m_stateLock);
    return index >= 0 && index < AxisCount ? m_axes[size_t(index)] : 0.0f;
}

bool InputDevice::rawButton(int index) const
{
    const std::lock_guard state(m_stateLock);
    return index >= 0 && index < ButtonCount && m_buttons[size_t(index)];
}

// Gives -1 for an invalid hat, the same as for a centred one.
int InputDevice::povAngle(int hat) const
{
    const std::lock_guard state(m_stateLock);
    return hat >= 0 && hat < HatCount ? m_hats[size_t(hat)] : -1;
}

bool InputDevice::axisMoved(int index) const
{
    const std::lock_guard state(m_stateLock);
    return index >= 0 && index < AxisCount && m_moved[size_t(index)];
}

bool InputDevice::axisCentred(int index) const
{
    const std::lock_guard state(m_stateLock);
    return index >= 0 && index < AxisCount && m_centred[size_t(index)];
}

// Codes 0..127 are buttons, 128..143 four directions for each of four hats, 144..159 two halves
// for each of eight axes. Code 133 is hat 1, direction 1, so 45 to 135 degrees; code 145 is the
// negative half of axis 0. The readings lock is held throughout and taken again by the getters, so
// the answer comes from a single poll.
bool InputDevice::isButtonCodeActive(int code) const
{
    const std::lock_guard state(m_stateLock);
    if (code < 0)
        return false;
    if (code < 128)
        return rawButton(code);
    if (code < 144) {
        const int angle = povAngle((code - 128) / 4);
        if (angle < 0)
            return false;
        // Ends included: 45, 135, 225 and 315 degrees count for both neighbours.
        switch ((code - 128) % 4) {
        // This sector wraps past 360 degrees, hence "or" where the others use "and".
        case 0: return angle <= 45 || angle >= 315;
        case 1: return angle >= 45 && angle <= 135;
        case 2: return angle >= 135 && angle <= 225;
        default: return angle >= 225 && angle <= 315;
        }
    }
    if (code < 160) {
        const int axis = (code - 144) / 2;
        // A pedal rests at an end of its range and would otherwise hold one of its halves active
        // all the time.
        if (!axisMoved(axis) || !axisCentred(axis))
            return false;
        const float value = rawAxis(axis);
        return (code - 144) % 2 == 0 ? value >= 0.5f : value <= -0.5f;
    }
    return false;
}

// This and the effect methods below share one shape: DeviceCall takes the lock, the effects do the
// work, and a waiting poll runs after it. The result is formed before that poll.
bool InputDevice::initForceFeedback()
{
    const DeviceCall call(this);
    return m_effects.initForceFeedback();
}

bool InputDevice::setConstantForce(float x)
{
    const DeviceCall call(this);
    return m_effects.setConstantForce(x);
}

bool InputDevice::setSpring(float x)
{
    const DeviceCall call(this);
    return m_effects.setSpring(x);
}

bool InputDevice::setDamper(float x)
{
    const DeviceCall call(this);
    return m_effects.setDamper(x);
}

void InputDevice::stopSpring()
{
    const DeviceCall call(this);
    m_effects.stopSpring();
}

void InputDevice::stopConstantForce()
{
    const DeviceCall call(this);
    m_effects.stopConstantForce();
}

void InputDevice::stopDamper()
{
    const DeviceCall call(this);
    m_effects.stopDamper();
}

void InputDevice::setAutocenter(float value)
{
    const DeviceCall call(this);
    m_effects.setAutocenter(value);
}

void InputDevice::acquireExclusive(quintptr window)
{
    const DeviceCall call(this);
    m_effects.acquireExclusive(window);
}

FfbStatus InputDevice::ffbStatus()
{
    const DeviceCall call(this);
    FfbStatus status = m_effects.status();
    // Filled in here because this object knows whether the device answers. m_valid changes only
    // under the device lock, which is held, so the readings lock is not needed.
    status.deviceOpen = m_device && m_valid;
    return status;
}

} // namespace rigvane
