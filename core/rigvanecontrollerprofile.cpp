// The controller's profile sections beyond the axis settings: the shifter's gear mapping, live
// steering end points, the "controls" and "ffb" user presets, and small profile queries.

#include "core/rigvanecontroller.h"

#include "core/inputdevice.h"
#include "core/wheelforcefeedback.h"
#include "profiles/carsettingfields.h"
#include "profiles/deviceconnections.h"
#include "profiles/jsonread.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"
#include "receiver/receiverconfigmanager.h"


#include <algorithm>

namespace rigvane {

namespace {

const QString kFfbKind = QStringLiteral("ffb");
const QString kControlsKind = QStringLiteral("controls");

QJsonObject deviceObject(const DeviceIdentity &identity)
{
    QJsonObject o;
    o.insert(QStringLiteral("productName"), identity.productName);
    o.insert(QStringLiteral("custom"), identity.hasCustomAxisMapping);
    o.insert(QStringLiteral("axisMapping"), identity.axisMapping.toJson());
    return o;
}

} // namespace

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
    if (kind != kControlsKind)
        return QJsonObject();

    QJsonObject o = CarSettingFields::presetJson(m_axisSettings);
    const DeviceConnections devices = m_profileManager->deviceConnections();
    if (!devices.wheelBase.isEmpty())
        o.insert(QStringLiteral("wheelBase"), deviceObject(devices.wheelBase));
    if (!devices.pedals.isEmpty())
        o.insert(QStringLiteral("pedals"), deviceObject(devices.pedals));
    return o;
}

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

    AxisSettings settings = m_axisSettings;
    CarSettingFields::applyPresetJson(data, &settings);
    safetyStop(tr("controls preset loaded"));
    setAxisSettings(settings);

    const DeviceConnections devices = m_profileManager->deviceConnections();
    QStringList otherDevice;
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

int RigvaneController::batteryFrameMode() const
{
    const Profile *profile = m_profileManager->constActiveProfile();
    if (!profile || !profile->receiverCaps.isV4OrNewer())
        return 0;
    return receiverMotionSensorsEnabled() ? 2 : 1;
}

bool RigvaneController::receiverMotionSensorsEnabled() const
{
    return m_receiverConfigManager->motionSensorsEnabled();
}

} // namespace rigvane
