#pragma once

#include "profiles/profile.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

class QByteArray;

namespace rigvane {

// The profiles folder on disk: where each file lives, reading every profile file (a damaged one
// is passed over and left on disk as it was), and the remembered choice of profile.
class ProfileFolder
{
    Q_DECLARE_TR_FUNCTIONS(ProfileFolder)

public:
    // What "config.json" remembers: the active profile and the last one used per vehicle type.
    struct Config
    {
        QString activeProfileId;
        QHash<QString, QString> lastActiveByType;
    };

    explicit ProfileFolder(const QString &path) : m_path(path) {}

    QString path() const { return m_path; }
    QString filePath(const QString &fileName) const;
    QString profileFilePath(const QString &id) const;
    QString configFilePath() const;
    QString escPresetsFilePath() const;
    QString userPresetsFilePath() const;

    // Every usable profile in the folder. A file that cannot be used goes into skipped (file
    // name -> why, translated). Of two files with one id, the file named after it wins.
    QList<Profile> readProfiles(QMap<QString, QString> *skipped) const;
    // False (and config untouched) when there is no readable configuration.
    bool readConfig(Config *config) const;

    bool writeProfile(const Profile &profile, QString *reason) const;
    // True when the profile's file already holds exactly what writeProfile would write.
    bool holdsProfile(const Profile &profile) const;
    bool writeConfig(const Config &config, QString *reason) const;

    // What the user reads when the active profile's file was skipped and another one
    // (activeName) is used in its place; empty otherwise.
    QString describeSkipped(QMap<QString, QString> skipped, const QString &wantedActiveId,
                            const QString &activeId, const QString &activeName) const;

    static bool readWholeFile(const QString &path, QByteArray *content);

private:
    QString m_path;
};

} // namespace rigvane
