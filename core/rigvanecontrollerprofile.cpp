// The controller's profile sections beyond the axis settings: the shifter's gear mapping, live
// steering end points, the "controls" and "ffb" user presets, and small profile queries.

#include "core/rigvanecontroller.h"

#include "core/inputdevice.h"
#include "core/wheelforcefeedback.h"
#include "profiles/deviceconnections.h"
#include "profiles/jsonread.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"

#include <QJsonArray>

#include <algorithm>

namespace rigvane {

namespace {

// Updates the shifter mapping and the steering end points, and turns the two preset kinds into
// JSON and back. capturePreset reads the live settings and the saved devices; applyPreset feeds
// the values to the same setters that live edits use, so limits and saving are left to them. The
// kind decides the branch in both, and a key written on one side has to be read under the same
// name on the other.
const QString kFfbKind = QStringLiteral("ffb");
const QString kControlsKind = QStringLiteral("controls");

// The product name travels with the mapping so that applyPreset can tell whether it belongs to the
// device saved now. Without the custom flag set, applyPreset ignores the entry.
QJsonObject deviceObject(const DeviceIdentity &identity)
{
    QJsonObject o;
    o.insert(QStringLiteral("productName"), identity.productName);
    o.insert(QStringLiteral("custom"), identity.hasCustomAxisMapping);
    o.insert(QStringLiteral("axisMapping"), identity.axisMapping.toJson());
    return o;
}

} // namespace

// Does for a whole mapping what onShifterDetectionFinished does for one gear, in the same order:
// the drive settings, then the profile, then the signal.
void RigvaneController::setShifterMapping(const ShifterMapping &mapping)
{
    // Gears only pick a limit: no safety stop.
    m_shifterMapping = mapping;
    publishDriveSettings();
    DeviceIdentity shifter = m_profileManager->deviceConnections().shifter;
    shifter.shifterMapping = mapping;
    shifter.hasCustomShifterMapping = true;
    m_profileManager->setShifterDevice(shifter);
    emit shifterMappingChanged();
}

// Changes the live settings only; nothing goes to the profile here, so a caller that wants to keep
// the end points has to see to that.
void RigvaneController::setSteeringEndpoints(int left, int center, int right)
{
    m_axisSettings.steeringLeft = left;
    m_axisSettings.steeringCenter = center;
    m_axisSettings.steeringRight = right;
    publishDriveSettings();
}

QJsonObject RigvaneController::capturePreset(const QString &kind) const
{
    if (kind == kFfbKind)
        return m_wheelFfb->settings().toJson();
    // An unknown kind gives an empty object, which cannot be mistaken for a controls preset, as
    // that one always has an "axes" entry.
    if (kind != kControlsKind)
        return QJsonObject();

    QJsonObject o;
    // Stored by position: applyPreset puts entry i back on axis i, so the order must stay the
    // same.
    QJsonArray axes;
    for (const AxisConfig &axis : m_axisSettings.axes)
        axes.append(axis.toJson());
    o.insert(QStringLiteral("axes"), axes);
    o.insert(QStringLiteral("wheelRotationDeg"), m_axisSettings.wheelRotationDeg);
    o.insert(QStringLiteral("steeringAngleDeg"), m_axisSettings.steeringAngleDeg);
    const DeviceConnections devices = m_profileManager->deviceConnections();
    if (!devices.wheelBase.isEmpty())
        o.insert(QStringLiteral("wheelBase"), deviceObject(devices.wheelBase));
    if (!devices.pedals.isEmpty())
        o.insert(QStringLiteral("pedals"), deviceObject(devices.pedals));
    return o;
}

// False means an unknown kind and nothing changed. A mapping left out for a different device still
// returns true and is told through message, which may be null and is written only in that case, so
// clear it before the call.
bool RigvaneController::applyPreset(const QString &kind, const QJsonObject &data, QString *message)
{
    using namespace jsonread;

    if (kind == kFfbKind) {
        // The live setters clamp, apply to the wheel and each schedule the deferred save.
        const WheelFfbSettings stored = WheelFfbSettings::fromJson(data);
        m_wheelFfb->setStrength(stored.strength);
        m_wheelFfb->setCentering(stored.centering);
        m_wheelFfb->setNativeCentering(stored.nativeCentering);
        m_wheelFfb->setDamping(stored.damping);
        m_wheelFfb->setMinForce(stored.minForce);
        m_wheelFfb->setAutoEngage(stored.autoEngage);
        m_wheelFfb->setFeel(FfbFeel::fromJson(readObject(data, QStringLiteral("feel")), FfbFeel()));
        return true;
    }
    if (kind != kControlsKind)
        return false;

    // Starts from the current settings, so whatever the preset lacks keeps its value.
    AxisSettings settings = m_axisSettings;
    const QJsonArray axes = data.value(QStringLiteral("axes")).toArray();
    // Runs to the shorter of the two lists: 4 axes in the preset against 8 in the settings replace
    // the first 4.
    for (int i = 0; i < std::min<int>(int(axes.size()), int(settings.axes.size())); ++i) {
        AxisConfig &axis = settings.axes[std::size_t(i)];
        // fromJson replaces the whole entry, so the current name is set aside and put back.
        const QString name = axis.name;
        axis = AxisConfig::fromJson(axes.at(i).toObject());
        axis.name = name;
    }
    // A missing key keeps the present rotation; a stored 3000 is cut to 2520 and a 40 raised to
    // 90.
    if (data.contains(QStringLiteral("wheelRotationDeg"))) {
        settings.wheelRotationDeg =
            std::clamp(readInt(data, QStringLiteral("wheelRotationDeg"), 900), 90, 2520);
    }
    if (data.contains(QStringLiteral("steeringAngleDeg"))) {
        const int angle = readInt(data, QStringLiteral("steeringAngleDeg"), 0);
        // Values below 1 all become 0, so -20 and 0 end up the same.
        settings.steeringAngleDeg = angle < 1 ? 0 : angle;
    }
    // The stop comes before the new axes go in, so a changed layout does not take over while the
    // car is being driven.
    safetyStop(tr("controls preset loaded"));
    setAxisSettings(settings);

    const DeviceConnections devices = m_profileManager->deviceConnections();
    QStringList otherDevice;
    // Compares the preset's product name with the profile's saved device, ignoring case. Only a
    // match sets the mapping; otherwise the label is kept for the message.
    const auto restore = [&](const QString &key, const DeviceIdentity &saved,
                             void (RigvaneController::*setMapping)(const AxisMapping &),
                             const QString &label) {
        const QJsonObject entry = data.value(key).toObject();
        // Absent, empty or not custom: nothing to restore and nothing to report.
        if (entry.isEmpty() || !readBool(entry, QStringLiteral("custom"), false))
            return;
        if (readText(entry, QStringLiteral("productName")).compare(saved.productName,
                                                                   Qt::CaseInsensitive) == 0) {
            (this->*setMapping)(AxisMapping::fromJson(readObject(entry, QStringLiteral("axisMapping"))));
        } else {
            otherDevice << label;
        }
    };
    restore(QStringLiteral("wheelBase"), devices.wheelBase,
            &RigvaneController::setWheelBaseAxisMapping, tr("wheel base"));
    restore(QStringLiteral("pedals"), devices.pedals, &RigvaneController::setPedalsAxisMapping,
            tr("pedals"));
    if (message && !otherDevice.isEmpty()) {
        *message = tr("Axis mapping for the %1 was not loaded: it was saved for a different device.")
                       .arg(otherDevice.join(tr(" and ")));
    }
    return true;
}

// Gives 0 without a profile or with a receiver older than V4, 2 for a newer one whose motion
// sensors are on, and 1 otherwise. An unset callback counts as sensors off.
int RigvaneController::batteryFrameMode() const
{
    const Profile *profile = m_profileManager->constActiveProfile();
    if (!profile || !profile->receiverCaps.isV4OrNewer())
        return 0;
    return m_receiverMotionSensorsEnabled && m_receiverMotionSensorsEnabled() ? 2 : 1;
}

} // namespace rigvane
