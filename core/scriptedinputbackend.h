#pragma once

#include "core/inputbackend.h"
#include "core/inputtypes.h"

#include <QString>
#include <QUuid>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <QVector>

#include <deque>
#include <vector>

namespace rigvane {

// A game-controller backend described in data, for tests. It is never the default: a test
// creates one and passes it to InputDevice or installs it with InputBackend::install. The
// systems, devices and effects it makes refer to it, so it must outlive them.
//
// Surface:
//   addDevice(Device)               attach a controller (names, GUIDs, counts, objects, FFB)
//   unplug(guid)                    gone from the list; its open handles fail from now on
//   setState(guid, state)           the state every later read returns
//   queueStates(guid, states)       one state per read, then the last one repeats
//   failCall(call, code, times, guid)  the next `times` calls (−1: all) answer code
//   setEffectCallDelayMs(ms)        every effect call (create, parameters, start, stop) takes
//                                   ms of wall time first, as a slow wheel's upload does
//   holdEffectCalls(on)             every effect call waits, inside its device call, until
//                                   holdEffectCalls(false): an upload as slow as a test needs
//   effectCallsHeld()               how many effect calls wait there now (any thread)
//   clearFailures()
//   setTimeMs / advanceMs           the test clock (tickCountMs), also the log's timestamps
//   setWindows(console, desktop)    the fallback windows it reports
//   log(), log(call), clearLog()    every request made, in order, with time and result
//   effects()                       every effect ever created with its current parameters
class ScriptedInputBackend : public InputBackend
{
public:
    enum class Call {
        CreateSystem,
        EnumDevices,
        CreateDevice,
        GetCapabilities,
        SetDataFormat,
        SetCooperativeLevel,
        EnumObjects,
        SetAxisRange,
        Acquire,
        Unacquire,
        Poll,
        GetDeviceState,
        GetDeviceInfo,
        SetAutocenter,
        SendForceFeedbackCommand,
        CreateEffect,
        SetParameters,
        Start,
        Stop,
        ReleaseEffect,
        ReleaseDevice,
    };

    struct Device
    {
        QString instanceName;
        QString productName;
        QUuid instanceGuid;
        QUuid productGuid;
        int axes = 0;
        int buttons = 0;
        int povs = 0;
        bool forceFeedback = false;
        // Empty: made from the counts (axes X, Y, Z, Rx, Ry, Rz, sliders in that order, then
        // hats and buttons); with force feedback, X is the one actuator.
        QVector<InputObject> objects;
        // Which ways of naming an effect's axes CreateEffect accepts.
        bool effectsByOffset = true;
        bool effectsById = true;
        bool springSupported = true;
        bool damperSupported = true;
        // Cooperative levels (exact flag combinations) that are refused with AccessDenied.
        QVector<quint32> refusedLevels;
    };

    struct Record
    {
        quint64 timeMs = 0;
        QUuid device;
        Call call = Call::CreateSystem;
        int effect = -1; // effect id for effect calls
        EffectType effectType = EffectType::ConstantForce;
        EffectParameters parameters;
        quint32 flags = 0; // cooperative level, parameter flags, or autocenter on (1) / off (0)
        quintptr window = 0;
        InputResult result = InputResults::Ok;
    };

    struct Effect
    {
        int id = -1;
        QUuid device;
        EffectType type = EffectType::ConstantForce;
        EffectParameters parameters;
        bool running = false;
        bool released = false;
    };

    ScriptedInputBackend();
    ~ScriptedInputBackend() override;

    void addDevice(const Device &device);
    void unplug(const QUuid &instanceGuid);
    void setState(const QUuid &instanceGuid, const RawJoystickState &state);
    void queueStates(const QUuid &instanceGuid, const QVector<RawJoystickState> &states);
    void failCall(Call call, InputResult code, int times = -1, const QUuid &device = QUuid());
    void clearFailures();
    void setEffectCallDelayMs(int ms) { m_effectDelayMs = ms; }
    void holdEffectCalls(bool hold);
    int effectCallsHeld() const { return m_effectCallsHeld.load(); }
    void setTimeMs(quint64 ms) { m_timeMs = ms; }
    void advanceMs(quint64 ms) { m_timeMs += ms; }
    void setWindows(quintptr console, quintptr desktop);

    QVector<Record> log() const;
    QVector<Record> log(Call call) const;
    void clearLog();
    QVector<Effect> effects() const;
    static QString callName(Call call);

    std::unique_ptr<InputSystem> createSystem() override;
    quint64 tickCountMs() const override { return m_timeMs; }
    QString layerName() const override { return QStringLiteral("scripted"); }
    bool grantsExclusiveAccess() const override { return m_grantsExclusive; }
    // As evdev: the wheel is shared, never held for one program.
    void setGrantsExclusiveAccess(bool grants) { m_grantsExclusive = grants; }
    quintptr consoleWindow() const override { return m_consoleWindow; }
    quintptr desktopWindow() const override { return m_desktopWindow; }

private:
    class System;
    class DeviceHandle;
    class EffectHandle;

    struct Slot
    {
        Device device;
        bool attached = true;
        RawJoystickState state;
        std::deque<RawJoystickState> queued;
    };

    struct Failure
    {
        Call call;
        QUuid device;
        InputResult code;
        int remaining;
    };

    Slot *slot(const QUuid &instanceGuid);
    // The scripted answer for this call, or Ok; records the call with its result.
    InputResult answer(Record record, InputResult natural = InputResults::Ok);
    static QVector<InputObject> objectsFromCounts(const Device &device);
    // The scripted slowness of an effect call, spent without the lock so other calls go on.
    void delayEffectCall() const;

    // The drive loop polls on its own thread while a test scripts states and road feel plays
    // effects on another: every call holds this for its own span.
    mutable std::recursive_mutex m_lock;
    std::vector<Slot> m_slots;
    QVector<Failure> m_failures;
    QVector<Record> m_log;
    QVector<Effect> m_effects;
    std::atomic<quint64> m_timeMs{1000};
    std::atomic<int> m_effectDelayMs{0};
    // The gate holdEffectCalls closes; apart from m_lock, so a held call blocks nobody else.
    mutable std::mutex m_gateLock;
    mutable std::condition_variable m_gateOpened;
    bool m_holdingEffectCalls = false;
    mutable std::atomic<int> m_effectCallsHeld{0};
    quintptr m_consoleWindow = 0;
    quintptr m_desktopWindow = 0x10010;
    bool m_grantsExclusive = true;
};

} // namespace rigvane
