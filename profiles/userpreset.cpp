/*
 * Turns presets into JSON and back, one object per preset, and whole lists through the document
 * functions. Reading never reports an error: what can't be read comes out empty, and
 * fromDocument() then leaves such a preset out.
 */
#include "profiles/userpreset.h"

#include "profiles/jsonread.h"
#include "profiles/presetdocument.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace rigvane {

QJsonObject UserPreset::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("kind"), kind);
    o.insert(QStringLiteral("name"), name);
    // An invalid time is written as an empty string, which fromJson() turns back into an invalid
    // time. The ISO form holds whole seconds, so milliseconds are not kept.
    o.insert(QStringLiteral("modifiedAt"),
             modifiedAt.isValid() ? modifiedAt.toString(Qt::ISODate) : QString());
    o.insert(QStringLiteral("data"), data);
    return o;
}

UserPreset UserPreset::fromJson(const QJsonObject &o)
{
    using namespace jsonread;
    UserPreset p;
    p.id = readText(o, QStringLiteral("id"));
    p.kind = readText(o, QStringLiteral("kind"));
    p.name = readText(o, QStringLiteral("name"));
    p.modifiedAt = QDateTime::fromString(readText(o, QStringLiteral("modifiedAt")), Qt::ISODate);
    p.data = readObject(o, QStringLiteral("data"));
    return p;
}

QByteArray UserPreset::toDocument(const QList<UserPreset> &presets)
{
    return presetListDocument(presets);
}

QList<UserPreset> UserPreset::fromDocument(const QByteArray &document)
{
    QList<UserPreset> presets;
    // Text that is no JSON object gives an empty root here, and so an empty list.
    const QJsonObject root = QJsonDocument::fromJson(document).object();
    for (const QJsonValue &element : root.value(QStringLiteral("presets")).toArray()) {
        const UserPreset preset = fromJson(element.toObject());
        if (!preset.id.isEmpty() && !preset.kind.isEmpty() && !preset.name.isEmpty())
            presets.append(preset);
    }
    return presets;
}

} // namespace rigvane
