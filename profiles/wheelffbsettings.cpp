/*
 * Stores the wheel's force-feedback settings as JSON, reads them back and compares them. A new
 * field has to be added to toJson(), fromJson() and operator==, or it is lost on saving or its
 * changes go unnoticed.
 */
#include "profiles/wheelffbsettings.h"

#include "profiles/jsonread.h"

#include <QJsonObject>

#include <algorithm>

namespace rigvane {

QJsonObject WheelFfbSettings::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("strength"), double(strength));
    o.insert(QStringLiteral("centering"), double(centering));
    o.insert(QStringLiteral("nativeCentering"), double(nativeCentering));
    o.insert(QStringLiteral("damping"), double(damping));
    o.insert(QStringLiteral("minForce"), double(minForce));
    o.insert(QStringLiteral("autoEngage"), autoEngage);
    o.insert(QStringLiteral("feel"), feel.toJson());
    return o;
}

WheelFfbSettings WheelFfbSettings::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    // Starts from the defaults in the header, which are handed to each read as the fallback.
    WheelFfbSettings s;
    s.strength = readFloat(o, QStringLiteral("strength"), s.strength);
    s.centering = readFloat(o, QStringLiteral("centering"), s.centering);
    s.nativeCentering = readFloat(o, QStringLiteral("nativeCentering"), s.nativeCentering);
    // Limits apply on reading only: a stored damping of 1.4 becomes 1, a minimum force of 0.4
    // becomes 0.25. The strength and both centering values are taken without a limit here.
    s.damping = std::clamp(readFloat(o, QStringLiteral("damping"), s.damping), 0.0f, 1.0f);
    s.minForce = std::clamp(readFloat(o, QStringLiteral("minForce"), s.minForce), 0.0f, 0.25f);
    s.autoEngage = readBool(o, QStringLiteral("autoEngage"), s.autoEngage);
    s.feel = FfbFeel::fromJson(readObject(o, QStringLiteral("feel")), FfbFeel());
    return s;
}

bool WheelFfbSettings::operator==(const WheelFfbSettings &o) const
{
    return strength == o.strength && centering == o.centering
        && nativeCentering == o.nativeCentering && damping == o.damping
        && minForce == o.minForce && autoEngage == o.autoEngage && feel == o.feel;
}

} // namespace rigvane
