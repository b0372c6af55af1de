/*
 * Converts the receiver options to and from JSON and brings the HUD values onto fixed grids.
 * Reading is the strict side: rates outside their lists fall back to defaults, some switches are
 * set to fixed values, and the HUD values are rounded last. Writing stores the fields as they
 * stand, without checking them.
 */
#include "profiles/receiversettings.h"

#include "profiles/jsonread.h"

#include <QJsonObject>

#include <algorithm>

namespace rigvane {

namespace {

// value = (q + add) * step with q = (value - offset) / step limited to 0..maxQ; in 64 bits so
// that an extreme value read from a file cannot overflow.
int onGrid(int value, int offset, int step, int maxQ, int add)
{
    // Dividing drops the remainder, so the offset decides where rounding turns: for the top speed,
    // 57 gives q = 9 and so 55, while 58 gives q = 10 and so 60. A value already on the grid comes
    // back unchanged, so repeating the rounding does no harm.
    const qint64 q = std::clamp<qint64>((qint64(value) - offset) / step, 0, maxQ);
    return int((q + add) * step);
}

} // namespace

void ReceiverSettings::normalizeHud()
{
    // Results run from 10 to 150 in steps of 5.
    hudTopKmh = onGrid(hudTopKmh, 8, 5, 28, 2);
    // Results run from 5 to 100 in steps of 5; 28 to 32 become 30.
    hudAccelKmhS = onGrid(hudAccelKmhS, 3, 5, 19, 1);
    // Results run from 10 to 200 in steps of 10; 55 to 64 become 60.
    hudBrakeKmhS = onGrid(hudBrakeKmhS, 5, 10, 19, 1);
}

QJsonObject ReceiverSettings::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("initialized"), initialized);
    o.insert(QStringLiteral("gpsEnabled"), gpsEnabled);
    o.insert(QStringLiteral("gpsRateHz"), gpsRateHz);
    o.insert(QStringLiteral("gpsTelem"), gpsTelem);
    o.insert(QStringLiteral("imuTelem"), imuTelem);
    o.insert(QStringLiteral("motionTelem"), motionTelem);
    o.insert(QStringLiteral("motionRateHz"), motionRateHz);
    o.insert(QStringLiteral("osdEnabled"), osdEnabled);
    o.insert(QStringLiteral("motionSensors"), motionSensors);
    o.insert(QStringLiteral("motionQuick"), motionQuick);
    o.insert(QStringLiteral("hudTopKmh"), hudTopKmh);
    o.insert(QStringLiteral("hudAccelKmhS"), hudAccelKmhS);
    o.insert(QStringLiteral("hudBrakeKmhS"), hudBrakeKmhS);
    return o;
}

ReceiverSettings ReceiverSettings::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    ReceiverSettings s;
    s.initialized = readBool(o, QStringLiteral("initialized"), false);
    s.gpsEnabled = readBool(o, QStringLiteral("gpsEnabled"), true);
    s.gpsRateHz = readInt(o, QStringLiteral("gpsRateHz"), 0);
    // An unlisted rate is not moved to the nearest one: 3 becomes 0, the module default.
    if (s.gpsRateHz != 0 && s.gpsRateHz != 1 && s.gpsRateHz != 2 && s.gpsRateHz != 4
        && s.gpsRateHz != 5 && s.gpsRateHz != 10)
        s.gpsRateHz = 0;
    s.gpsTelem = readBool(o, QStringLiteral("gpsTelem"), true);
    s.motionRateHz = readInt(o, QStringLiteral("motionRateHz"), 20);
    if (s.motionRateHz != 5 && s.motionRateHz != 10 && s.motionRateHz != 20
        && s.motionRateHz != 25)
        s.motionRateHz = 20;
    s.osdEnabled = readBool(o, QStringLiteral("osdEnabled"), false);
    s.hudTopKmh = readInt(o, QStringLiteral("hudTopKmh"), 60);
    s.hudAccelKmhS = readInt(o, QStringLiteral("hudAccelKmhS"), 30);
    s.hudBrakeKmhS = readInt(o, QStringLiteral("hudBrakeKmhS"), 60);
    // These five are not read from the object, so a different value saved by toJson does not
    // survive loading.
    s.imuTelem = true;
    s.motionTelem = true;
    s.motionSensors = false;
    s.motionQuick = false;
    s.motionCompact = true;
    // Has to follow the three HUD reads, since it works on the fields in place.
    s.normalizeHud();
    return s;
}

bool ReceiverSettings::operator==(const ReceiverSettings &o) const
{
    return initialized == o.initialized && gpsEnabled == o.gpsEnabled
        && gpsRateHz == o.gpsRateHz && gpsTelem == o.gpsTelem && imuTelem == o.imuTelem
        && motionTelem == o.motionTelem && motionRateHz == o.motionRateHz
        && osdEnabled == o.osdEnabled && motionSensors == o.motionSensors
        && motionQuick == o.motionQuick && motionCompact == o.motionCompact
        && hudTopKmh == o.hudTopKmh && hudAccelKmhS == o.hudAccelKmhS
        && hudBrakeKmhS == o.hudBrakeKmhS;
}

} // namespace rigvane
