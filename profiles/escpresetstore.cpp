#include "profiles/escpresetstore.h"

#include "profiles/profile.h"
#include "profiles/profilefolder.h"
#include "profiles/writefileatomic.h"

namespace rigvane {

void EscPresetStore::load()
{
    m_presets.clear();
    QByteArray content;
    if (ProfileFolder::readWholeFile(m_filePath, &content))
        m_presets = EscPreset::fromDocument(content);
}

bool EscPresetStore::save(QString *reason) const
{
    return writeFileAtomic(m_filePath, EscPreset::toDocument(m_presets), reason);
}

int EscPresetStore::indexOf(const QString &id) const
{
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets.at(i).id == id)
            return i;
    }
    return -1;
}

const EscPreset *EscPresetStore::find(const QString &id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &m_presets.at(i);
}

QString EscPresetStore::add(const QString &name, int neutral, int fullForward, int fullReverse)
{
    EscPreset preset;
    preset.id = Profile::newId();
    preset.name = name;
    preset.neutral = neutral;
    preset.fullForward = fullForward;
    preset.fullReverse = fullReverse;
    m_presets.append(preset);
    return preset.id;
}

bool EscPresetStore::update(const QString &id, int neutral, int fullForward, int fullReverse)
{
    const int i = indexOf(id);
    if (i < 0)
        return false;
    EscPreset &preset = m_presets[i];
    preset.neutral = neutral;
    preset.fullForward = fullForward;
    preset.fullReverse = fullReverse;
    return true;
}

bool EscPresetStore::rename(const QString &id, const QString &name)
{
    const int i = indexOf(id);
    if (i < 0)
        return false;
    m_presets[i].name = name;
    return true;
}

bool EscPresetStore::remove(const QString &id)
{
    const int i = indexOf(id);
    if (i < 0)
        return false;
    m_presets.removeAt(i);
    return true;
}

} // namespace rigvane
