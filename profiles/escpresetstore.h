#pragma once

#include "profiles/escpreset.h"
#include "profiles/presetlist.h"

#include <QList>
#include <QString>

namespace rigvane {

// The ESC presets every profile shares, kept in one file ("esc_presets.json"); a change is
// written by save(), which the owner calls.
class EscPresetStore : public PresetList<EscPreset>
{
public:
    using PresetList::PresetList;

    QList<EscPreset> presets() const { return m_presets; }
    QString add(const QString &name, int neutral, int fullForward, int fullReverse);
    // False when there is no preset of that id.
    bool update(const QString &id, int neutral, int fullForward, int fullReverse);
    bool rename(const QString &id, const QString &name);
    bool remove(const QString &id);
};

} // namespace rigvane
