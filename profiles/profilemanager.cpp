#include "profiles/profilemanager.h"

#include "profiles/profileslog.h"
#include "profiles/writefileatomic.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace rigvane {

namespace {

const QString kCar = QStringLiteral("rc_car");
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

bool readWholeFile(const QString &path, QByteArray *content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
}

QByteArray indented(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

ProfileManager::ProfileManager(QObject *parent)
    : ProfileManager(defaultProfilesFolder(), parent)
{
}

ProfileManager::ProfileManager(const QString &profilesFolder, QObject *parent)
    : QObject(parent)
    , m_folder(profilesFolder)
{
    load();
}

ProfileManager::~ProfileManager()
{
    // Only what may differ from its file is written: rewriting thousands of unchanged profiles
    // made quitting take seconds.
    for (const auto &entry : m_profiles) {
        if (entry.first == m_activeProfileId || m_unsaved.contains(entry.first))
            saveProfile(entry.first);
    }
    saveConfig();
}

QString ProfileManager::defaultProfilesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/profiles");
}

// ---- queries ----

QString ProfileManager::activeProfileName() const
{
    const Profile *p = constActiveProfile();
    return p ? p->name : QString();
}

Profile *ProfileManager::activeProfile()
{
    return profileById(m_activeProfileId);
}

const Profile *ProfileManager::constActiveProfile() const
{
    const auto it = m_profiles.find(m_activeProfileId);
    return it == m_profiles.end() ? nullptr : &it->second;
}

Profile *ProfileManager::profileById(const QString &id)
{
    const auto it = m_profiles.find(id);
    if (it == m_profiles.end())
        return nullptr;
    // Whoever holds a writable profile may change it: it is written again at the latest on exit.
    m_unsaved.insert(id);
    return &it->second;
}

QList<Profile> ProfileManager::allProfiles() const
{
    QList<Profile> list;
    list.reserve(int(m_profiles.size()));
    for (const auto &entry : m_profiles)
        list.append(entry.second);
    return list;
}

QString ProfileManager::activeVehicleType() const
{
    const Profile *p = constActiveProfile();
    return p ? p->vehicleType : kCar;
}

QString ProfileManager::profileForVehicleType(const QString &vehicleType,
                                              const QString &preferredName) const
{
    const auto remembered = m_profiles.find(m_lastActiveByType.value(vehicleType));
    if (m_lastActiveByType.contains(vehicleType) && remembered != m_profiles.end()
        && remembered->second.vehicleType == vehicleType)
        return remembered->first;

    for (const auto &entry : m_profiles) {
        if (entry.second.vehicleType == vehicleType
            && entry.second.name.compare(preferredName, Qt::CaseInsensitive) == 0)
            return entry.first;
    }

    const Profile *latest = nullptr;
    for (const auto &entry : m_profiles) {
        if (entry.second.vehicleType != vehicleType)
            continue;
        // Strictly later only, so that equal times keep the earlier id.
        if (!latest || entry.second.modifiedAt > latest->modifiedAt)
            latest = &entry.second;
    }
    return latest ? latest->id : QString();
}

QString ProfileManager::profileFilePath(const QString &id) const
{
    return m_folder + QLatin1Char('/') + id + QStringLiteral(".json");
}

bool ProfileManager::autoStartEnabled() const
{
    const Profile *p = constActiveProfile();
    return p ? p->autoStartEnabled : false;
}

AxisSettings ProfileManager::axisSettings() const
{
    const Profile *p = constActiveProfile();
    return p ? p->axisSettings : AxisSettings();
}

ButtonMappingSet ProfileManager::buttonMappings() const
{
    const Profile *p = constActiveProfile();
    return p ? p->buttonMappings : ButtonMappingSet();
}

DeviceConnections ProfileManager::deviceConnections() const
{
    const Profile *p = constActiveProfile();
    return p ? p->deviceConnections : DeviceConnections();
}

HelicopterConfig ProfileManager::helicopterConfig() const
{
    const Profile *p = constActiveProfile();
    return p ? p->helicopterConfig : HelicopterConfig();
}

LedSettings ProfileManager::ledSettings() const
{
    const Profile *p = constActiveProfile();
    return p ? p->ledSettings : LedSettings();
}

WheelFfbSettings ProfileManager::wheelFfbSettings() const
{
    const Profile *p = constActiveProfile();
    return p ? p->wheelFfb : WheelFfbSettings();
}

// ---- profile operations ----

QString ProfileManager::uniqueProfileName(const QString &baseName) const
{
    return m_names.uniqueName(baseName);
}

void ProfileManager::storeProfile(const Profile &profile)
{
    // Every profile enters and leaves the table through these two, so the names stay indexed.
    forgetProfile(profile.id);
    m_names.add(profile.name);
    m_profiles.emplace(profile.id, profile);
}

void ProfileManager::forgetProfile(const QString &id)
{
    m_unsaved.remove(id);
    const auto it = m_profiles.find(id);
    if (it == m_profiles.end())
        return;
    m_names.remove(it->second.name);
    m_profiles.erase(it);
}

QString ProfileManager::createProfile(const QString &name)
{
    const QString base = name.isEmpty() ? tr("New Profile") : name;
    Profile profile = Profile::create(uniqueProfileName(base));
    if (const Profile *active = constActiveProfile())
        profile.vehicleType = active->vehicleType;
    const QString id = profile.id;
    storeProfile(profile);
    // A profile that is not on disk would vanish at the next start: it is not kept.
    if (!saveProfile(id)) {
        forgetProfile(id);
        return QString();
    }
    emit profileListChanged();
    return id;
}

QString ProfileManager::duplicateProfile(const QString &sourceId, const QString &newName)
{
    const Profile *source = profileById(sourceId);
    if (!source) {
        emit errorOccurred(tr("Source profile not found: %1").arg(sourceId));
        return QString();
    }
    Profile copy = *source;
    copy.id = Profile::newId();
    copy.name = uniqueProfileName(newName.isEmpty() ? source->name + QStringLiteral(" (Copy)")
                                                    : newName);
    copy.createdAt = Profile::now();
    copy.modifiedAt = copy.createdAt;
    const QString id = copy.id;
    storeProfile(copy);
    if (!saveProfile(id)) {
        forgetProfile(id);
        return QString();
    }
    emit profileListChanged();
    return id;
}

bool ProfileManager::renameProfile(const QString &id, const QString &newName)
{
    Profile *profile = profileById(id);
    if (!profile) {
        emit errorOccurred(tr("Profile not found: %1").arg(id));
        return false;
    }
    const QString name = newName.trimmed();
    if (name.isEmpty()) {
        emit errorOccurred(tr("Profile name cannot be empty"));
        return false;
    }
    if (name == profile->name)
        return true;
    for (const auto &entry : m_profiles) {
        if (entry.first != id && entry.second.name.compare(name, Qt::CaseInsensitive) == 0) {
            emit errorOccurred(tr("There is already a profile named \"%1\"").arg(entry.second.name));
            return false;
        }
    }
    m_names.remove(profile->name);
    m_names.add(name);
    profile->name = name;
    profile->modifiedAt = Profile::now();
    saveProfile(id);
    emit profileListChanged();
    if (id == m_activeProfileId)
        emit activeProfileChanged(id);
    return true;
}

bool ProfileManager::deleteProfile(const QString &id)
{
    const auto it = m_profiles.find(id);
    if (it == m_profiles.end()) {
        emit errorOccurred(tr("Profile not found: %1").arg(id));
        return false;
    }
    if (m_profiles.size() <= 1) {
        emit errorOccurred(tr("Cannot delete the last profile"));
        return false;
    }
    if (id == m_activeProfileId) {
        const QString type = it->second.vehicleType;
        QString successor;
        for (const auto &entry : m_profiles) {
            if (entry.first != id && entry.second.vehicleType == type) {
                successor = entry.first;
                break;
            }
        }
        if (successor.isEmpty()) {
            for (const auto &entry : m_profiles) {
                if (entry.first != id) {
                    successor = entry.first;
                    break;
                }
            }
        }
        setActiveProfile(successor);
    }
    QFile::remove(profileFilePath(id));
    forgetProfile(id);
    emit profileListChanged();
    return true;
}

bool ProfileManager::importProfile(const QString &filePath, QString *newId)
{
    QByteArray content;
    if (!readWholeFile(filePath, &content)) {
        emit errorOccurred(tr("Failed to open file: %1").arg(filePath));
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(content);
    if (!doc.isObject()) {
        emit errorOccurred(tr("Invalid profile file format"));
        return false;
    }
    Profile profile = Profile::fromJson(doc.object());
    if (profile.id.isEmpty() || profile.name.isEmpty()) {
        emit errorOccurred(tr("Invalid profile data"));
        return false;
    }
    profile.id = Profile::newId();
    profile.name = uniqueProfileName(profile.name);
    profile.createdAt = Profile::now();
    profile.modifiedAt = profile.createdAt;
    const QString id = profile.id;
    storeProfile(profile);
    if (!saveProfile(id)) {
        forgetProfile(id);
        return false;
    }
    emit profileListChanged();
    if (newId)
        *newId = id;
    return true;
}

bool ProfileManager::setActiveProfile(const QString &id)
{
    if (m_profiles.find(id) == m_profiles.end()) {
        emit errorOccurred(tr("Profile not found: %1").arg(id));
        return false;
    }
    if (id == m_activeProfileId)
        return true;
    if (constActiveProfile())
        saveProfile(m_activeProfileId);
    m_activeProfileId = id;
    saveConfig();
    emit activeProfileChanged(id);
    return true;
}

QString ProfileManager::ensureProfileForVehicle(const QString &vehicleType,
                                                const QString &preferredName)
{
    if (const Profile *active = constActiveProfile(); active && active->vehicleType == vehicleType)
        return active->id;
    const QString found = profileForVehicleType(vehicleType, preferredName);
    if (!found.isEmpty()) {
        setActiveProfile(found);
        return found;
    }
    const QString id = createProfile(preferredName);
    if (id.isEmpty())
        return QString();
    if (Profile *created = profileById(id)) {
        created->vehicleType = vehicleType;
        saveProfile(id);
    }
    setActiveProfile(id);
    return id;
}

bool ProfileManager::saveActiveProfile()
{
    if (!constActiveProfile())
        return false;
    return saveProfile(m_activeProfileId);
}

bool ProfileManager::saveProfile(const QString &id)
{
    const Profile *profile = profileById(id);
    if (!profile)
        return false;
    const QString path = profileFilePath(id);
    QString reason;
    if (!writeFileAtomic(path, indented(profile->toJson()), &reason)) {
        failSave(tr("Failed to save profile: %1\n%2: %3")
                               .arg(profile->name, QDir::toNativeSeparators(path), reason));
        return false;
    }
    m_unsaved.remove(id);
    return true;
}

void ProfileManager::failSave(const QString &message)
{
    m_lastSaveError = message;
    ++m_failedSaves;
    emit errorOccurred(message);
}

bool ProfileManager::saveConfig()
{
    if (const Profile *active = constActiveProfile())
        m_lastActiveByType.insert(active->vehicleType, active->id);
    QJsonObject byType;
    for (auto it = m_lastActiveByType.cbegin(); it != m_lastActiveByType.cend(); ++it)
        byType.insert(it.key(), it.value());
    QJsonObject config;
    config.insert(QStringLiteral("version"), 1);
    config.insert(QStringLiteral("lastActiveProfileId"), m_activeProfileId);
    config.insert(QStringLiteral("lastActiveByType"), byType);
    // The old configuration stays when this fails; the user learns that the choice of profile
    // is not remembered.
    const QString path = m_folder + QLatin1Char('/') + kConfigFile;
    QString reason;
    if (writeFileAtomic(path, indented(config), &reason))
        return true;
    failSave(tr("Failed to save the profile settings\n%1: %2")
                           .arg(QDir::toNativeSeparators(path), reason));
    return false;
}

// ---- section setters ----

Profile *ProfileManager::touchActiveProfile()
{
    Profile *p = activeProfile();
    if (p)
        p->modifiedAt = Profile::now();
    return p;
}

void ProfileManager::setAutoStartEnabled(bool enabled)
{
    if (Profile *p = activeProfile()) {
        p->autoStartEnabled = enabled;
        touchActiveProfile();
        emit profileModified(p->id);
    }
}

void ProfileManager::setAxisSettings(const AxisSettings &settings)
{
    if (Profile *p = activeProfile()) {
        p->axisSettings = settings;
        touchActiveProfile();
        emit profileModified(p->id);
    }
}

void ProfileManager::setButtonMappings(const ButtonMappingSet &mappings)
{
    if (Profile *p = activeProfile()) {
        p->buttonMappings = mappings;
        touchActiveProfile();
        emit profileModified(p->id);
    }
}

void ProfileManager::setHelicopterConfig(const HelicopterConfig &config)
{
    if (Profile *p = activeProfile()) {
        p->helicopterConfig = config;
        touchActiveProfile();
        emit profileModified(p->id);
    }
}

void ProfileManager::setLedSettings(const LedSettings &settings)
{
    if (Profile *p = activeProfile()) {
        p->ledSettings = settings;
        touchActiveProfile();
        emit profileModified(p->id);
    }
}

void ProfileManager::setTransmitterConnection(const QString &portName, int baudRate)
{
    if (Profile *p = touchActiveProfile()) {
        p->deviceConnections.portName = portName;
        p->deviceConnections.baudRate = baudRate;
        saveActiveProfile();
    }
}

void ProfileManager::setWheelBaseDevice(const DeviceIdentity &device)
{
    if (Profile *p = touchActiveProfile()) {
        p->deviceConnections.wheelBase = device;
        saveActiveProfile();
    }
}

void ProfileManager::setPedalsDevice(const DeviceIdentity &device)
{
    if (Profile *p = touchActiveProfile()) {
        p->deviceConnections.pedals = device;
        saveActiveProfile();
    }
}

void ProfileManager::setShifterDevice(const DeviceIdentity &device)
{
    if (Profile *p = touchActiveProfile()) {
        p->deviceConnections.shifter = device;
        saveActiveProfile();
    }
}

bool ProfileManager::setWheelFfbSettings(const WheelFfbSettings &settings)
{
    Profile *p = touchActiveProfile();
    if (!p)
        return false;
    p->wheelFfb = settings;
    return saveActiveProfile();
}

// ---- ESC presets ----

int ProfileManager::escPresetIndex(const QString &id) const
{
    for (int i = 0; i < m_escPresets.size(); ++i) {
        if (m_escPresets.at(i).id == id)
            return i;
    }
    return -1;
}

QString ProfileManager::addEscPreset(const QString &name, int neutral, int fullForward,
                                     int fullReverse)
{
    EscPreset preset;
    preset.id = Profile::newId();
    preset.name = name;
    preset.neutral = neutral;
    preset.fullForward = fullForward;
    preset.fullReverse = fullReverse;
    m_escPresets.append(preset);
    saveEscPresets();
    emit escPresetsChanged();
    return preset.id;
}

bool ProfileManager::updateEscPreset(const QString &id, int neutral, int fullForward,
                                     int fullReverse)
{
    const int i = escPresetIndex(id);
    if (i < 0)
        return false;
    EscPreset &preset = m_escPresets[i];
    preset.neutral = neutral;
    preset.fullForward = fullForward;
    preset.fullReverse = fullReverse;
    saveEscPresets();
    emit escPresetsChanged();
    return true;
}

bool ProfileManager::renameEscPreset(const QString &id, const QString &name)
{
    const int i = escPresetIndex(id);
    if (i < 0)
        return false;
    m_escPresets[i].name = name;
    saveEscPresets();
    emit escPresetsChanged();
    return true;
}

bool ProfileManager::removeEscPreset(const QString &id)
{
    const int i = escPresetIndex(id);
    if (i < 0)
        return false;
    m_escPresets.removeAt(i);
    saveEscPresets();
    emit escPresetsChanged();
    return true;
}

const EscPreset *ProfileManager::findEscPreset(const QString &id) const
{
    const int i = escPresetIndex(id);
    return i < 0 ? nullptr : &m_escPresets.at(i);
}

bool ProfileManager::saveEscPresets()
{
    const QString path = m_folder + QLatin1Char('/') + kEscPresetsFile;
    QString reason;
    if (writeFileAtomic(path, EscPreset::toDocument(m_escPresets), &reason))
        return true;
    failSave(tr("Failed to save ESC presets\n%1: %2")
                           .arg(QDir::toNativeSeparators(path), reason));
    return false;
}

// ---- user presets ----

int ProfileManager::userPresetIndex(const QString &id) const
{
    for (int i = 0; i < m_userPresets.size(); ++i) {
        if (m_userPresets.at(i).id == id)
            return i;
    }
    return -1;
}

QString ProfileManager::saveUserPreset(const QString &kind, const QString &name,
                                       const QJsonObject &data)
{
    const QString trimmed = name.trimmed();
    if (kind.isEmpty() || trimmed.isEmpty())
        return QString();
    QString id;
    for (UserPreset &preset : m_userPresets) {
        if (preset.kind == kind && preset.name.compare(trimmed, Qt::CaseInsensitive) == 0) {
            preset.name = trimmed;
            preset.data = data;
            preset.modifiedAt = Profile::now();
            id = preset.id;
            break;
        }
    }
    if (id.isEmpty()) {
        UserPreset preset;
        preset.id = Profile::newId();
        preset.kind = kind;
        preset.name = trimmed;
        preset.data = data;
        preset.modifiedAt = Profile::now();
        m_userPresets.append(preset);
        id = preset.id;
    }
    saveUserPresets();
    emit userPresetsChanged(kind);
    return id;
}

bool ProfileManager::renameUserPreset(const QString &id, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    const int i = userPresetIndex(id);
    if (i < 0)
        return false;
    UserPreset &preset = m_userPresets[i];
    preset.name = trimmed;
    preset.modifiedAt = Profile::now();
    const QString kind = preset.kind;
    saveUserPresets();
    emit userPresetsChanged(kind);
    return true;
}

bool ProfileManager::removeUserPreset(const QString &id)
{
    const int i = userPresetIndex(id);
    if (i < 0)
        return false;
    const QString kind = m_userPresets.at(i).kind;
    m_userPresets.removeAt(i);
    saveUserPresets();
    emit userPresetsChanged(kind);
    return true;
}

const UserPreset *ProfileManager::findUserPreset(const QString &id) const
{
    const int i = userPresetIndex(id);
    return i < 0 ? nullptr : &m_userPresets.at(i);
}

QList<UserPreset> ProfileManager::userPresets(const QString &kind) const
{
    QList<UserPreset> list;
    for (const UserPreset &preset : m_userPresets) {
        if (preset.kind == kind)
            list.append(preset);
    }
    std::sort(list.begin(), list.end(), [](const UserPreset &a, const UserPreset &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return list;
}

bool ProfileManager::saveUserPresets()
{
    const QString path = m_folder + QLatin1Char('/') + kUserPresetsFile;
    QString reason;
    if (writeFileAtomic(path, UserPreset::toDocument(m_userPresets), &reason))
        return true;
    failSave(tr("Failed to save presets\n%1: %2")
                           .arg(QDir::toNativeSeparators(path), reason));
    return false;
}

// ---- loading ----

void ProfileManager::load()
{
    loadPresets();
    loadProfiles();
}

void ProfileManager::loadPresets()
{
    m_escPresets.clear();
    m_userPresets.clear();
    QByteArray content;
    if (readWholeFile(m_folder + QLatin1Char('/') + kEscPresetsFile, &content))
        m_escPresets = EscPreset::fromDocument(content);
    if (readWholeFile(m_folder + QLatin1Char('/') + kUserPresetsFile, &content))
        m_userPresets = UserPreset::fromDocument(content);
}

void ProfileManager::loadProfiles()
{
    m_profiles.clear();
    m_names.clear();
    m_skipped.clear();
    m_loadProblem.clear();
    const QDir folder(m_folder);
    if (!folder.exists()) {
        ensureDefaultProfile();
        return;
    }

    // Ids whose profile was read from the file named after it. That file is the one a save
    // overwrites, so a stray copy under another name never replaces it in memory (and so
    // never ends up written over it).
    QSet<QString> fromOwnFile;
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
            m_skipped.insert(fileName, tr("it cannot be read"));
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
            m_skipped.insert(fileName, parseError.error == QJsonParseError::NoError
                                           ? tr("it is not a JSON object")
                                           : tr("it is not valid JSON: %1").arg(parseError.errorString()));
            continue;
        }
        Profile profile = Profile::fromJson(doc.object());
        if (!isUsableProfileId(profile.id) || profile.name.isEmpty()) {
            qCWarning(lcProfiles).noquote()
                << QStringLiteral("ProfileManager: skipped profile file %1: no usable id or name")
                       .arg(path);
            m_skipped.insert(fileName, tr("it holds no usable id or name"));
            continue;
        }
        const bool ownFile = fileName == profile.id + QStringLiteral(".json");
        if (fromOwnFile.contains(profile.id) && !ownFile)
            continue;
        if (ownFile)
            fromOwnFile.insert(profile.id);
        storeProfile(profile);
    }

    // The choice the user made last, read before a fresh profile may have to take its place.
    loadConfig();
    const QString wanted = m_activeProfileId;
    if (m_profiles.empty())
        ensureDefaultProfile();
    if (m_profiles.find(m_activeProfileId) == m_profiles.end())
        m_activeProfileId = m_profiles.begin()->first;
    describeSkippedFiles(wanted);
}

void ProfileManager::describeSkippedFiles(const QString &wantedActiveId)
{
    // A folder in place of the active profile's file is never listed as a file: name it too.
    const QString activeFile = wantedActiveId + QStringLiteral(".json");
    if (!wantedActiveId.isEmpty() && wantedActiveId != m_activeProfileId
        && QFileInfo(profileFilePath(wantedActiveId)).isDir())
        m_skipped.insert(activeFile, tr("it is a folder"));
    QStringList lines;
    for (auto it = m_skipped.cbegin(); it != m_skipped.cend(); ++it) {
        const QString path = QDir::toNativeSeparators(m_folder + QLatin1Char('/') + it.key());
        if (it.key() == activeFile && wantedActiveId != m_activeProfileId)
            lines.prepend(tr("The active profile file %1 was skipped: %2. It is kept as it is; "
                             "the profile \"%3\" is used instead.")
                              .arg(path, it.value(), activeProfileName()));
        else
            lines.append(tr("The profile file %1 was skipped: %2. It is kept as it is.")
                             .arg(path, it.value()));
    }
    m_loadProblem = lines.join(QLatin1Char('\n'));
}

void ProfileManager::loadConfig()
{
    QByteArray content;
    if (!readWholeFile(m_folder + QLatin1Char('/') + kConfigFile, &content))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(content);
    if (!doc.isObject())
        return;
    const QJsonObject config = doc.object();
    m_activeProfileId = config.value(QStringLiteral("lastActiveProfileId")).toString();
    const QJsonObject byType = config.value(QStringLiteral("lastActiveByType")).toObject();
    for (auto it = byType.constBegin(); it != byType.constEnd(); ++it)
        m_lastActiveByType.insert(it.key(), it.value().toString());
}

void ProfileManager::ensureDefaultProfile()
{
    if (!m_profiles.empty())
        return;
    Profile profile = Profile::create(QStringLiteral("Default"));
    const QString id = profile.id;
    storeProfile(profile);
    m_activeProfileId = id;
    saveProfile(id);
    saveConfig();
}

} // namespace rigvane
