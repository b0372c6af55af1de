#include "profiles/profilefolder.h"

#include "profiles/profileslog.h"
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
        // A file that is no profile stays as it is; the log says which one was passed over.
        const QString path = QDir::toNativeSeparators(folder.filePath(fileName));
        QByteArray content;
        if (!readWholeFile(folder.filePath(fileName), &content)) {
            qCWarning(lcProfiles).noquote()
                << QStringLiteral("ProfileManager: skipped profile file %1: it cannot be read")
                       .arg(path);
            skipped->insert(fileName, tr("it cannot be read"));
            continue;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(content, &parseError);
        if (!doc.isObject()) {
            const QString why = parseError.error == QJsonParseError::NoError
                ? QStringLiteral("not a JSON object")
                : parseError.errorString();
            qCWarning(lcProfiles).noquote()
                << QStringLiteral("ProfileManager: skipped profile file %1: %2").arg(path, why);
            skipped->insert(fileName, parseError.error == QJsonParseError::NoError
                                          ? tr("it is not a JSON object")
                                          : tr("it is not valid JSON: %1").arg(parseError.errorString()));
            continue;
        }
        Profile profile = Profile::fromJson(doc.object());
        if (!isUsableProfileId(profile.id) || profile.name.isEmpty()) {
            qCWarning(lcProfiles).noquote()
                << QStringLiteral("ProfileManager: skipped profile file %1: no usable id or name")
                       .arg(path);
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
    // A folder in place of the active profile's file is never listed as a file: name it too.
    const QString activeFile = wantedActiveId + QStringLiteral(".json");
    const bool replaced = !wantedActiveId.isEmpty() && wantedActiveId != activeId;
    if (replaced && QFileInfo(profileFilePath(wantedActiveId)).isDir())
        skipped.insert(activeFile, tr("it is a folder"));
    QStringList lines;
    for (auto it = skipped.cbegin(); it != skipped.cend(); ++it) {
        const QString path = QDir::toNativeSeparators(filePath(it.key()));
        if (it.key() == activeFile && wantedActiveId != activeId)
            lines.prepend(tr("The active profile file %1 was skipped: %2. It is kept as it is; "
                             "the profile \"%3\" is used instead.")
                              .arg(path, it.value(), activeName));
        else
            lines.append(tr("The profile file %1 was skipped: %2. It is kept as it is.")
                             .arg(path, it.value()));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace rigvane
