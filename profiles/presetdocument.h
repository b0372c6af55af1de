/*
 * Builds the bytes of a preset file from a list, keeping its order; Preset only has to offer a
 * const toJson() whose result can be appended to a QJsonArray.
 */
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace rigvane {

// Both preset files share one layout: {"version": 1, "presets": [ … ]}, indented.
template<typename Preset>
QByteArray presetListDocument(const QList<Preset> &presets)
{
    QJsonArray array;
    for (const Preset &preset : presets)
        array.append(preset.toJson());
    QJsonObject root;
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("presets"), array);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace rigvane
