/*
 * Stores the arm switch settings as JSON and reads them back, with the member defaults standing in
 * for missing or mistyped values.
 */
#include "profiles/heliarmsettings.h"

#include "profiles/jsonread.h"

#include <QJsonObject>

namespace rigvane {

QJsonObject HeliArmSettings::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("enabled"), enabled);
    o.insert(QStringLiteral("channel"), channel);
    o.insert(QStringLiteral("onUs"), onUs);
    o.insert(QStringLiteral("offUs"), offUs);
    return o;
}

HeliArmSettings HeliArmSettings::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    HeliArmSettings a;
    a.enabled = readBool(o, QStringLiteral("enabled"), false);
    // Any whole int is accepted, so code that indexes channels with this value must check its
    // range.
    a.channel = readInt(o, QStringLiteral("channel"), 4);
    a.onUs = readInt(o, QStringLiteral("onUs"), 2012);
    a.offUs = readInt(o, QStringLiteral("offUs"), 988);
    return a;
}

} // namespace rigvane
