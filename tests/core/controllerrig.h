#pragma once

#include "core/inputbackend.h"
#include "core/driveloop.h"
#include "core/inputdevice.h"
#include "core/precisetimertick.h"
#include "core/rigvanecontroller.h"
#include "core/scriptedinputbackend.h"
#include "core/transmitterlink.h"
#include "fakeserialportlister.h"
#include "faketransmitter.h"
#include "motion/motionsenderattach.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/profilemanager.h"
#include "receiver/receiverconfigattach.h"
#include "receiver/receiverconfigmanager.h"

#include <QDir>
#include <QTimer>
#include <QTest>
#include <QUuid>

#include <cmath>
#include <memory>

namespace cadreltest {

// A car rig on the bench: a scripted wheel base, pedals and shifter, a scripted transmitter on
// a pty that the system's port list shows, and a controller on a clock the test steps.
class ControllerRig
{
public:
    enum Device { Wheel, Pedals, Shifter };

    // The machine's clock runs the drive loop on its own thread, as the application does;
    // the stepped clock (the default) runs it on the test's thread, ticked by hand.
    enum class Clock { Stepped, Machine };

    // A rig starts from an empty profiles folder, unless it is to load what a test left there.
    enum class Profiles { Fresh, AsLeft };

    explicit ControllerRig(Clock clock = Clock::Stepped, Profiles profiles = Profiles::Fresh)
    {
        if (profiles == Profiles::Fresh)
            QDir(rigvane::ProfileManager::defaultProfilesFolder()).removeRecursively();
        addDevice(Wheel, QStringLiteral("Rig Wheel"), QStringLiteral("Moza R9 Base"), 16, 4);
        addDevice(Pedals, QStringLiteral("Rig Pedals"), QStringLiteral("Moza SRP Pedals"), 0, 0);
        addDevice(Shifter, QStringLiteral("Rig Shifter"), QStringLiteral("Moza HGP Shifter"), 16, 0);
        m_previousBackend = rigvane::InputBackend::install(&backend);
        transmitter.setLinkPath(QDir::temp().filePath(QStringLiteral("veq-tx-%1").arg(++s_serial)));
        controller = clock == Clock::Machine
            ? std::make_unique<rigvane::RigvaneController>(nullptr)
            : std::make_unique<rigvane::RigvaneController>(
                [this] { return nowMs; }, rigvane::DriveThreading::CallerThread, nullptr);
        // As the application does: the motion sender and the receiver manager are made above
        // the core and handed in.
        rigvane::attachMotionTelemetrySender(controller.get(),
                                             new rigvane::MotionTelemetrySender(controller.get()));
        rigvane::attachReceiverConfigManager(
            controller.get(), new rigvane::ReceiverConfigManager(controller.get(), controller.get()));
        QObject::connect(controller.get(), &rigvane::RigvaneController::frameSent,
                         [this] { ++framesWritten; });
    }

    ~ControllerRig()
    {
        controller.reset();
        rigvane::InputBackend::install(m_previousBackend);
    }

    bool openTransmitter()
    {
        if (!transmitter.isOpen() && !transmitter.open())
            return false;
        if (!m_listed) {
            ports.addPort(transmitter.portName(), QStringLiteral("VEQ Transmitter"));
            m_listed = true;
        }
        return true;
    }

    bool connectTransmitter()
    {
        return openTransmitter() && controller->connectTransmitter(transmitter.portName(), 115200);
    }

    void unplugTransmitter()
    {
        ports.removePort(transmitter.portName());
        m_listed = false;
        transmitter.close();
    }

    // Opens the device in its controller slot (the device list is wheel, pedals, shifter).
    bool connect(Device device)
    {
        rigvane::InputDevice *slot = device == Wheel ? controller->wheelBaseDevice()
            : device == Pedals                      ? controller->pedalsDevice()
                                                    : controller->shifterDevice();
        if (!slot->ensureDirectInput() || !slot->open(int(device)))
            return false;
        // Past the first-movement gates, so later positions read as they are.
        for (int i = 0; i < 3; ++i)
            slot->poll();
        return true;
    }

    bool connectCar()
    {
        return connectTransmitter() && connect(Wheel) && connect(Pedals);
    }

    // Positions as normalised readings: steering -1..1, pedals -1 released .. 1 pressed.
    void setPedals(float throttle, float brake)
    {
        m_state[Pedals].rx = raw(throttle);
        m_state[Pedals].ry = raw(brake);
        push(Pedals);
    }

    void setSteering(float position)
    {
        m_state[Wheel].x = raw(position);
        push(Wheel);
    }

    void setButton(Device device, int button, bool pressed)
    {
        m_state[device].buttons[std::size_t(button)] = pressed ? 0x80 : 0;
        push(device);
    }

    // Polls often enough for the button debounce and the first-movement gates to settle.
    void settle()
    {
        for (int i = 0; i < 6; ++i)
            controller->pollInputDevices();
    }

    void unplug(Device device) { backend.unplug(guid(device)); }

    // One transmit tick as the 7 ms clock gives it, 7 ms later on the rig's clock; once the
    // timers are held, the 16 ms monitor runs whenever its time on that clock has come.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            nowMs += 7;
            if (m_monitorHeld && nowMs >= m_nextMonitorMs) {
                m_nextMonitorMs += rigvane::RigvaneController::MonitorIntervalMs;
                controller->onMonitorTimer();
            }
            transmitTick()->onTimerTimeout();
        }
    }

    // On the rig's clock the transmit tick is the timer form, whose wakes the rig gives.
    rigvane::PreciseTimerTick *transmitTick() const
    {
        return qobject_cast<rigvane::PreciseTimerTick *>(controller->transmitTick());
    }

    // Everything handed to the transmitter port so far (text and frames): read after the
    // ticks were driven, it says what was sent without waiting on the pty.
    int writes() const { return controller->transmitterLink()->writeCount(); }

    // The channels of the newest RC frame the controller wrote, once the transmitter has it.
    FakeTransmitter::Channels lastChannels()
    {
        if (framesWritten == 0
            || !transmitter.waitFor([&] { return transmitter.rcFrames().size() >= framesWritten; }))
            return {};
        return transmitter.rcFrames().at(framesWritten - 1).channels;
    }

    // Starts transmission with the 7 ms and 16 ms timers held, so the test alone decides
    // when ticks come.
    void start()
    {
        controller->startTransmission();
        holdTransmitTimer();
    }

    void holdTransmitTimer()
    {
        QTimer *transmit = timer("transmitTimer");
        QTimer *monitor = timer("monitorTimer");
        QVERIFY(transmit && monitor);
        transmit->stop();
        monitor->stop();
        if (!m_monitorHeld)
            m_nextMonitorMs = nowMs + rigvane::RigvaneController::MonitorIntervalMs;
        m_monitorHeld = true;
    }

    // The controller's timers, and the drive loop's (its own, but no child of it).
    QTimer *timer(const char *objectName) const
    {
        if (QTimer *own = controller->findChild<QTimer *>(QLatin1String(objectName)))
            return own;
        return controller->driveLoop()->findChild<QTimer *>(QLatin1String(objectName));
    }

    int linesReceived(const QByteArray &line) const
    {
        return int(transmitter.linesReceived().count(line));
    }

    static qint32 raw(float position)
    {
        // The inverse of the device's normalisation with its 2 % centre deadzone.
        if (position == 0.0f)
            return 32767;
        const double magnitude = std::fabs(position) * 0.98 + 0.02;
        const double value = 32767.5 + std::copysign(magnitude, double(position)) * 32767.5;
        return qint32(std::lround(std::clamp(value, 0.0, 65535.0)));
    }

    QUuid guid(Device device) const { return QUuid::fromString(m_guids[device]); }

    rigvane::ScriptedInputBackend backend;
    FakeTransmitter transmitter;
    FakeSerialPortLister ports;
    qint64 nowMs = 100000;
    qsizetype framesWritten = 0;
    std::unique_ptr<rigvane::RigvaneController> controller;

private:
    void addDevice(Device device, const QString &instance, const QString &product, int buttons,
                   int povs)
    {
        rigvane::ScriptedInputBackend::Device d;
        d.instanceName = instance;
        d.productName = product;
        d.instanceGuid = QUuid::createUuid();
        d.productGuid = QUuid::createUuid();
        d.axes = 8;
        d.buttons = buttons;
        d.povs = povs;
        m_guids[device] = d.instanceGuid.toString();
        backend.addDevice(d);
        // Centred wheel, released pedals; every axis moved once so no first-movement gate
        // hides a position.
        rigvane::RawJoystickState &s = m_state[device];
        s.x = raw(0.0f);
        s.rx = raw(-1.0f);
        s.ry = raw(-1.0f);
        s.rz = raw(-1.0f);
        s.y = raw(0.0f);
        rigvane::RawJoystickState wiggle = s;
        wiggle.x = raw(0.5f);
        wiggle.y = raw(0.3f);
        backend.queueStates(d.instanceGuid, {wiggle, s});
    }

    void push(Device device) { backend.setState(guid(device), m_state[device]); }

    QString m_guids[3];
    rigvane::RawJoystickState m_state[3];
    rigvane::InputBackend *m_previousBackend = nullptr;
    bool m_listed = false;
    bool m_monitorHeld = false;
    qint64 m_nextMonitorMs = 0;
    static inline int s_serial = 0;
};

} // namespace cadreltest
