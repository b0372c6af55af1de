/*
 * Edits the shared preset list in memory; update, rename and remove look the preset up by id first
 * and change nothing when it is not found.
 */
#include "profiles/escpresetstore.h"

#include "profiles/profile.h"

namespace rigvane {

QString EscPresetStore::add(const QString &name, int neutral, int fullForward, int fullReverse)
{
    EscPreset preset;
    // The id is made here and returned, as callers need it for later edits; names are not checked
    // for duplicates or emptiness.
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
    // A reference, so the writes reach the stored preset; id and name stay as they were.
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
