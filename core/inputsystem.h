#pragma once

#include "core/inputtypes.h"

#include <QVector>

#include <memory>

namespace rigvane {

class InputBackendDevice;

// One instance of a backend's input system: lists the attached game controllers and creates a
// device from an instance GUID.
class InputSystem
{
public:
    virtual ~InputSystem() = default;

    // The attached game controllers, each once, in the backend's order.
    virtual InputResult enumDevices(QVector<InputDeviceInstance> *devices) = 0;
    virtual InputResult createDevice(const QUuid &instanceGuid,
                                     std::unique_ptr<InputBackendDevice> *device) = 0;
};

} // namespace rigvane
