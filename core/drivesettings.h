#pragma once

#include "core/loungeserved.h"
#include "core/loungestate.h"
#include "profiles/axissettings.h"
#include "profiles/buttonmappingset.h"
#include "profiles/helicopterconfig.h"
#include "profiles/shiftermapping.h"

#include <QtGlobal>

#include <memory>

namespace rigvane {

// Everything the drive loop reads from the profile and race control, as the GUI thread last
// published it. Never changed once published: a setter builds a new one and the loop takes
// the newest at the start of a tick.
struct DriveSettings
{
    AxisSettings axis;
    int appliedWheelRotationDeg = 0;
    // The mappings and the LED power carry run-time state of their own in the loop, which
    // takes a new copy only when its version moves on.
    ButtonMappingSet mappings;
    quint64 mappingsVersion = 0;
    int ledPowerButtonIndex = -1;
    bool ledPowerOn = false;
    quint64 ledVersion = 0;
    // The wheel presses of the LED power button that ledPowerOn already counts; the loop
    // applies any later ones on top, so a settings change never undoes a press in flight.
    quint64 ledPowerPressesHeard = 0;
    ShifterMapping shifter;
    bool helicopter = false;
    HelicopterConfig heli;
    LoungeState lounge;
    // When race control's driver check opened the pedals' pass-through; -1: closed.
    qint64 driverCheckOpenedMs = -1;
    // Race control's requests applied ahead on the network thread that the GUI thread has
    // served too (see DriveLoop::postLoungeRequest).
    LoungeServed loungeServed;
};

using DriveSettingsPtr = std::shared_ptr<const DriveSettings>;

} // namespace rigvane
