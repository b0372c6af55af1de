/*
 * Imitates an input device API in memory: devices, their states and call failures are set up on
 * the backend, and callers reach them through system, device and effect handles. A handle call
 * typically works out the result the device's condition would give, passes it to answer(), which
 * may put a scripted failure in its place and logs the call, and then acts only on success.
 * Handles keep a plain pointer to the backend, which must outlive them. Helpers lock m_lock again
 * while their caller holds it, so it has to be a recursive mutex.
 */
#include "core/scriptedinputbackend.h"

#include "core/inputbackenddevice.h"
#include "core/inputbackendeffect.h"
#include "core/inputsystem.h"

#include <chrono>
#include <thread>

namespace rigvane {

// m_id is the effect's index in m_effects. Entries are appended and not removed, so the index
// stays valid as the list grows, while a kept reference might not.
class ScriptedInputBackend::EffectHandle : public InputBackendEffect
{
public:
    EffectHandle(ScriptedInputBackend *backend, int id)
        : m_backend(backend)
        , m_id(id)
    {
    }

    // The entry stays in the list, marked released, so effects() can still show it. This happens
    // whatever answer() returns, and without delayEffectCall(), so a closed gate does not block
    // destruction.
    ~EffectHandle() override
    {
        const std::lock_guard lock(m_backend->m_lock);
        Effect &e = effect();
        e.running = false;
        e.released = true;
        m_backend->answer(record(Call::ReleaseEffect));
    }

    InputResult setParameters(const EffectParameters &parameters, quint32 flags) override
    {
        // Waits before taking m_lock: a call parked at the gate with the lock held would stop
        // other threads from reading the log or changing the script.
        m_backend->delayEffectCall();
        const std::lock_guard lock(m_backend->m_lock);
        // The log gets the whole parameter set and its flags, even when the call fails.
        Record r = record(Call::SetParameters);
        r.parameters = parameters;
        r.flags = flags;
        const InputResult result = m_backend->answer(r, natural());
        if (inputSucceeded(result)) {
            Effect &e = effect();
            // Only gain, magnitude and condition are merged. A duration or axis list passed here
            // shows in the log but leaves the stored effect unchanged.
            if (flags & EffectParameterFlags::Gain)
                e.parameters.gain = parameters.gain;
            if (flags & EffectParameterFlags::TypeSpecific) {
                e.parameters.constantMagnitude = parameters.constantMagnitude;
                e.parameters.condition = parameters.condition;
            }
            // This starts the effect without a Start entry in the log, so a search for Call::Start
            // alone misses it.
            if (flags & EffectParameterFlags::Start)
                e.running = true;
        }
        return result;
    }

    InputResult start(quint32 iterations, quint32 flags) override
    {
        m_backend->delayEffectCall();
        const std::lock_guard lock(m_backend->m_lock);
        Record r = record(Call::Start);
        r.flags = flags;
        // The iteration count is logged in the duration field; the effect's own duration is not
        // touched.
        r.parameters.duration = iterations;
        const InputResult result = m_backend->answer(r, natural());
        if (inputSucceeded(result))
            effect().running = true;
        return result;
    }

    InputResult stop() override
    {
        m_backend->delayEffectCall();
        const std::lock_guard lock(m_backend->m_lock);
        const InputResult result = m_backend->answer(record(Call::Stop), natural());
        if (inputSucceeded(result))
            effect().running = false;
        return result;
    }

private:
    // Needs m_lock held. Indexing the non-const list detaches it from copies handed out by
    // effects(), so those snapshots do not change.
    Effect &effect() { return m_backend->m_effects[m_id]; }

    Record record(Call call)
    {
        const std::lock_guard lock(m_backend->m_lock);
        Record r;
        r.device = effect().device;
        r.call = call;
        r.effect = m_id;
        r.effectType = effect().type;
        return r;
    }

    // The result before any scripted failure. Unplugging makes later calls fail but does not clear
    // the effect's running flag.
    InputResult natural()
    {
        const std::lock_guard lock(m_backend->m_lock);
        const Slot *s = m_backend->slot(effect().device);
        return s && s->attached ? InputResults::Ok : InputResults::InputLost;
    }

    ScriptedInputBackend *m_backend;
    int m_id;
};

// Keeps only the GUID and looks the slot up on each use, so a handle notices an unplug or a new
// state at once. Calls that describe the device go through present() and still succeed after an
// unplug; calls that need the hardware check the attached flag.
class ScriptedInputBackend::DeviceHandle : public InputBackendDevice
{
public:
    DeviceHandle(ScriptedInputBackend *backend, const QUuid &guid)
        : m_backend(backend)
        , m_guid(guid)
    {
    }

    ~DeviceHandle() override
    {
        const std::lock_guard lock(m_backend->m_lock);
        m_backend->answer(record(Call::ReleaseDevice));
    }

    InputResult getCapabilities(InputCapabilities *capabilities) override
    {
        const std::lock_guard lock(m_backend->m_lock);
        const InputResult result = m_backend->answer(record(Call::GetCapabilities), present());
        // On failure the caller's structure is left as it was.
        if (inputSucceeded(result)) {
            const Device &d = device();
            capabilities->axes = d.axes;
            capabilities->buttons = d.buttons;
            capabilities->povs = d.povs;
            capabilities->forceFeedback = d.forceFeedback;
        }
        return result;
    }

    InputResult setJoystickDataFormat() override
    {
        const std::lock_guard lock(m_backend->m_lock);
        return m_backend->answer(record(Call::SetDataFormat), present());
    }

    InputResult setCooperativeLevel(quintptr window, quint32 level) override
    {
        const std::lock_guard lock(m_backend->m_lock);
        Record r = record(Call::SetCooperativeLevel);
        r.window = window;
        r.flags = level;
        InputResult natural = present();
        // The whole flag value has to match: refusing level 5 does not refuse level 4.
        if (inputSucceeded(natural) && device().refusedLevels.contains(level))
            natural = InputResults::AccessDenied;
        return m_backend->answer(r, natural);
    }

    InputResult enumObjects(QVector<InputObject> *objects) override
    {
        const std::lock_guard lock(m_backend->m_lock);
        const InputResult result = m_backend->answer(record(Call::EnumObjects), present());
        if (inputSucceeded(result))
            *objects = objectList();
        return result;
    }

    InputResult setAxisRange(quint32 objectTypeId, qint32 minimum, qint32 maximum) override
    {
        const std::lock_guard lock(m_backend->m_lock);
        // The type id is logged in flags and the limits in the two axes entries. A minimum of
        // -1000 is stored as 4294966296 and casts back to -1000. The range is only logged; states
        // are returned unscaled.
        Record r = record(Call::SetAxisRange);
        r.flags = objectTypeId;
        r.parameters.axes = {{quint32(minimum), quint32(maximum)}};
        return m_backend->answer(r, present());
    }

    // Answers Unplugged for a detached device, where poll() and getDeviceState() answer InputLost.
    // Nothing remembers the acquisition, so reads do not depend on it.
    InputResult acquire() override
    {
        const std::lock_guard lock(m_backend->m_lock);
        const Slot *s = m_backend->slot(m_guid);
        return m_backend->answer(record(Call::Acquire),
                                 s && s->attached ? InputResults::Ok : InputResults::Unplugged);
    }

    InputResult unacquire() override
    {
        const std::lock_guard lock(m_backend->m_lock);
        return m_backend->answer(record(Call::Unacquire));
    }

    InputResult poll() override
    {
        const std::lock_guard lock(m_backend->m_lock);
        return m_backend->answer(record(Call::Poll), attachedOr(InputResults::InputLost));
    }

    InputResult getDeviceState(RawJoystickState *state) override
    {
        const std::lock_guard lock(m_backend->m_lock);
        const InputResult result = m_backend->answer(record(Call::GetDeviceState),
                                                     attachedOr(InputResults::InputLost));
        // The queue moves only on a successful read, so a scripted failure does not lose a state.
        // With A and B queued, three reads give A, B and B, because the last state taken stays in
        // the slot.
        if (inputSucceeded(result)) {
            Slot *s = m_backend->slot(m_guid);
            if (!s->queued.empty()) {
                s->state = s->queued.front();
                s->queued.pop_front();
            }
            *state = s->state;
        }
        return result;
    }

    InputResult getDeviceInfo(InputDeviceInstance *instance) override
    {
        const std::lock_guard lock(m_backend->m_lock);
        const InputResult result = m_backend->answer(record(Call::GetDeviceInfo), present());
        if (inputSucceeded(result)) {
            const Device &d = device();
            instance->instanceGuid = d.instanceGuid;
            instance->productGuid = d.productGuid;
            instance->instanceName = d.instanceName;
            instance->productName = d.productName;
        }
        return result;
    }

    InputResult setAutocenter(bool on) override
    {
        const std::lock_guard lock(m_backend->m_lock);
        Record r = record(Call::SetAutocenter);
        r.flags = on ? 1 : 0;
        return m_backend->answer(r, attachedOr(InputResults::InputLost));
    }

    // The log shows that a command was sent, not which one.
    InputResult sendForceFeedbackCommand(ForceFeedbackCommand) override
    {
        const std::lock_guard lock(m_backend->m_lock);
        return m_backend->answer(record(Call::SendForceFeedbackCommand), ffNatural());
    }

    InputResult createEffect(EffectType type, const EffectParameters &parameters,
                             std::unique_ptr<InputBackendEffect> *effect) override
    {
        m_backend->delayEffectCall();
        // The effect list and the scripted failures are shared with the other threads' calls.
        const std::lock_guard lock(m_backend->m_lock);
        Record r = record(Call::CreateEffect);
        r.effectType = type;
        r.parameters = parameters;
        InputResult natural = ffNatural();
        if (inputSucceeded(natural))
            natural = validateEffect(type, parameters);
        // The id is logged before the effect exists. If a scripted failure then turns the call
        // down, nothing is appended and the next effect created gets the same id.
        if (inputSucceeded(natural))
            r.effect = m_backend->m_effects.size();
        const InputResult result = m_backend->answer(r, natural);
        if (!inputSucceeded(result))
            return result;
        Effect e;
        e.id = m_backend->m_effects.size();
        e.device = m_guid;
        e.type = type;
        e.parameters = parameters;
        m_backend->m_effects.append(e);
        *effect = std::make_unique<EffectHandle>(m_backend, e.id);
        return result;
    }

private:
    // Needs a slot with this GUID. unplug() keeps the slot and only clears its attached flag, so
    // the description stays readable.
    const Device &device() const { return m_backend->slot(m_guid)->device; }

    QVector<InputObject> objectList() const
    {
        const std::lock_guard lock(m_backend->m_lock);
        const Device &d = device();
        return d.objects.isEmpty() ? objectsFromCounts(d) : d.objects;
    }

    Record record(Call call) const
    {
        const std::lock_guard lock(m_backend->m_lock);
        Record r;
        r.device = m_guid;
        r.call = call;
        return r;
    }

    // Descriptive calls still answer on a handle whose device was unplugged.
    InputResult present() const { return InputResults::Ok; }

    InputResult attachedOr(InputResult code) const
    {
        const std::lock_guard lock(m_backend->m_lock);
        const Slot *s = m_backend->slot(m_guid);
        return s && s->attached ? InputResults::Ok : code;
    }

    // Capability is checked before presence: an unplugged device without force feedback answers
    // NotImplemented, not InputLost.
    InputResult ffNatural() const
    {
        const std::lock_guard lock(m_backend->m_lock);
        if (!device().forceFeedback)
            return InputResults::NotImplemented;
        return attachedOr(InputResults::InputLost);
    }

    InputResult validateEffect(EffectType type, const EffectParameters &p) const
    {
        const std::lock_guard lock(m_backend->m_lock);
        const Device &d = device();
        if ((type == EffectType::Spring && !d.springSupported)
            || (type == EffectType::Damper && !d.damperSupported))
            return InputResults::NotImplemented;
        const bool byOffset = (p.flags & EffectFlags::ObjectOffsets) != 0;
        const bool byId = (p.flags & EffectFlags::ObjectIds) != 0;
        // Axes must be named in exactly one way; with both flags or neither, byOffset equals byId
        // and the effect is turned down.
        if (byOffset == byId || p.axisCount < 1 || p.axisCount > 2)
            return InputResults::InvalidParam;
        if ((byOffset && !d.effectsByOffset) || (byId && !d.effectsById))
            return InputResults::InvalidParam;
        const QVector<InputObject> objects = objectList();
        // Each named axis must be an actuator. A device described by counts alone has at most one,
        // its first axis, so an effect on X and Y ends at Y with InvalidParam.
        for (int i = 0; i < p.axisCount; ++i) {
            bool found = false;
            for (const InputObject &o : objects) {
                if (o.kind == InputObject::Axis && o.forceFeedbackActuator
                    && (byOffset ? o.offset : o.typeId) == p.axes[size_t(i)])
                    found = true;
            }
            if (!found)
                return InputResults::InvalidParam;
        }
        return InputResults::Ok;
    }

    ScriptedInputBackend *m_backend;
    QUuid m_guid;
};

class ScriptedInputBackend::System : public InputSystem
{
public:
    explicit System(ScriptedInputBackend *backend)
        : m_backend(backend)
    {
    }

    InputResult enumDevices(QVector<InputDeviceInstance> *devices) override
    {
        const std::lock_guard lock(m_backend->m_lock);
        Record r;
        r.call = Call::EnumDevices;
        const InputResult result = m_backend->answer(r);
        if (!inputSucceeded(result))
            return result;
        // Attached devices are added behind whatever the caller's list already holds; it is not
        // cleared first.
        for (const Slot &s : m_backend->m_slots) {
            if (!s.attached)
                continue;
            devices->append({s.device.instanceGuid, s.device.productGuid, s.device.instanceName,
                             s.device.productName});
        }
        return result;
    }

    InputResult createDevice(const QUuid &instanceGuid, std::unique_ptr<InputBackendDevice> *device) override
    {
        const std::lock_guard lock(m_backend->m_lock);
        Record r;
        // Set before answer() so that a failure scripted for this GUID also matches the creation
        // of its handle.
        r.device = instanceGuid;
        r.call = Call::CreateDevice;
        const Slot *s = m_backend->slot(instanceGuid);
        const InputResult result = m_backend->answer(
            r, s && s->attached ? InputResults::Ok : InputResults::DeviceNotRegistered);
        if (inputSucceeded(result))
            *device = std::make_unique<DeviceHandle>(m_backend, instanceGuid);
        return result;
    }

private:
    ScriptedInputBackend *m_backend;
};

ScriptedInputBackend::ScriptedInputBackend() = default;
ScriptedInputBackend::~ScriptedInputBackend() = default;

// Call without m_lock. The sleep comes before m_gateLock is taken, so a delayed call does not hold
// up holdEffectCalls().
void ScriptedInputBackend::delayEffectCall() const
{
    if (const int ms = m_effectDelayMs.load(); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    std::unique_lock gate(m_gateLock);
    if (!m_holdingEffectCalls)
        return;
    ++m_effectCallsHeld;
    // wait() gives up m_gateLock while blocked and tests the flag on each wake-up. If the gate
    // closes again before a woken call gets the lock, that call stays held and stays counted.
    m_gateOpened.wait(gate, [this] { return !m_holdingEffectCalls; });
    --m_effectCallsHeld;
}

void ScriptedInputBackend::holdEffectCalls(bool hold)
{
    {
        const std::lock_guard gate(m_gateLock);
        m_holdingEffectCalls = hold;
    }
    // Notifies after the lock is released, so woken calls need not wait for this thread to leave
    // it.
    if (!hold)
        m_gateOpened.notify_all();
}

// Adding a GUID a second time makes a slot that lookups do not reach, since slot() returns the
// first match.
void ScriptedInputBackend::addDevice(const Device &device)
{
    const std::lock_guard lock(m_lock);
    Slot s;
    s.device = device;
    m_slots.push_back(s);
}

void ScriptedInputBackend::unplug(const QUuid &instanceGuid)
{
    const std::lock_guard lock(m_lock);
    if (Slot *s = slot(instanceGuid))
        s->attached = false;
}

void ScriptedInputBackend::setState(const QUuid &instanceGuid, const RawJoystickState &state)
{
    const std::lock_guard lock(m_lock);
    if (Slot *s = slot(instanceGuid)) {
        // Without this the next read would return the oldest queued state instead of the new one.
        s->queued.clear();
        s->state = state;
    }
}

// New states go behind those not read yet; an unknown GUID is ignored.
void ScriptedInputBackend::queueStates(const QUuid &instanceGuid, const QVector<RawJoystickState> &states)
{
    const std::lock_guard lock(m_lock);
    if (Slot *s = slot(instanceGuid))
        s->queued.insert(s->queued.end(), states.begin(), states.end());
}

// A positive times counts the failures, a negative one never runs out and 0 has no effect. A null
// device matches calls on any device.
void ScriptedInputBackend::failCall(Call call, InputResult code, int times, const QUuid &device)
{
    const std::lock_guard lock(m_lock);
    m_failures.append({call, device, code, times});
}

void ScriptedInputBackend::clearFailures()
{
    const std::lock_guard lock(m_lock);
    m_failures.clear();
}

void ScriptedInputBackend::setWindows(quintptr console, quintptr desktop)
{
    m_consoleWindow = console;
    m_desktopWindow = desktop;
}

// Returns a copy made under the lock, so the caller can walk it while other threads add entries.
QVector<ScriptedInputBackend::Record> ScriptedInputBackend::log() const
{
    const std::lock_guard lock(m_lock);
    return m_log;
}

void ScriptedInputBackend::clearLog()
{
    const std::lock_guard lock(m_lock);
    m_log.clear();
}

QVector<ScriptedInputBackend::Effect> ScriptedInputBackend::effects() const
{
    const std::lock_guard lock(m_lock);
    return m_effects;
}

QVector<ScriptedInputBackend::Record> ScriptedInputBackend::log(Call call) const
{
    const std::lock_guard lock(m_lock);
    QVector<Record> records;
    for (const Record &r : m_log) {
        if (r.call == call)
            records.append(r);
    }
    return records;
}

std::unique_ptr<InputSystem> ScriptedInputBackend::createSystem()
{
    const std::lock_guard lock(m_lock);
    Record r;
    r.call = Call::CreateSystem;
    if (!inputSucceeded(answer(r)))
        return nullptr;
    return std::make_unique<System>(this);
}

// The pointer leads into m_slots: use it only while m_lock is held and look it up again later.
ScriptedInputBackend::Slot *ScriptedInputBackend::slot(const QUuid &instanceGuid)
{
    for (Slot &s : m_slots) {
        if (s.device.instanceGuid == instanceGuid)
            return &s;
    }
    return nullptr;
}

// Needs m_lock held, as it changes both the failure list and the log. A scripted code replaces
// natural even when natural is itself a failure.
InputResult ScriptedInputBackend::answer(Record record, InputResult natural)
{
    record.timeMs = m_timeMs;
    record.result = natural;
    // The oldest matching entry wins and only that one counts down. With Poll set to fail twice
    // with one code and then once with another, polls one and two get the first code, poll three
    // the second, and poll four its natural result.
    for (Failure &f : m_failures) {
        if (f.call != record.call || f.remaining == 0)
            continue;
        if (!f.device.isNull() && f.device != record.device)
            continue;
        if (f.remaining > 0)
            --f.remaining;
        record.result = f.code;
        break;
    }
    m_log.append(record);
    return record.result;
}

QVector<InputObject> ScriptedInputBackend::objectsFromCounts(const Device &device)
{
    static constexpr quint32 axisOffsets[] = {
        RawJoystickState::OffsetX,  RawJoystickState::OffsetY,  RawJoystickState::OffsetZ,
        RawJoystickState::OffsetRx, RawJoystickState::OffsetRy, RawJoystickState::OffsetRz,
        RawJoystickState::OffsetSlider0, RawJoystickState::OffsetSlider1,
    };
    QVector<InputObject> objects;
    // The cap equals the length of axisOffsets, which keeps the index inside the table. Axis 2
    // gets OffsetZ and type id 0x102.
    for (int i = 0; i < std::min(device.axes, 8); ++i)
        objects.append({InputObject::Axis, axisOffsets[i], quint32(0x100 | i), device.forceFeedback && i == 0});
    // POV values lie 4 bytes apart, so index 2 sits 8 bytes after the first; buttons take one byte
    // each.
    for (int i = 0; i < std::min(device.povs, 4); ++i)
        objects.append({InputObject::Pov, RawJoystickState::OffsetPov0 + 4 * quint32(i), quint32(0x200 | i), false});
    // The highest index, 127, fits in the low byte, so it never disturbs the 0x300 part: button 5
    // is 0x305.
    for (int i = 0; i < std::min(device.buttons, 128); ++i)
        objects.append({InputObject::Button, RawJoystickState::OffsetButton0 + quint32(i), quint32(0x300 | i), false});
    return objects;
}

QString ScriptedInputBackend::callName(Call call)
{
    // There is no default case, so a compiler that checks enum switches can point out a Call
    // missing here. A value outside the enum ends at the empty string below.
    switch (call) {
    case Call::CreateSystem: return QStringLiteral("CreateSystem");
    case Call::EnumDevices: return QStringLiteral("EnumDevices");
    case Call::CreateDevice: return QStringLiteral("CreateDevice");
    case Call::GetCapabilities: return QStringLiteral("GetCapabilities");
    case Call::SetDataFormat: return QStringLiteral("SetDataFormat");
    case Call::SetCooperativeLevel: return QStringLiteral("SetCooperativeLevel");
    case Call::EnumObjects: return QStringLiteral("EnumObjects");
    case Call::SetAxisRange: return QStringLiteral("SetAxisRange");
    case Call::Acquire: return QStringLiteral("Acquire");
    case Call::Unacquire: return QStringLiteral("Unacquire");
    case Call::Poll: return QStringLiteral("Poll");
    case Call::GetDeviceState: return QStringLiteral("GetDeviceState");
    case Call::GetDeviceInfo: return QStringLiteral("GetDeviceInfo");
    case Call::SetAutocenter: return QStringLiteral("SetAutocenter");
    case Call::SendForceFeedbackCommand: return QStringLiteral("SendForceFeedbackCommand");
    case Call::CreateEffect: return QStringLiteral("CreateEffect");
    case Call::SetParameters: return QStringLiteral("SetParameters");
    case Call::Start: return QStringLiteral("Start");
    case Call::Stop: return QStringLiteral("Stop");
    case Call::ReleaseEffect: return QStringLiteral("ReleaseEffect");
    case Call::ReleaseDevice: return QStringLiteral("ReleaseDevice");
    }
    return QString();
}

} // namespace rigvane
