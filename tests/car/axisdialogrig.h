#pragma once

#include "car/axisconfigdialog.h"
#include "car/axismappingpage.h"
#include "core/inputdevice.h"
#include "profiles/profilemanager.h"
#include "tests/core/controllerrig.h"

#include <array>
#include <memory>

namespace cadreltest {

// The car rig with the axis dialog on top: any raw axis of a scripted device can be moved,
// and the dialog reads what the controller last polled, as it does in the window.
class AxisDialogRig
{
public:
    using Device = ControllerRig::Device;

    AxisDialogRig()
    {
        for (rigvane::RawJoystickState &s : m_state) {
            s.x = ControllerRig::raw(0.0f);
            s.y = ControllerRig::raw(0.0f);
            s.z = s.rx = s.ry = s.rz = ControllerRig::raw(-1.0f);
            s.slider = {{ControllerRig::raw(-1.0f), ControllerRig::raw(-1.0f)}};
        }
    }

    // Connects the device as the car page does (its identity goes into the profile), then
    // holds it at the rig's resting positions. The device list is wheel, pedals, shifter.
    bool connect(Device device)
    {
        rigvane::RigvaneController *c = rig.controller.get();
        const bool opened = device == ControllerRig::Wheel ? c->connectWheelBase(int(device))
            : device == ControllerRig::Pedals              ? c->connectPedals(int(device))
                                                           : c->connectShifter(int(device));
        if (!opened)
            return false;
        // Past the first-movement gates, as the rig's own connect leaves it.
        poll(3);
        push(device);
        poll();
        return true;
    }

    // Raw axis 0..7 in the device's numbering (X, Rx, Ry, Rz, Y, Z, slider 0, slider 1).
    void setAxis(Device device, int axis, float position)
    {
        rigvane::RawJoystickState &s = m_state[device];
        qint32 *fields[] = {&s.x, &s.rx, &s.ry, &s.rz, &s.y, &s.z, &s.slider[0], &s.slider[1]};
        *fields[axis] = ControllerRig::raw(position);
        push(device);
    }

    void setButton(Device device, int button, bool pressed)
    {
        m_state[device].buttons[std::size_t(button)] = pressed ? 0x80 : 0;
        push(device);
    }

    // One poll of every connected device, as the controller's input monitor does.
    void poll(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            rig.controller->pollInputDevices();
    }

    rigvane::AxisConfigDialog *openDialog()
    {
        dialog = std::make_unique<rigvane::AxisConfigDialog>(rig.controller.get());
        dialog->setConfig(rig.controller->axisSettings());
        return dialog.get();
    }

    rigvane::AxisMappingPage *mapping() const { return dialog->mappingPage(); }

    // The active profile as a fresh manager reads it from disk.
    rigvane::DeviceConnections savedConnections() const
    {
        rigvane::ProfileManager reader(rigvane::ProfileManager::defaultProfilesFolder(), nullptr);
        return reader.deviceConnections();
    }

    rigvane::AxisSettings savedAxisSettings() const
    {
        rigvane::ProfileManager reader(rigvane::ProfileManager::defaultProfilesFolder(), nullptr);
        return reader.axisSettings();
    }

    ControllerRig rig;
    std::unique_ptr<rigvane::AxisConfigDialog> dialog;

private:
    void push(Device device) { rig.backend.setState(rig.guid(device), m_state[device]); }

    std::array<rigvane::RawJoystickState, 3> m_state;
};

} // namespace cadreltest
