#pragma once

#include "core/inputdevice.h"
#include "core/scriptedinputbackend.h"

#include <QList>
#include <QUuid>

#include <memory>
#include <vector>

namespace cadreltest {

// Game controllers on a scripted backend, opened and at rest: sticks centred, buttons up,
// hats centred. Each has 8 axes, 32 buttons and 2 hats. Positions change with press, hat and
// axis; the device reads them at its next poll.
class ScriptedPads
{
public:
    static constexpr qint32 Centre = 32767;
    static constexpr qint32 Low = 0;
    static constexpr qint32 High = 65535;

    explicit ScriptedPads(int count)
    {
        for (int i = 0; i < count; ++i) {
            rigvane::ScriptedInputBackend::Device d;
            d.instanceName = QStringLiteral("Pad %1").arg(i + 1);
            d.productName = d.instanceName;
            d.instanceGuid = QUuid::createUuid();
            d.productGuid = QUuid::createUuid();
            d.axes = 8;
            d.buttons = 32;
            d.povs = 2;
            backend.addDevice(d);
            m_guids.push_back(d.instanceGuid);
            rigvane::RawJoystickState s;
            s.x = s.y = s.z = s.rx = s.ry = s.rz = Centre;
            s.slider = {{Centre, Centre}};
            m_states.push_back(s);
        }
        for (int i = 0; i < count; ++i) {
            auto device = std::make_unique<rigvane::InputDevice>(&backend, nullptr);
            backend.setState(m_guids[size_t(i)], m_states[size_t(i)]);
            m_open.push_back(device->ensureDirectInput() && device->open(i));
            m_devices.push_back(std::move(device));
        }
    }

    bool allOpen() const
    {
        for (bool open : m_open) {
            if (!open)
                return false;
        }
        return true;
    }

    rigvane::InputDevice *device(int i) const { return m_devices[size_t(i)].get(); }
    QList<rigvane::InputDevice *> devices() const
    {
        QList<rigvane::InputDevice *> list;
        for (const auto &d : m_devices)
            list.append(d.get());
        return list;
    }

    void press(int pad, int button, bool down = true)
    {
        state(pad).buttons[size_t(button)] = down ? 0x80 : 0;
        push(pad);
    }

    // Hundredths of a degree; negative centres the hat.
    void hat(int pad, int hat, int centiDegrees)
    {
        state(pad).pov[size_t(hat)] = centiDegrees < 0 ? 0xFFFFFFFFu : quint32(centiDegrees);
        push(pad);
    }

    // Raw axis 0..7 in the device's numbering (X, Rx, Ry, Rz, Y, Z, slider 0, slider 1).
    void axis(int pad, int axis, qint32 raw)
    {
        rigvane::RawJoystickState &s = state(pad);
        qint32 *fields[] = {&s.x, &s.rx, &s.ry, &s.rz, &s.y, &s.z, &s.slider[0], &s.slider[1]};
        *fields[axis] = raw;
        push(pad);
    }

    // Polls each device directly (as the controller's own polling does).
    void pollAll(int times = 1)
    {
        for (int t = 0; t < times; ++t) {
            for (const auto &d : m_devices)
                d->poll();
        }
    }

    void unplug(int pad) { backend.unplug(m_guids[size_t(pad)]); }

    rigvane::ScriptedInputBackend backend;

private:
    rigvane::RawJoystickState &state(int pad) { return m_states[size_t(pad)]; }
    void push(int pad) { backend.setState(m_guids[size_t(pad)], m_states[size_t(pad)]); }

    std::vector<QUuid> m_guids;
    std::vector<rigvane::RawJoystickState> m_states;
    std::vector<std::unique_ptr<rigvane::InputDevice>> m_devices;
    std::vector<bool> m_open;
};

} // namespace cadreltest
