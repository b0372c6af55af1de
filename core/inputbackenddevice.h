#pragma once

#include "core/inputtypes.h"

#include <QVector>

#include <memory>

namespace rigvane {

class InputBackendEffect;

// One game controller created from its instance GUID. Destroying it releases the device;
// effects created on it stay valid objects but fail once the device is gone.
class InputBackendDevice
{
public:
    virtual ~InputBackendDevice() = default;

    virtual InputResult getCapabilities(InputCapabilities *capabilities) = 0;
    // Selects the extended joystick format that getDeviceState reads.
    virtual InputResult setJoystickDataFormat() = 0;
    // level: CooperativeLevel flags. A window handle the backend has no use for is ignored.
    virtual InputResult setCooperativeLevel(quintptr window, quint32 level) = 0;
    virtual InputResult enumObjects(QVector<InputObject> *objects) = 0;
    virtual InputResult setAxisRange(quint32 objectTypeId, qint32 minimum, qint32 maximum) = 0;
    virtual InputResult acquire() = 0;
    virtual InputResult unacquire() = 0;
    virtual InputResult poll() = 0;
    virtual InputResult getDeviceState(RawJoystickState *state) = 0;
    virtual InputResult getDeviceInfo(InputDeviceInstance *instance) = 0;
    virtual InputResult setAutocenter(bool on) = 0;
    virtual InputResult sendForceFeedbackCommand(ForceFeedbackCommand command) = 0;
    virtual InputResult createEffect(EffectType type, const EffectParameters &parameters,
                                     std::unique_ptr<InputBackendEffect> *effect) = 0;
};

} // namespace rigvane
