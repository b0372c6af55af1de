/*
 * Derives the receiver's generation and search delay from its reported sensors and firmware text,
 * and converts the report to and from JSON. Values not reported yet are left out when writing and
 * come back as -1 when reading, so unknown stays distinct from 0.
 */
#include "profiles/receivercaps.h"

#include "profiles/jsonread.h"

#include <QJsonObject>
#include <QStringList>

namespace rigvane {

bool ReceiverCaps::isV4OrNewer() const
{
    // Either sensor settles it, even when the firmware text is empty or unreadable.
    if (imu || gps)
        return true;
    bool ok = false;
    // "4.1.0" gives 4 and passes; text such as "v4" fails to convert and counts as older.
    const int major = firmware.section(QLatin1Char('.'), 0, 0).toInt(&ok, 10);
    return ok && major > 3;
}

int ReceiverCaps::elrsRetryMs() const
{
    const QStringList parts = firmware.split(QLatin1Char('.'));
    // A version without a minor part, even "5", gets the long wait. Parts that aren't numbers read
    // as 0.
    if (parts.size() >= 2) {
        const int major = parts.at(0).toInt();
        const int minor = parts.at(1).toInt();
        // "4.2" waits 60 seconds, "4.3" and "5.0" wait 10.
        if (major > 4 || (major == 4 && minor > 2))
            return 10000;
    }
    return 60000;
}

QJsonObject ReceiverCaps::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("imu"), imu);
    o.insert(QStringLiteral("gps"), gps);
    if (!firmware.isEmpty())
        o.insert(QStringLiteral("firmware"), firmware);
    if (osdOnBoard >= 0)
        o.insert(QStringLiteral("osdOnBoard"), osdOnBoard);
    if (hudTopOnBoard >= 0)
        o.insert(QStringLiteral("hudTopOnBoard"), hudTopOnBoard);
    if (hudAccelOnBoard >= 0)
        o.insert(QStringLiteral("hudAccelOnBoard"), hudAccelOnBoard);
    if (hudBrakeOnBoard >= 0)
        o.insert(QStringLiteral("hudBrakeOnBoard"), hudBrakeOnBoard);
    return o;
}

ReceiverCaps ReceiverCaps::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    ReceiverCaps c;
    c.imu = readBool(o, QStringLiteral("imu"), false);
    c.gps = readBool(o, QStringLiteral("gps"), false);
    c.firmware = readText(o, QStringLiteral("firmware"));
    c.osdOnBoard = readInt(o, QStringLiteral("osdOnBoard"), -1);
    c.hudTopOnBoard = readInt(o, QStringLiteral("hudTopOnBoard"), -1);
    c.hudAccelOnBoard = readInt(o, QStringLiteral("hudAccelOnBoard"), -1);
    c.hudBrakeOnBoard = readInt(o, QStringLiteral("hudBrakeOnBoard"), -1);
    return c;
}

bool ReceiverCaps::operator==(const ReceiverCaps &o) const
{
    return imu == o.imu && gps == o.gps && firmware == o.firmware && osdOnBoard == o.osdOnBoard
        && hudTopOnBoard == o.hudTopOnBoard && hudAccelOnBoard == o.hudAccelOnBoard
        && hudBrakeOnBoard == o.hudBrakeOnBoard;
}

} // namespace rigvane
