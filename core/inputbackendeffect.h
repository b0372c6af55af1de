#pragma once

#include "core/inputtypes.h"

namespace rigvane {

// One force-feedback effect created on a device. Destroying it releases it on the device.
class InputBackendEffect
{
public:
    virtual ~InputBackendEffect() = default;

    virtual InputResult setParameters(const EffectParameters &parameters, quint32 parameterFlags) = 0;
    virtual InputResult start(quint32 iterations, quint32 flags) = 0;
    virtual InputResult stop() = 0;
};

} // namespace rigvane
