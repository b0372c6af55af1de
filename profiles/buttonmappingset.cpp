#include "profiles/buttonmappingset.h"

#include <QJsonArray>
#include <QJsonObject>

namespace rigvane {

QJsonArray ButtonMappingSet::toJson() const
{
    QJsonArray array;
    for (const ButtonMapping &mapping : mappings)
        array.append(mapping.toJson());
    return array;
}

void ButtonMappingSet::readJson(const QJsonArray &array)
{
    mappings.clear();
    rampValues.clear();
    for (const QJsonValue &element : array)
        mappings.append(ButtonMapping::fromJson(element.toObject()));
}

} // namespace rigvane
