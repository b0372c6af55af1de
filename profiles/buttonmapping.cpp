/*
 * Stores one button assignment as JSON, reads it back, and answers which input codes belong to it
 * and whether one of them is down. A negative code means unassigned, and both query methods filter
 * such codes out before using them. The queries keep no state, so press edges have to be tracked
 * by the caller.
 */
#include "profiles/buttonmapping.h"

#include "profiles/jsonread.h"

#include <QJsonArray>
#include <QJsonObject>

namespace rigvane {

QJsonObject ButtonMapping::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("buttonIndex"), buttonIndex);
    // The key is written only when there are extra codes; the reader leaves the list empty when it
    // is absent, so both forms survive a round trip.
    if (!extraButtons.isEmpty()) {
        QJsonArray extras;
        for (ButtonCode code : extraButtons)
            extras.append(code);
        o.insert(QStringLiteral("extraButtons"), extras);
    }
    o.insert(QStringLiteral("channel"), channel);
    o.insert(QStringLiteral("mode"), qint32(mode));
    o.insert(QStringLiteral("outputValue"), outputValue);
    o.insert(QStringLiteral("rateUnitsPerSec"), rateUnitsPerSec);
    o.insert(QStringLiteral("minValue"), minValue);
    o.insert(QStringLiteral("maxValue"), maxValue);
    o.insert(QStringLiteral("startValue"), startValue);
    o.insert(QStringLiteral("activatesPitLimiter"), activatesPitLimiter);
    return o;
}

ButtonMapping ButtonMapping::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    // Starts from a fresh mapping, so nothing carries over from an earlier one; a missing
    // buttonIndex yields -1, which leaves the mapping unassigned.
    ButtonMapping m;
    m.name = readText(o, QStringLiteral("name"));
    m.buttonIndex = readInt(o, QStringLiteral("buttonIndex"), -1);
    if (o.contains(QStringLiteral("extraButtons"))) {
        const QJsonArray extras = o.value(QStringLiteral("extraButtons")).toArray();
        for (const QJsonValue &code : extras)
            m.extraButtons.append(toInt(code, 0));
    }
    m.channel = readInt(o, QStringLiteral("channel"), 3);
    // The enum has a fixed qint32 base, so casting a number without an enumerator, such as 9, is
    // well defined and toJson writes the same 9 back.
    m.mode = ButtonMode(readInt(o, QStringLiteral("mode"), 0));
    m.outputValue = readInt(o, QStringLiteral("outputValue"), 2047);
    m.rateUnitsPerSec = readInt(o, QStringLiteral("rateUnitsPerSec"), 1024);
    m.minValue = readInt(o, QStringLiteral("minValue"), 0);
    m.maxValue = readInt(o, QStringLiteral("maxValue"), 2047);
    m.startValue = readInt(o, QStringLiteral("startValue"), 0);
    m.activatesPitLimiter = readBool(o, QStringLiteral("activatesPitLimiter"), false);
    return m;
}

bool ButtonMapping::operator==(const ButtonMapping &o) const
{
    // The extra codes are compared in order: {5, 7} and {7, 5} count as different.
    return name == o.name && buttonIndex == o.buttonIndex && extraButtons == o.extraButtons
        && channel == o.channel && mode == o.mode && outputValue == o.outputValue
        && rateUnitsPerSec == o.rateUnitsPerSec && minValue == o.minValue
        && maxValue == o.maxValue && startValue == o.startValue
        && activatesPitLimiter == o.activatesPitLimiter;
}

QList<ButtonCode> ButtonMapping::allButtons() const
{
    // Duplicates are kept. A primary code of 4 with extras {5, -1, 7} gives {4, 5, 7}.
    QList<ButtonCode> codes;
    if (buttonIndex >= 0)
        codes.append(buttonIndex);
    for (const ButtonCode code : extraButtons) {
        if (code >= 0)
            codes.append(code);
    }
    return codes;
}

bool ButtonMapping::isHeld(const std::function<bool(ButtonCode)> &isPressed) const
{
    // Stops at the first pressed code, so isPressed may not be asked about the rest. It must hold
    // a callable, because invoking an empty std::function throws. Extra codes count even when the
    // primary one is unassigned.
    if (buttonIndex >= 0 && isPressed(buttonIndex))
        return true;
    for (const ButtonCode code : extraButtons) {
        if (code >= 0 && isPressed(code))
            return true;
    }
    return false;
}

} // namespace rigvane
