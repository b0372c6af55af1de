/*
 * Turns a device identity and its mappings into JSON and back. Text and ids are written when set,
 * and a mapping is written when its custom flag is set, so an untouched device gives an empty
 * object. Reading goes through the lenient jsonread helpers, so a damaged entry falls back to its
 * default without stopping the load.
 */
#include "profiles/deviceidentity.h"

#include "profiles/jsonread.h"

#include <QJsonObject>

namespace rigvane {

bool DeviceIdentity::isEmpty() const
{
    // devicePath and productId do not count: an identity holding nothing else is still empty.
    return productName.isEmpty() && instanceGuid.isEmpty() && uniqId.isEmpty() && vendorId == 0;
}

QJsonObject DeviceIdentity::toJson() const
{
    QJsonObject o;
    if (!productName.isEmpty())
        o.insert(QStringLiteral("productName"), productName);
    if (!instanceGuid.isEmpty())
        o.insert(QStringLiteral("instanceGuid"), instanceGuid);
    if (!devicePath.isEmpty())
        o.insert(QStringLiteral("devicePath"), devicePath);
    if (!uniqId.isEmpty())
        o.insert(QStringLiteral("uniqId"), uniqId);
    if (vendorId != 0)
        o.insert(QStringLiteral("vendorId"), int(vendorId));
    if (productId != 0)
        o.insert(QStringLiteral("productId"), int(productId));
    // The flag governs the mapping: values in axisMapping are not saved while it is false.
    if (hasCustomAxisMapping) {
        o.insert(QStringLiteral("axisMapping"), axisMapping.toJson());
        o.insert(QStringLiteral("hasCustomAxisMapping"), true);
    }
    if (hasCustomShifterMapping) {
        o.insert(QStringLiteral("shifterMapping"), shifterMapping.toJson());
        o.insert(QStringLiteral("hasCustomShifterMapping"), true);
    }
    return o;
}

DeviceIdentity DeviceIdentity::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    DeviceIdentity d;
    d.productName = readText(o, QStringLiteral("productName"));
    d.instanceGuid = readText(o, QStringLiteral("instanceGuid"));
    d.devicePath = readText(o, QStringLiteral("devicePath"));
    d.uniqId = readText(o, QStringLiteral("uniqId"));
    // The mask keeps the low 16 bits, so an out-of-range number wraps: 65537 becomes 1 and -1
    // becomes 65535.
    d.vendorId = quint16(quint32(readInt(o, QStringLiteral("vendorId"), 0)) & 0xFFFFu);
    d.productId = quint16(quint32(readInt(o, QStringLiteral("productId"), 0)) & 0xFFFFu);

    d.hasCustomAxisMapping = readBool(o, QStringLiteral("hasCustomAxisMapping"), false);
    // A mapping without its flag is ignored; a flag without its mapping stays true over the
    // default mapping.
    if (d.hasCustomAxisMapping && o.contains(QStringLiteral("axisMapping")))
        d.axisMapping = AxisMapping::fromJson(readObject(o, QStringLiteral("axisMapping")));

    d.hasCustomShifterMapping = readBool(o, QStringLiteral("hasCustomShifterMapping"), false);
    if (d.hasCustomShifterMapping && o.contains(QStringLiteral("shifterMapping")))
        d.shifterMapping = ShifterMapping::fromJson(readObject(o, QStringLiteral("shifterMapping")));
    return d;
}

bool DeviceIdentity::operator==(const DeviceIdentity &o) const
{
    // Mappings are compared even when both custom flags are off.
    return productName == o.productName && instanceGuid == o.instanceGuid
        && devicePath == o.devicePath && uniqId == o.uniqId && vendorId == o.vendorId
        && productId == o.productId && axisMapping == o.axisMapping
        && hasCustomAxisMapping == o.hasCustomAxisMapping && shifterMapping == o.shifterMapping
        && hasCustomShifterMapping == o.hasCustomShifterMapping;
}

} // namespace rigvane
