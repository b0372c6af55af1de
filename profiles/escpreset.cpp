/*
 * Converts ESC presets to and from JSON, singly or as the whole preset document. Reading a
 * document drops unusable entries one by one, so a bad entry does not cost the others.
 */
#include "profiles/escpreset.h"

#include "profiles/jsonread.h"
#include "profiles/presetdocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace rigvane {

QJsonObject EscPreset::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("neutral"), neutral);
    o.insert(QStringLiteral("fullForward"), fullForward);
    o.insert(QStringLiteral("fullReverse"), fullReverse);
    return o;
}

EscPreset EscPreset::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    EscPreset p;
    p.id = readText(o, QStringLiteral("id"));
    p.name = readText(o, QStringLiteral("name"));
    // The three fallbacks equal the member defaults; the values are not checked for range or
    // order.
    p.neutral = readInt(o, QStringLiteral("neutral"), 992);
    p.fullForward = readInt(o, QStringLiteral("fullForward"), 1811);
    p.fullReverse = readInt(o, QStringLiteral("fullReverse"), 172);
    return p;
}

QByteArray EscPreset::toDocument(const QList<EscPreset> &presets)
{
    return presetListDocument(presets);
}

QList<EscPreset> EscPreset::fromDocument(const QByteArray &document)
{
    QList<EscPreset> presets;
    // Text that fails to parse gives a null document, which the next test turns into an empty
    // list.
    const QJsonDocument doc = QJsonDocument::fromJson(document);
    if (!doc.isObject())
        return presets;
    // A missing "presets" key or a value that is not an array yields no elements. The version
    // number is not read.
    for (const QJsonValue &element : doc.object().value(QStringLiteral("presets")).toArray()) {
        // An element that is not an object reads as an empty one, so it has no id and is dropped
        // below.
        const EscPreset preset = fromJson(element.toObject());
        if (!preset.id.isEmpty() && !preset.name.isEmpty())
            presets.append(preset);
    }
    return presets;
}

} // namespace rigvane
