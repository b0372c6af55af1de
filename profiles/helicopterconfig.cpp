/*
 * Maps the helicopter settings to a nested JSON object and back. The sections are "inputs",
 * "calibration", "channels", "fly" and "attitude"; devices, curves, rates and arm settings convert
 * themselves through their own toJson and fromJson. Reading starts from a default-constructed
 * config and overwrites it section by section, so an empty object still gives a complete config. A
 * new field has to be added to toJson, fromJson and operator== together, or it is lost on saving
 * or missed when configs are compared.
 */
#include "profiles/helicopterconfig.h"

#include "profiles/jsonread.h"

#include <QJsonObject>

namespace rigvane {

namespace {

// Indexed by HelicopterConfig::Axis, so the order must follow that enum. Index 2, Collective, is
// stored under "throttle"; changing a key would cut off the values in saved profiles.
const char *const kAxisKeys[4] = {"roll", "pitch", "throttle", "rudder"};

// Reads the "device" entry of one input group; a group without it gives a default identity.
DeviceIdentity readDevice(const QJsonObject &group)
{
    if (!group.contains(QStringLiteral("device")))
        return DeviceIdentity();
    return DeviceIdentity::fromJson(jsonread::readObject(group, QStringLiteral("device")));
}

} // namespace

// Names the four calibrations, which share one type and could not otherwise be told apart by name.
// Collective gets the name "Throttle", in line with its JSON key.
HelicopterConfig::HelicopterConfig()
{
    calibration[Roll].name = QStringLiteral("Roll");
    calibration[Pitch].name = QStringLiteral("Pitch");
    calibration[Collective].name = QStringLiteral("Throttle");
    calibration[Rudder].name = QStringLiteral("Rudder");
}

QJsonObject HelicopterConfig::toJson() const
{
    QJsonObject joystick;
    // Written even when no device is chosen; a default identity becomes an empty object, which
    // reads back as the same default.
    joystick.insert(QStringLiteral("device"), joystickDevice.toJson());
    joystick.insert(QStringLiteral("xAxis"), joystickXAxis);
    joystick.insert(QStringLiteral("yAxis"), joystickYAxis);
    QJsonObject throttle;
    throttle.insert(QStringLiteral("device"), throttleDevice.toJson());
    throttle.insert(QStringLiteral("axis"), throttleAxis);
    QJsonObject pedals;
    pedals.insert(QStringLiteral("device"), pedalsDevice.toJson());
    pedals.insert(QStringLiteral("axis"), pedalsAxis);
    pedals.insert(QStringLiteral("axis2"), pedalsAxis2);
    pedals.insert(QStringLiteral("differential"), pedalsDifferential);
    QJsonObject inputs;
    inputs.insert(QStringLiteral("joystick"), joystick);
    inputs.insert(QStringLiteral("throttle"), throttle);
    inputs.insert(QStringLiteral("pedals"), pedals);

    QJsonObject calibrationObject;
    QJsonObject channelsObject;
    // One pass fills both objects, so an axis has the same key in "calibration" and in "channels".
    for (int i = 0; i < 4; ++i) {
        calibrationObject.insert(QLatin1String(kAxisKeys[i]), calibration[i].toJson());
        channelsObject.insert(QLatin1String(kAxisKeys[i]), channels[i]);
    }

    QJsonObject fly;
    fly.insert(QStringLiteral("armAtIdle"), armAtIdle);
    fly.insert(QStringLiteral("softStart"), softStart);
    fly.insert(QStringLiteral("softStartSec"), softStartSec);
    fly.insert(QStringLiteral("arm"), arm.toJson());
    fly.insert(QStringLiteral("dualRates"), dualRates.toJson());
    fly.insert(QStringLiteral("pitchCurve"), pitchCurve.toJson());
    fly.insert(QStringLiteral("throttleCurve"), throttleCurve.toJson());
    fly.insert(QStringLiteral("motorChannel"), motorChannel);

    QJsonObject attitude;
    attitude.insert(QStringLiteral("invertPitch"), invertPitch);
    attitude.insert(QStringLiteral("invertRoll"), invertRoll);
    attitude.insert(QStringLiteral("invertYaw"), invertYaw);

    QJsonObject o;
    o.insert(QStringLiteral("inputs"), inputs);
    o.insert(QStringLiteral("calibration"), calibrationObject);
    o.insert(QStringLiteral("channels"), channelsObject);
    o.insert(QStringLiteral("fly"), fly);
    o.insert(QStringLiteral("attitude"), attitude);
    return o;
}

HelicopterConfig HelicopterConfig::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    HelicopterConfig c;

    // A missing section reads as an empty object, so the contains() tests below fail and the
    // inputs keep what the constructor gave them.
    const QJsonObject inputs = readObject(o, QStringLiteral("inputs"));
    if (inputs.contains(QStringLiteral("joystick"))) {
        const QJsonObject joystick = readObject(inputs, QStringLiteral("joystick"));
        c.joystickDevice = readDevice(joystick);
        c.joystickXAxis = readInt(joystick, QStringLiteral("xAxis"), 0);
        c.joystickYAxis = readInt(joystick, QStringLiteral("yAxis"), 1);
    }
    if (inputs.contains(QStringLiteral("throttle"))) {
        const QJsonObject throttle = readObject(inputs, QStringLiteral("throttle"));
        c.throttleDevice = readDevice(throttle);
        c.throttleAxis = readInt(throttle, QStringLiteral("axis"), 2);
    }
    // With no "pedals" group the whole block is skipped; with one, its missing keys are filled
    // singly from the fallbacks.
    if (inputs.contains(QStringLiteral("pedals"))) {
        const QJsonObject pedals = readObject(inputs, QStringLiteral("pedals"));
        c.pedalsDevice = readDevice(pedals);
        c.pedalsAxis = readInt(pedals, QStringLiteral("axis"), 3);
        c.pedalsAxis2 = readInt(pedals, QStringLiteral("axis2"), -1);
        c.pedalsDifferential = readBool(pedals, QStringLiteral("differential"), false);
    }

    const QJsonObject calibrationObject = readObject(o, QStringLiteral("calibration"));
    const QJsonObject channelsObject = readObject(o, QStringLiteral("channels"));
    for (int i = 0; i < 4; ++i) {
        const QString key = QLatin1String(kAxisKeys[i]);
        // The stored entry replaces the whole AxisConfig, including the name set by the
        // constructor. Without an entry the named default stays.
        if (calibrationObject.contains(key))
            c.calibration[i] = AxisConfig::fromJson(readObject(calibrationObject, key));
        // The fallback is the axis's own index, so with no "channels" section roll, pitch,
        // throttle and rudder go to 0, 1, 2 and 3. Stored numbers are not checked for range, nor
        // for two axes sharing a channel.
        c.channels[i] = readInt(channelsObject, key, i);
    }

    // Plain values in this section are read without a contains() test, because an empty object
    // makes the helpers return their fallbacks.
    const QJsonObject fly = readObject(o, QStringLiteral("fly"));
    c.armAtIdle = readBool(fly, QStringLiteral("armAtIdle"), true);
    c.softStart = readBool(fly, QStringLiteral("softStart"), false);
    c.softStartSec = readInt(fly, QStringLiteral("softStartSec"), 3);
    // The nested records are replaced as a whole when their key is present; one that is there but
    // not an object is read as empty and so takes its own defaults.
    if (fly.contains(QStringLiteral("arm")))
        c.arm = HeliArmSettings::fromJson(readObject(fly, QStringLiteral("arm")));
    if (fly.contains(QStringLiteral("dualRates")))
        c.dualRates = HeliDualRates::fromJson(readObject(fly, QStringLiteral("dualRates")));
    if (fly.contains(QStringLiteral("pitchCurve")))
        c.pitchCurve = HeliCurve::fromJson(readObject(fly, QStringLiteral("pitchCurve")));
    if (fly.contains(QStringLiteral("throttleCurve")))
        c.throttleCurve = HeliCurve::fromJson(readObject(fly, QStringLiteral("throttleCurve")));
    // Zero-based like the axis channels, and also accepted without a range check.
    c.motorChannel = readInt(fly, QStringLiteral("motorChannel"), 5);

    // These flags are kept apart from "calibration": an old file without the section simply gets
    // no inversion here.
    const QJsonObject attitude = readObject(o, QStringLiteral("attitude"));
    c.invertPitch = readBool(attitude, QStringLiteral("invertPitch"), false);
    c.invertRoll = readBool(attitude, QStringLiteral("invertRoll"), false);
    c.invertYaw = readBool(attitude, QStringLiteral("invertYaw"), false);
    return c;
}

// Compares the complete config, devices and curves included. The arrays compare element by
// element, so the same calibrations in another axis order are not equal.
bool HelicopterConfig::operator==(const HelicopterConfig &o) const
{
    return joystickDevice == o.joystickDevice && joystickXAxis == o.joystickXAxis
        && joystickYAxis == o.joystickYAxis && throttleDevice == o.throttleDevice
        && throttleAxis == o.throttleAxis && pedalsDevice == o.pedalsDevice
        && pedalsAxis == o.pedalsAxis && pedalsAxis2 == o.pedalsAxis2
        && pedalsDifferential == o.pedalsDifferential && calibration == o.calibration
        && channels == o.channels && armAtIdle == o.armAtIdle && softStart == o.softStart
        && softStartSec == o.softStartSec && arm == o.arm && dualRates == o.dualRates
        && pitchCurve == o.pitchCurve && throttleCurve == o.throttleCurve
        && motorChannel == o.motorChannel && invertPitch == o.invertPitch
        && invertRoll == o.invertRoll && invertYaw == o.invertYaw;
}

} // namespace rigvane
