#pragma once

#include "profiles/userpreset.h"
#include "profiles/presetlist.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace rigvane {

// The user's named presets of every kind, kept in one file ("user_presets.json"); a change is
// written by save(), which the owner calls.
class UserPresetStore : public PresetList<UserPreset>
{
public:
    using PresetList::PresetList;

    // The presets of one kind, by name regardless of case.
    QList<UserPreset> presets(const QString &kind) const;
    // Replaces the data of the kind's preset of that name (regardless of case) or adds one;
    // the id, or empty (nothing changed) without a kind or a name.
    QString put(const QString &kind, const QString &name, const QJsonObject &data);
    // The renamed or removed preset's kind; empty when nothing changed.
    QString rename(const QString &id, const QString &name);
    QString remove(const QString &id);
};

} // namespace rigvane
