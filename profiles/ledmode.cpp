/*
 * Converts the LED mode to its stored name and back, with Global as the answer for anything
 * unknown.
 */
#include "profiles/ledmode.h"

#include <QString>

namespace rigvane {

LedMode ledModeFromString(const QString &text)
{
    // The match is exact and case-sensitive: "Per_Led" or an empty text ends up as Global.
    if (text == QLatin1String("per_led"))
        return LedMode::PerLed;
    if (text == QLatin1String("range"))
        return LedMode::Range;
    return LedMode::Global;
}

QString ledModeName(LedMode mode)
{
    switch (mode) {
    case LedMode::PerLed:
        return QStringLiteral("per_led");
    case LedMode::Range:
        return QStringLiteral("range");
    case LedMode::Global:
        break;
    }
    return QStringLiteral("global");
}

} // namespace rigvane
