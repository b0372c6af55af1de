#pragma once

#include "profiles/profilefolder.h"
#include "profiles/writefileatomic.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace rigvane {

// A list of presets kept whole in one file of the profiles folder: what the ESC and the user
// preset stores share. Preset reads and writes the file's document itself.
template<typename Preset>
class PresetList
{
public:
    explicit PresetList(const QString &filePath) : m_filePath(filePath) {}

    QString filePath() const { return m_filePath; }

    // Reads the file; a missing or damaged one gives no presets.
    void load()
    {
        m_presets.clear();
        QByteArray content;
        if (ProfileFolder::readWholeFile(m_filePath, &content))
            m_presets = Preset::fromDocument(content);
    }

    bool save(QString *reason) const
    {
        return writeFileAtomic(m_filePath, Preset::toDocument(m_presets), reason);
    }

    const Preset *find(const QString &id) const
    {
        const int i = indexOf(id);
        return i < 0 ? nullptr : &m_presets.at(i);
    }

protected:
    int indexOf(const QString &id) const
    {
        for (int i = 0; i < m_presets.size(); ++i) {
            if (m_presets.at(i).id == id)
                return i;
        }
        return -1;
    }

    QList<Preset> m_presets;

private:
    QString m_filePath;
};

} // namespace rigvane
