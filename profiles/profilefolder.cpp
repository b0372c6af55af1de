#include "profiles/profilefolder.h"

#include "profiles/writefileatomic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

namespace rigvane {

namespace {

const QString kConfigFile = QStringLiteral("config.json");
const QString kEscPresetsFile = QStringLiteral("esc_presets.json");
const QString kUserPresetsFile = QStringLiteral("user_presets.json");

// A profile's id names the file it is written to and deleted from. An id read from a file
// that would reach outside the folder or onto one of the folder's own files is not usable;
// such a profile is treated like one without an id (left on disk, not loaded).
bool isUsableProfileId(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    if (id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')) || id.contains(QChar(0)))
        return false;
    for (const char *reserved : {"config", "esc_presets", "user_presets"}) {
        if (id.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

QByteArray indented(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

QString ProfileFolder::filePath(const QString &fileName) const
{
    return m_path + QLatin1Char('/') + fileName;
}

QString ProfileFolder::profileFilePath(const QString &id) const
{
    return filePath(id + QStringLiteral(".json"));
}

QString ProfileFolder::configFilePath() const
{
    return filePath(kConfigFile);
}

QString ProfileFolder::escPresetsFilePath() const
{
    return filePath(kEscPresetsFile);
}

QString ProfileFolder::userPresetsFilePath() const
{
    return filePath(kUserPresetsFile);
}

bool ProfileFolder::readWholeFile(const QString &path, QByteArray *content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
}

QList<Profile> ProfileFolder::readProfiles(QMap<QString, QString> *skipped) const
{
    QList<Profile> profiles;
    const QDir folder(m_path);
    if (!folder.exists())
        return profiles;

    // Ids whose profile was read from the file named after it. That file is the one a save
    // overwrites, so a stray copy under another name never replaces it in memory (and so
    // never ends up written over it).
    QSet<QString> fromOwnFile;
    QHash<QString, qsizetype> indexById;
    const QStringList files =
        folder.entryList(QStringList{QStringLiteral("*.json")}, QDir::Files, QDir::NoSort);
    for (const QString &fileName : files) {
        if (fileName == kConfigFile || fileName == kEscPresetsFile || fileName == kUserPresetsFile)
            continue;
        // A file that is no profile stays as it is, passed over in silence; why is kept in
        // case it turns out to be the active profile's.
        QByteArray content;
        if (!readWholeFile(folder.filePath(fileName), &content)) {
            skipped->insert(fileName, tr("it cannot be read"));
            continue;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(content, &parseError);
        if (!doc.isObject()) {
            skipped->insert(fileName, parseError.error == QJsonParseError::NoError
                                          ? tr("it is not a JSON object")
                                          : tr("it is not valid JSON: %1").arg(parseError.errorString()));
            continue;
        }
        Profile profile = Profile::fromJson(doc.object());
        if (!isUsableProfileId(profile.id) || profile.name.isEmpty()) {
            skipped->insert(fileName, tr("it holds no usable id or name"));
            continue;
        }
        const bool ownFile = fileName == profile.id + QStringLiteral(".json");
        if (fromOwnFile.contains(profile.id) && !ownFile)
            continue;
        if (ownFile)
            fromOwnFile.insert(profile.id);
        // A later file of the same id replaces the earlier one, as the table would.
        const auto known = indexById.constFind(profile.id);
        if (known != indexById.constEnd()) {
            profiles[*known] = profile;
        } else {
            indexById.insert(profile.id, profiles.size());
            profiles.append(profile);
        }
    }
    return profiles;
}

bool ProfileFolder::readConfig(Config *config) const
{
    QByteArray content;
    if (!readWholeFile(configFilePath(), &content))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(content);
    if (!doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    config->activeProfileId = object.value(QStringLiteral("lastActiveProfileId")).toString();
    const QJsonObject byType = object.value(QStringLiteral("lastActiveByType")).toObject();
    for (auto it = byType.constBegin(); it != byType.constEnd(); ++it)
        config->lastActiveByType.insert(it.key(), it.value().toString());
    return true;
}

bool ProfileFolder::writeProfile(const Profile &profile, QString *reason) const
{
    return writeFileAtomic(profileFilePath(profile.id), indented(profile.toJson()), reason);
}

bool ProfileFolder::holdsProfile(const Profile &profile) const
{
    QByteArray content;
    return readWholeFile(profileFilePath(profile.id), &content)
        && content == indented(profile.toJson());
}

bool ProfileFolder::writeConfig(const Config &config, QString *reason) const
{
    QJsonObject byType;
    for (auto it = config.lastActiveByType.cbegin(); it != config.lastActiveByType.cend(); ++it)
        byType.insert(it.key(), it.value());
    QJsonObject object;
    object.insert(QStringLiteral("version"), 1);
    object.insert(QStringLiteral("lastActiveProfileId"), config.activeProfileId);
    object.insert(QStringLiteral("lastActiveByType"), byType);
    return writeFileAtomic(configFilePath(), indented(object), reason);
}

QString ProfileFolder::describeSkipped(QMap<QString, QString> skipped,
                                       const QString &wantedActiveId, const QString &activeId,
                                       const QString &activeName) const
{
    // Only the active profile's file is told: the user would otherwise find another profile
    // in use without knowing why. Every other skipped file is passed over in silence.
    if (wantedActiveId.isEmpty() || wantedActiveId == activeId)
        return QString();
    const QString activeFile = wantedActiveId + QStringLiteral(".json");
    // A folder in place of the active profile's file is never listed as a file: name it too.
    if (QFileInfo(profileFilePath(wantedActiveId)).isDir())
        skipped.insert(activeFile, tr("it is a folder"));
    const auto it = skipped.constFind(activeFile);
    if (it == skipped.cend())
        return QString();
    return tr("The active profile file %1 was skipped: %2. It is kept as it is; "
              "the profile \"%3\" is used instead.")
        .arg(QDir::toNativeSeparators(filePath(activeFile)), it.value(), activeName);
}

} // namespace rigvane
