/*
 * Converts the table of gear positions to and from a JSON array, in which an entry's place is the
 * gear position.
 */
#include "profiles/shiftermapping.h"

#include "profiles/jsonread.h"

#include <QJsonArray>
#include <QJsonObject>

namespace rigvane {

QJsonObject ShifterMapping::toJson() const
{
    QJsonArray buttons;
    for (int button : buttonIndex)
        buttons.append(button);
    QJsonObject object;
    object.insert(QStringLiteral("buttonIndex"), buttons);
    return object;
}

ShifterMapping ShifterMapping::fromJson(const QJsonObject &object)
{
    ShifterMapping mapping;
    if (object.contains(QStringLiteral("buttonIndex"))) {
        const QJsonArray buttons = object.value(QStringLiteral("buttonIndex")).toArray();
        // Bounded on both sides: an array of two entries sets positions 0 and 1, and a tenth entry
        // is ignored.
        for (int i = 0; i < 9 && i < buttons.size(); ++i)
            mapping.buttonIndex[i] = jsonread::toInt(buttons.at(i), mapping.buttonIndex[i]);
    }
    return mapping;
}

} // namespace rigvane
