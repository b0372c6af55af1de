#pragma once

#include "core/inputtypes.h"
#include "core/scriptedinputbackend.h"

#include <QUuid>

// Small fixtures shared by the input-device tests.
namespace cadreltest {

inline QUuid guid(int n)
{
    return QUuid(quint32(0x1000 + n), 0, 0, 0, 0, 0, 0, 0, 0, 0, quint8(n));
}

inline rigvane::ScriptedInputBackend::Device scriptedDevice(const QString &name, int n, bool forceFeedback)
{
    rigvane::ScriptedInputBackend::Device d;
    d.instanceName = name;
    d.productName = name;
    d.instanceGuid = guid(n);
    d.productGuid = guid(100 + n);
    d.axes = 8;
    d.buttons = 16;
    d.povs = 1;
    d.forceFeedback = forceFeedback;
    return d;
}

// Every axis at one raw value, hats centred, no button pressed.
inline rigvane::RawJoystickState stateWithAxes(qint32 raw)
{
    rigvane::RawJoystickState s;
    s.x = s.y = s.z = s.rx = s.ry = s.rz = raw;
    s.slider = {{raw, raw}};
    return s;
}

} // namespace cadreltest
