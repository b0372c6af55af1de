#pragma once

#include <QJsonObject>
#include <QString>

namespace rigvane {

struct AxisConfig;
struct AxisMapping;
struct AxisSettings;

// The axis handler's JSON forms of the drive settings, one axis and a device's axis mapping.
// They are a contract with the phone app and with race control on other stations, so they
// differ from the profile file's own forms (curve names, no expo, identity-based mappings).
namespace wsaxisjson {

QJsonObject axisToJson(const AxisConfig &axis);
// Changes only the keys the object holds; "name" is never read.
void axisFromJson(const QJsonObject &object, AxisConfig *axis);

// The settings object without "reverseModeActive", which is the controller's, not a setting.
QJsonObject settingsToJson(const AxisSettings &settings);
// Applies the keys present; two values are bounded (wheel rotation 90..2520, steering angle
// not below 0), every other one is taken as sent.
void settingsFromJson(const QJsonObject &object, AxisSettings *settings);

QJsonObject axisMappingToJson(const AxisMapping &mapping);
// A whole mapping: what the object leaves out takes the identity mapping's values.
AxisMapping axisMappingFromJson(const QJsonObject &object);

// A number as a float; a value of another type, or one beyond the float range, reads as 0 so
// no infinity reaches the shaping.
float readFloat(const QJsonObject &object, const QString &key);

} // namespace wsaxisjson

} // namespace rigvane
