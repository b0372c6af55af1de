/*
 * Finds, adds, renames and removes presets in the list held in memory; nothing here writes it to
 * disk. A preset is found by its id, except in put(), which looks for the kind and name together.
 */
#include "profiles/userpresetstore.h"

#include "profiles/profile.h"

#include <algorithm>

namespace rigvane {

QList<UserPreset> UserPresetStore::presets(const QString &kind) const
{
    QList<UserPreset> list;
    for (const UserPreset &preset : m_presets) {
        if (preset.kind == kind)
            list.append(preset);
    }
    // Sorts the copy, so the stored order stays as it was.
    std::sort(list.begin(), list.end(), [](const UserPreset &a, const UserPreset &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return list;
}

QString UserPresetStore::put(const QString &kind, const QString &name, const QJsonObject &data)
{
    const QString trimmed = name.trimmed();
    if (kind.isEmpty() || trimmed.isEmpty())
        return QString();
    for (UserPreset &preset : m_presets) {
        // The kind must match exactly, the name regardless of case. Putting " rain " over "Rain"
        // keeps the id and changes the stored name to "rain".
        if (preset.kind == kind && preset.name.compare(trimmed, Qt::CaseInsensitive) == 0) {
            preset.name = trimmed;
            preset.data = data;
            preset.modifiedAt = Profile::now();
            return preset.id;
        }
    }
    UserPreset preset;
    preset.id = Profile::newId();
    preset.kind = kind;
    preset.name = trimmed;
    preset.data = data;
    preset.modifiedAt = Profile::now();
    m_presets.append(preset);
    return preset.id;
}

QString UserPresetStore::rename(const QString &id, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const int i = indexOf(id);
    if (i < 0)
        return QString();
    // A reference into the list, so the changes below reach the stored preset.
    UserPreset &preset = m_presets[i];
    preset.name = trimmed;
    preset.modifiedAt = Profile::now();
    return preset.kind;
}

QString UserPresetStore::remove(const QString &id)
{
    const int i = indexOf(id);
    if (i < 0)
        return QString();
    // Copied before the removal, which destroys the preset it is read from.
    const QString kind = m_presets.at(i).kind;
    m_presets.removeAt(i);
    return kind;
}

} // namespace rigvane
