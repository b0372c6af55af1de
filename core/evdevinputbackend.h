#pragma once

#include "core/inputbackend.h"
#include "core/inputtypes.h"

#include <linux/input.h>

#include <QString>
#include <QUuid>

namespace rigvane {

// The Linux game-controller backend: the /dev/input/event* nodes that report joystick axes,
// read through evdev, with force feedback through EV_FF (constant force, spring, damper, gain
// and autocenter). Window handles are accepted and ignored; exclusive access means the node
// could be opened read-write for force feedback.
class EvdevInputBackend : public InputBackend
{
public:
    // devicesDir holds the event nodes ("/dev/input" unless a caller names another).
    explicit EvdevInputBackend(const QString &devicesDir = QStringLiteral("/dev/input"));

    std::unique_ptr<InputSystem> createSystem() override;
    quint64 tickCountMs() const override;
    QString layerName() const override { return QStringLiteral("evdev"); }
    bool grantsExclusiveAccess() const override { return false; }

    // Stable across restarts and re-plugging into the same port, so saved profiles find the
    // device again: a name-based UUID of the physical path and unique id (name and USB ids
    // when the node reports neither).
    static QUuid instanceGuidFor(const QString &physicalPath, const QString &uniqueId,
                                 const QString &name, const input_id &id);
    static QUuid productGuidFor(const input_id &id);
    // The kernel's form of an effect; magnitudes on the 0..10000 scale become 0..0x7fff.
    static ff_effect toKernelEffect(EffectType type, const EffectParameters &parameters, qint16 id);

private:
    QString m_devicesDir;
};

} // namespace rigvane
