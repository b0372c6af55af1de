#pragma once

#include "tests/core/controllerrig.h"

#include <QUuid>

#include <array>

namespace cadreltest {

// The controller rig with a helicopter joystick, throttle and pedals on the scripted backend,
// every axis resting at mid-scale. A device is opened in its controller slot only when asked;
// positions reach a device at its next poll.
class HeliDeviceRig
{
public:
    enum Device { Joystick, Throttle, Pedals, DeviceCount };

    HeliDeviceRig()
    {
        const QString names[] = {QStringLiteral("Rig Stick"), QStringLiteral("Rig Collective"),
                                 QStringLiteral("Rig Rudder")};
        for (int d = 0; d < DeviceCount; ++d) {
            rigvane::ScriptedInputBackend::Device device;
            device.instanceName = names[d];
            device.productName = names[d];
            device.instanceGuid = QUuid::createUuid();
            device.productGuid = QUuid::createUuid();
            device.axes = 8;
            device.buttons = 8;
            rig.backend.addDevice(device);
            m_guids[std::size_t(d)] = device.instanceGuid;
            rigvane::RawJoystickState &s = m_states[std::size_t(d)];
            s.x = s.y = s.z = s.rx = s.ry = s.rz = ControllerRig::raw(0.0f);
            s.slider = {{ControllerRig::raw(0.0f), ControllerRig::raw(0.0f)}};
            rig.backend.setState(device.instanceGuid, s);
        }
    }

    rigvane::InputDevice *slot(Device device) const
    {
        rigvane::RigvaneController *c = rig.controller.get();
        return device == Joystick ? c->heliJoystickDevice()
            : device == Throttle  ? c->heliThrottleDevice()
                                  : c->heliPedalsDevice();
    }

    // The car rig lists wheel, pedals and shifter first.
    bool open(Device device)
    {
        rigvane::InputDevice *d = slot(device);
        return d->ensureDirectInput() && d->open(3 + int(device));
    }

    // Raw axis 0..7 in the device's numbering (X, Rx, Ry, Rz, Y, Z, slider 0, slider 1), as a
    // normalised position -1..1.
    void setAxis(Device device, int axis, float position)
    {
        rigvane::RawJoystickState &s = m_states[std::size_t(device)];
        qint32 *fields[] = {&s.x, &s.rx, &s.ry, &s.rz, &s.y, &s.z, &s.slider[0], &s.slider[1]};
        *fields[axis] = ControllerRig::raw(position);
        rig.backend.setState(m_guids[std::size_t(device)], s);
    }

    // Moves every axis once past the device's first-movement gate and back to the centre, so
    // positions read as they are from then on.
    void wake(Device device)
    {
        for (int axis = 0; axis < 8; ++axis)
            setAxis(device, axis, 0.5f);
        slot(device)->poll();
        for (int axis = 0; axis < 8; ++axis)
            setAxis(device, axis, 0.0f);
        slot(device)->poll();
    }

    void unplug(Device device) { rig.backend.unplug(m_guids[std::size_t(device)]); }

    ControllerRig rig;

private:
    std::array<QUuid, DeviceCount> m_guids;
    std::array<rigvane::RawJoystickState, DeviceCount> m_states;
};

} // namespace cadreltest
