#pragma once

#include "core/ffbstatus.h"
#include "core/forcefeedbackeffects.h"
#include "core/inputdeviceinfo.h"
#include "core/inputtypes.h"
#include "profiles/axismapping.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace rigvane {

class InputBackend;
class InputBackendDevice;
class InputSystem;

// One game controller: opens it by its enumeration position, polls and normalises its axes,
// debounces its buttons, decodes its hats, and maps axes to steering, throttle, brake and
// clutch; the wheel's force-feedback effects play through its ForceFeedbackEffects, called
// under the device lock. Works on any InputBackend.
// The car's drive loop polls it on its own thread while the screens read it and road feel
// plays effects on the GUI thread. Two locks: the device lock, held across every call into the
// backend (polls, effects, opening), and the readings lock, held only to copy readings in or
// out and never across a device call, so reading a position never waits for a slow effect
// upload. Signals go out after both are let go.
class InputDevice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectedChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(float steering READ steering NOTIFY stateChanged)
    Q_PROPERTY(float throttle READ throttle NOTIFY stateChanged)
    Q_PROPERTY(float brake READ brake NOTIFY stateChanged)

public:
    static constexpr int AxisCount = 8;
    static constexpr int ButtonCount = 128;
    static constexpr int HatCount = 4;

    // Uses the current backend (InputBackend::current) at each call.
    explicit InputDevice(QObject *parent = nullptr);
    // Uses backend for its whole life; the backend must outlive the object.
    explicit InputDevice(InputBackend *backend, QObject *parent = nullptr);
    ~InputDevice() override;

    static QList<InputDeviceInfo> enumerateDevices();
    static QList<InputDeviceInfo> enumerateDevices(InputBackend *backend);
    // The window every device uses for its cooperative levels; 0 until the main window sets it.
    static void setWindowHandle(quintptr window);
    static quintptr windowHandle();
    // The axis mapping preset for a product name ("MOZA / Fanatec", "Logitech", ...).
    static AxisMapping presetForProductName(const QString &productName);

    bool ensureDirectInput();
    bool open(int index);
    void release();
    void shutdown();

    bool isConnected() const;
    QString deviceName() const { return m_deviceName; }
    QString productName() const { return m_info.productName; }
    InputDeviceInfo info() const { return m_info; }

    AxisMapping axisMapping() const;
    void setAxisMapping(const AxisMapping &mapping);

    // Roles 0 steering, 1 throttle, 2 brake, 3 clutch through the mapping; 4..7 raw axes.
    float mappedAxis(int role) const;
    float steering() const { return mappedAxis(0); }
    float throttle() const { return mappedAxis(1); }
    float brake() const { return mappedAxis(2); }
    float rawAxis(int index) const;
    bool rawButton(int index) const;
    int povAngle(int hat) const;
    bool axisMoved(int index) const;
    bool axisCentred(int index) const;
    // Whether one ButtonCode (button, hat direction or axis half) is active on this device.
    bool isButtonCodeActive(int code) const;

    // Force feedback.
    bool initForceFeedback();
    bool setConstantForce(float x);
    bool setSpring(float x);
    bool setDamper(float x);
    void stopSpring();
    void stopConstantForce();
    void stopDamper();
    void setAutocenter(float value);
    bool hasForceFeedback() const { return m_info.hasForceFeedback; }
    void acquireExclusive(quintptr window);
    FfbStatus ffbStatus();

    // A poll that never waits: when a device call holds the device (a slow effect upload),
    // it returns false at once, the readings stay as they were, and that call polls on the
    // way out, so the next reading is at most one device call old.
    bool pollIfFree();

public slots:
    void poll();

signals:
    void connectedChanged(bool connected);
    void deviceNameChanged(const QString &name);
    void stateChanged();
    void deviceDisconnected();

private:
    enum class PollResult { NoDevice, Lost, Polled };
    PollResult pollLocked();
    void emitPollResult(PollResult result);

    // Holds the device lock for one call into the backend; the outermost one runs a poll the
    // drive loop asked for while it was held.
    class DeviceCall
    {
    public:
        explicit DeviceCall(InputDevice *device);
        ~DeviceCall();
        DeviceCall(const DeviceCall &) = delete;
        DeviceCall &operator=(const DeviceCall &) = delete;

    private:
        InputDevice *m_device;
    };
    InputBackend *backend() const;
    quintptr cooperativeWindow() const;
    void closeDevice();
    void runCombinedPedalsCheck();

    // Mutexes of the system library, so the thread sanitizer sees what they order. The
    // device lock is taken before the readings lock, never after.
    mutable std::recursive_mutex m_lock;
    mutable std::recursive_mutex m_stateLock;
    int m_callDepth = 0;
    std::atomic<bool> m_pollWanted{false};
    InputBackend *m_backend = nullptr;
    std::unique_ptr<InputSystem> m_system;
    bool m_systemCreated = false;
    std::unique_ptr<InputBackendDevice> m_device;
    RawJoystickState m_raw;
    std::array<float, AxisCount> m_axes{};
    std::array<bool, ButtonCount> m_buttons{};
    std::array<int, HatCount> m_hats{{-1, -1, -1, -1}};
    bool m_valid = false;
    InputDeviceInfo m_info;
    QString m_deviceName;
    AxisMapping m_mapping;
    std::array<bool, AxisCount> m_moved{};
    std::array<bool, AxisCount> m_centred{};
    std::array<float, AxisCount> m_previous{};
    std::array<int, AxisCount> m_stableCount{};
    std::array<int, ButtonCount> m_buttonCounters{};
    int m_combinedCheckCount = 0;
    bool m_combinedCheckDone = false;


    // Last: it reads m_info, and goes before m_device, whose effects it holds.
    ForceFeedbackEffects m_effects;
};

} // namespace rigvane
