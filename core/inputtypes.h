#pragma once

#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <array>

// Records and codes of the game-controller layer. The layer is shaped after the calls a
// DirectInput-style input system offers, so that every backend (evdev here, a scripted one in
// tests) answers the same requests with the same results.

namespace rigvane {

// Result of one request: 0 or above succeeded, negative failed. The failure codes are the
// 32-bit result codes the platform uses, so diagnostics read the same on every backend.
using InputResult = qint32;

namespace InputResults {
constexpr InputResult Ok = 0;
constexpr InputResult NothingToDo = 1; // succeeded without change (already acquired)
constexpr InputResult Fail = qint32(0x80004005u);
constexpr InputResult NotImplemented = qint32(0x80004001u);
constexpr InputResult AccessDenied = qint32(0x80070005u);
constexpr InputResult InvalidParam = qint32(0x80070057u);
constexpr InputResult NotAcquired = qint32(0x8007000Cu);
constexpr InputResult InputLost = qint32(0x8007001Eu);
constexpr InputResult DeviceNotRegistered = qint32(0x80040154u);
constexpr InputResult NotExclusiveAcquired = qint32(0x80040205u);
constexpr InputResult Unplugged = qint32(0x80040209u);
} // namespace InputResults

inline bool inputSucceeded(InputResult result) { return result >= 0; }

// One attached game controller as the enumeration reports it.
struct InputDeviceInstance
{
    QUuid instanceGuid;
    QUuid productGuid;
    QString instanceName;
    QString productName;
};

struct InputCapabilities
{
    int axes = 0;
    int buttons = 0;
    int povs = 0;
    bool forceFeedback = false;
};

// One object (axis, button or hat) of a device.
struct InputObject
{
    enum Kind { Axis, Button, Pov };
    Kind kind = Axis;
    quint32 offset = 0; // byte offset of its field in RawJoystickState's wire layout
    quint32 typeId = 0; // opaque id that addresses the object in property and effect calls
    bool forceFeedbackActuator = false;
};

// The state read with the extended joystick data format: axes 0..65535 once their range is set,
// a button pressed when the high bit of its byte is set, a hat in hundredths of a degree with
// 0xFFFF in its low 16 bits when centred.
struct RawJoystickState
{
    qint32 x = 0;
    qint32 y = 0;
    qint32 z = 0;
    qint32 rx = 0;
    qint32 ry = 0;
    qint32 rz = 0;
    std::array<qint32, 2> slider{{0, 0}};
    std::array<quint32, 4> pov{{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
    std::array<quint8, 128> buttons{};

    // Byte offsets of the fields in the platform's state layout; effects name axes by them.
    static constexpr quint32 OffsetX = 0;
    static constexpr quint32 OffsetY = 4;
    static constexpr quint32 OffsetZ = 8;
    static constexpr quint32 OffsetRx = 12;
    static constexpr quint32 OffsetRy = 16;
    static constexpr quint32 OffsetRz = 20;
    static constexpr quint32 OffsetSlider0 = 24;
    static constexpr quint32 OffsetSlider1 = 28;
    static constexpr quint32 OffsetPov0 = 32;
    static constexpr quint32 OffsetButton0 = 48;
};

namespace CooperativeLevel {
enum : quint32 { Exclusive = 0x1, NonExclusive = 0x2, Foreground = 0x4, Background = 0x8 };
}

enum class EffectType { ConstantForce, Spring, Damper };

enum class ForceFeedbackCommand { Reset };

// How an effect names its axes.
namespace EffectFlags {
enum : quint32 { ObjectIds = 0x1, ObjectOffsets = 0x2, Cartesian = 0x10 };
}

// Which parts of an effect a parameter update changes.
namespace EffectParameterFlags {
enum : quint32 { Gain = 0x4, TypeSpecific = 0x100, Start = 0x20000000 };
}

constexpr quint32 InfiniteDuration = 0xFFFFFFFFu;
constexpr quint32 NoTriggerButton = 0xFFFFFFFFu;

// One condition (spring or damper) for all axes of an effect; coefficients and saturations
// are on the 0..10000 scale.
struct ConditionParameters
{
    qint32 offset = 0;
    qint32 positiveCoefficient = 0;
    qint32 negativeCoefficient = 0;
    quint32 positiveSaturation = 0;
    quint32 negativeSaturation = 0;
    qint32 deadBand = 0;

    bool operator==(const ConditionParameters &o) const
    {
        return offset == o.offset && positiveCoefficient == o.positiveCoefficient
            && negativeCoefficient == o.negativeCoefficient
            && positiveSaturation == o.positiveSaturation
            && negativeSaturation == o.negativeSaturation && deadBand == o.deadBand;
    }
};

struct EffectParameters
{
    quint32 flags = EffectFlags::Cartesian | EffectFlags::ObjectOffsets;
    quint32 duration = InfiniteDuration;
    quint32 samplePeriod = 0;
    quint32 gain = 10000;
    quint32 triggerButton = NoTriggerButton;
    quint32 triggerRepeatInterval = 0;
    int axisCount = 1;
    std::array<quint32, 2> axes{{0, 0}};
    std::array<qint32, 2> direction{{0, 0}};
    bool hasEnvelope = false;
    qint32 constantMagnitude = 0; // constant force, -10000..10000
    ConditionParameters condition; // spring and damper
    quint32 startDelay = 0;
};

} // namespace rigvane
