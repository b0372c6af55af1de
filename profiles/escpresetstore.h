#pragma once

#include "profiles/escpreset.h"

#include <QList>
#include <QString>

namespace rigvane {

// The ESC presets every profile shares, kept in one file ("esc_presets.json"); a change is
// written by save(), which the owner calls.
class EscPresetStore
{
public:
    explicit EscPresetStore(const QString &filePath) : m_filePath(filePath) {}

    QString filePath() const { return m_filePath; }
    // Reads the file; a missing or damaged one gives no presets.
    void load();
    bool save(QString *reason) const;

    QList<EscPreset> presets() const { return m_presets; }
    const EscPreset *find(const QString &id) const;
    QString add(const QString &name, int neutral, int fullForward, int fullReverse);
    // False when there is no preset of that id.
    bool update(const QString &id, int neutral, int fullForward, int fullReverse);
    bool rename(const QString &id, const QString &name);
    bool remove(const QString &id);

private:
    int indexOf(const QString &id) const;

    QString m_filePath;
    QList<EscPreset> m_presets;
};

} // namespace rigvane
