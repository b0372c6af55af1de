#include "profiles/userpresetstore.h"

#include "profiles/profile.h"
#include "profiles/profilefolder.h"
#include "profiles/writefileatomic.h"

#include <algorithm>

namespace rigvane {

void UserPresetStore::load()
{
    m_presets.clear();
    QByteArray content;
    if (ProfileFolder::readWholeFile(m_filePath, &content))
        m_presets = UserPreset::fromDocument(content);
}

bool UserPresetStore::save(QString *reason) const
{
    return writeFileAtomic(m_filePath, UserPreset::toDocument(m_presets), reason);
}

int UserPresetStore::indexOf(const QString &id) const
{
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets.at(i).id == id)
            return i;
    }
    return -1;
}

const UserPreset *UserPresetStore::find(const QString &id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &m_presets.at(i);
}

QList<UserPreset> UserPresetStore::presets(const QString &kind) const
{
    QList<UserPreset> list;
    for (const UserPreset &preset : m_presets) {
        if (preset.kind == kind)
            list.append(preset);
    }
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
    const QString kind = m_presets.at(i).kind;
    m_presets.removeAt(i);
    return kind;
}

} // namespace rigvane
