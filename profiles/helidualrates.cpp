/*
 * Stores the helicopter's three rate percentages and the active mode as JSON and reads them back,
 * using the member defaults for missing or mistyped values.
 */
#include "profiles/helidualrates.h"

#include "profiles/jsonread.h"

#include <QJsonObject>

namespace rigvane {

QJsonObject HeliDualRates::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("enabled"), enabled);
    o.insert(QStringLiteral("beginnerPct"), beginnerPct);
    o.insert(QStringLiteral("sportPct"), sportPct);
    o.insert(QStringLiteral("threeDPct"), threeDPct);
    o.insert(QStringLiteral("activeMode"), activeMode);
    return o;
}

HeliDualRates HeliDualRates::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    HeliDualRates r;
    r.enabled = readBool(o, QStringLiteral("enabled"), true);
    // Percentages are not clamped: a stored 150 is kept as 150.
    r.beginnerPct = readInt(o, QStringLiteral("beginnerPct"), 60);
    r.sportPct = readInt(o, QStringLiteral("sportPct"), 80);
    r.threeDPct = readInt(o, QStringLiteral("threeDPct"), 100);
    // Not limited to the three modes; a stored 7 stays 7, so code that selects a rate by it must
    // handle other values.
    r.activeMode = readInt(o, QStringLiteral("activeMode"), 0);
    return r;
}

} // namespace rigvane
