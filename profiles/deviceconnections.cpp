/*
 * Saves a profile's transmitter port and car devices as JSON and reads them back, leaving out what
 * is empty so that a missing key means the default record.
 */
#include "profiles/deviceconnections.h"

#include "profiles/jsonread.h"

#include <QJsonObject>

namespace rigvane {

QJsonObject DeviceConnections::toJson() const
{
    QJsonObject o;
    // The baud rate is stored beside a port name or not at all: with an empty portName, a baudRate
    // of 9600 is not written and reads back as 115200.
    if (!portName.isEmpty()) {
        QJsonObject port;
        port.insert(QStringLiteral("portName"), portName);
        port.insert(QStringLiteral("baudRate"), baudRate);
        o.insert(QStringLiteral("rigvane"), port);
    }
    // isEmpty() decides for the whole device, so an identity that counts as empty takes its custom
    // mappings out of the file with it.
    if (!wheelBase.isEmpty())
        o.insert(QStringLiteral("wheelBase"), wheelBase.toJson());
    if (!pedals.isEmpty())
        o.insert(QStringLiteral("pedals"), pedals.toJson());
    if (!shifter.isEmpty())
        o.insert(QStringLiteral("shifter"), shifter.toJson());
    return o;
}

DeviceConnections DeviceConnections::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    DeviceConnections c;
    // Without this key the port stays empty and the baud rate keeps its default.
    if (o.contains(QStringLiteral("rigvane"))) {
        const QJsonObject port = readObject(o, QStringLiteral("rigvane"));
        c.portName = readText(port, QStringLiteral("portName"));
        c.baudRate = readInt(port, QStringLiteral("baudRate"), 115200);
    }
    if (o.contains(QStringLiteral("wheelBase")))
        c.wheelBase = DeviceIdentity::fromJson(readObject(o, QStringLiteral("wheelBase")));
    if (o.contains(QStringLiteral("pedals")))
        c.pedals = DeviceIdentity::fromJson(readObject(o, QStringLiteral("pedals")));
    if (o.contains(QStringLiteral("shifter")))
        c.shifter = DeviceIdentity::fromJson(readObject(o, QStringLiteral("shifter")));
    return c;
}

bool DeviceConnections::operator==(const DeviceConnections &o) const
{
    return portName == o.portName && baudRate == o.baudRate && wheelBase == o.wheelBase
        && pedals == o.pedals && shifter == o.shifter;
}

} // namespace rigvane
