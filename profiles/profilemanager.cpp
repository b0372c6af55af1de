/*
 * Keeps all profiles in memory, tracks which one is active, and writes profiles, the remembered
 * choice and the presets to the profiles folder. The constructor loads everything and settles on
 * an active profile, creating a default one if none can be loaded. Getters and section setters
 * work on the active profile; some setters save at once, while others only change memory and leave
 * the writing to a later save, a profile switch or the destructor. Failed writes go through
 * failSave, which records the message and emits errorOccurred. Profile names are also held in an
 * index, m_names, that has to change together with the table.
 */
#include "profiles/profilemanager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QStandardPaths>

namespace rigvane {

namespace {

const QString kCar = QStringLiteral("rc_car");

} // namespace

ProfileManager::ProfileManager(QObject *parent)
    : ProfileManager(defaultProfilesFolder(), parent)
{
}

// The initialisers of both preset lists call m_folder. Members are built in the order of their
// declaration, so m_folder has to be declared before them.
ProfileManager::ProfileManager(const QString &profilesFolder, QObject *parent)
    : QObject(parent)
    , m_folder(profilesFolder)
    , m_escPresets(m_folder.escPresetsFilePath())
    , m_userPresets(m_folder.userPresetsFilePath())
{
    m_escPresets.load();
    m_userPresets.load();
    loadProfiles();
}

ProfileManager::~ProfileManager()
{
    // Every profile is written; one whose file already holds exactly these bytes is left as
    // it is, which keeps quitting quick with thousands of profiles.
    for (const auto &entry : m_profiles) {
        // This also catches changes made through setters that do not save, and profiles whose
        // earlier save failed, because their file then differs from memory.
        if (!m_folder.holdsProfile(entry.second))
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

// The pointer leads into the table, so it must not be used after forgetProfile or storeProfile has
// run for that id.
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

// Tries three choices in turn: the profile last used for this type, one of this type with the
// preferred name, then the most recently modified one. The result is empty when no profile has the
// type.
QString ProfileManager::profileForVehicleType(const QString &vehicleType,
                                              const QString &preferredName) const
{
    // The remembered id is checked again because deleting a profile does not clear it from
    // m_lastActiveByType, and a profile's type can differ from the one it was remembered under.
    const auto remembered = m_profiles.find(m_lastActiveByType.value(vehicleType));
    if (m_lastActiveByType.contains(vehicleType) && remembered != m_profiles.end()
        && remembered->second.vehicleType == vehicleType)
        return remembered->first;

    for (const auto &entry : m_profiles) {
        if (entry.second.vehicleType == vehicleType
            && entry.second.name.compare(preferredName, Qt::CaseInsensitive) == 0)
            return entry.first;
    }

    // With a modified at 10:00 and both b and c at 12:00, b is chosen when it comes before c in
    // the table.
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
    return m_folder.profileFilePath(id);
}

bool ProfileManager::autoStartEnabled() const
{
    const Profile *p = constActiveProfile();
    return p ? p->autoStartEnabled : false;
}

// This and the section getters below return copies, with defaults when no profile is active.
// Changing a copy has no effect until it goes back through a setter.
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

// An existing profile of the same id is replaced. It has to be erased first, since emplace() would
// keep the old one. The argument must not refer to that table entry itself, which is destroyed
// before the copy is made.
void ProfileManager::storeProfile(const Profile &profile)
{
    // Every profile enters and leaves the table through these two, so the names stay indexed.
    forgetProfile(profile.id);
    m_names.add(profile.name);
    m_profiles.emplace(profile.id, profile);
}

void ProfileManager::forgetProfile(const QString &id)
{
    const auto it = m_profiles.find(id);
    if (it == m_profiles.end())
        return;
    // The name has to leave the index while the iterator is still valid, so this comes before the
    // erase.
    m_names.remove(it->second.name);
    m_profiles.erase(it);
}

QString ProfileManager::createProfile(const QString &name)
{
    const QString base = name.isEmpty() ? tr("New Profile") : name;
    Profile profile = Profile::create(uniqueProfileName(base));
    // The new profile takes over the active one's vehicle type but does not become active.
    // ensureProfileForVehicle sets another type afterwards.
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
    // Without a new id, storeProfile would replace the source instead of adding a second profile.
    copy.id = Profile::newId();
    copy.name = uniqueProfileName(newName.isEmpty() ? source->name + QStringLiteral(" (Copy)")
                                                    : newName);
    copy.createdAt = Profile::now();
    copy.modifiedAt = copy.createdAt;
    const QString id = copy.id;
    storeProfile(copy);
    // The entry is taken back and no list change is announced; saveProfile has already reported
    // the reason.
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
    // Trimming comes before the checks, so a name of blanks counts as empty and " Buggy " equals
    // "Buggy".
    const QString name = newName.trimmed();
    if (name.isEmpty()) {
        emit errorOccurred(tr("Profile name cannot be empty"));
        return false;
    }
    if (name == profile->name)
        return true;
    // A clash is refused here, whereas createProfile asks for a unique name instead. Skipping the
    // profile's own id allows a change of case alone, such as "buggy" to "Buggy".
    for (const auto &entry : m_profiles) {
        if (entry.first != id && entry.second.name.compare(name, Qt::CaseInsensitive) == 0) {
            emit errorOccurred(tr("There is already a profile named \"%1\"").arg(entry.second.name));
            return false;
        }
    }
    // The rename bypasses storeProfile and forgetProfile, so the index is updated by hand, and the
    // old name must be removed before it is overwritten.
    m_names.remove(profile->name);
    m_names.add(name);
    profile->name = name;
    profile->modifiedAt = Profile::now();
    // A failed write is reported, but the new name stands in memory and the call still returns
    // true. The destructor tries again, as the file then differs.
    saveProfile(id);
    emit profileListChanged();
    // The id is unchanged; the signal lets listeners pick up the new name.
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
    // One profile has to remain, which also guarantees that the search below finds a successor.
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
        // No other profile of this type exists, so the first one of a different type takes over.
        if (successor.isEmpty()) {
            for (const auto &entry : m_profiles) {
                if (entry.first != id) {
                    successor = entry.first;
                    break;
                }
            }
        }
        // The switch has to come before the file is removed: it saves the outgoing profile and
        // would otherwise write the deleted file again.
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
    if (!ProfileFolder::readWholeFile(filePath, &content)) {
        emit errorOccurred(tr("Failed to open file: %1").arg(filePath));
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(content);
    if (!doc.isObject()) {
        emit errorOccurred(tr("Invalid profile file format"));
        return false;
    }
    Profile profile = Profile::fromJson(doc.object());
    // The id is replaced below and serves here only as a sign that the object is a profile.
    if (profile.id.isEmpty() || profile.name.isEmpty()) {
        emit errorOccurred(tr("Invalid profile data"));
        return false;
    }
    // A fresh id allows the same file to be imported twice, or next to the profile it came from,
    // without replacing anything.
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
    // Choosing the active profile again succeeds without a save or a signal.
    if (id == m_activeProfileId)
        return true;
    // Setters such as setAxisSettings leave their changes unsaved, so the outgoing profile is
    // written now. The switch goes on even if that fails.
    if (constActiveProfile())
        saveProfile(m_activeProfileId);
    // The id changes before saveConfig, which records the current active profile, and before the
    // signal, so that listeners already see the new one.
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
    // createProfile gave the profile the active one's type and saved it like that, so the
    // requested type is set and the file written a second time.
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
    // An unknown id returns false without a message; only a failed write is reported.
    const Profile *profile = profileById(id);
    if (!profile)
        return false;
    const QString path = profileFilePath(id);
    QString reason;
    if (!m_folder.writeProfile(*profile, &reason)) {
        // arg() with several texts fills the places in one pass, so a "%2" inside a profile name
        // stays as typed.
        failSave(tr("Failed to save profile: %1\n%2: %3")
                               .arg(profile->name, QDir::toNativeSeparators(path), reason));
        return false;
    }
    return true;
}

void ProfileManager::failSave(const QString &message)
{
    // The message is stored as well as emitted because a save can fail inside the constructor,
    // before anyone can connect to the signal.
    m_lastSaveError = message;
    ++m_failedSaves;
    emit errorOccurred(message);
}

bool ProfileManager::saveConfig()
{
    // Each save notes the active profile under its type. Switching from car A to helicopter H
    // leaves both entries, and profileForVehicleType can later find A again.
    if (const Profile *active = constActiveProfile())
        m_lastActiveByType.insert(active->vehicleType, active->id);
    // The old configuration stays when this fails; the user learns that the choice of profile
    // is not remembered.
    const QString path = m_folder.configFilePath();
    QString reason;
    if (m_folder.writeConfig({m_activeProfileId, m_lastActiveByType}, &reason))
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

// This setter and the next four change memory only and emit profileModified; the file is written
// later.
void ProfileManager::setAutoStartEnabled(bool enabled)
{
    if (Profile *p = activeProfile()) {
        p->autoStartEnabled = enabled;
        // The time stamp is set before the signal so that listeners read the new one.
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

// This setter and the ones below it in this section write the profile at once and do not emit
// profileModified.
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
    // True only when the settings reached the disk; on false with an active profile they still
    // apply in memory.
    return saveActiveProfile();
}

// ---- ESC presets ----

QString ProfileManager::addEscPreset(const QString &name, int neutral, int fullForward,
                                     int fullReverse)
{
    // The preset stays in the list when the save fails: the caller gets the id either way, and the
    // failure shows only through failSave.
    const QString id = m_escPresets.add(name, neutral, fullForward, fullReverse);
    saveEscPresets();
    emit escPresetsChanged();
    return id;
}

bool ProfileManager::updateEscPreset(const QString &id, int neutral, int fullForward,
                                     int fullReverse)
{
    // A refused change neither rewrites the file nor signals; renaming and removing follow the
    // same pattern.
    if (!m_escPresets.update(id, neutral, fullForward, fullReverse))
        return false;
    saveEscPresets();
    emit escPresetsChanged();
    return true;
}

bool ProfileManager::renameEscPreset(const QString &id, const QString &name)
{
    if (!m_escPresets.rename(id, name))
        return false;
    saveEscPresets();
    emit escPresetsChanged();
    return true;
}

bool ProfileManager::removeEscPreset(const QString &id)
{
    if (!m_escPresets.remove(id))
        return false;
    saveEscPresets();
    emit escPresetsChanged();
    return true;
}

const EscPreset *ProfileManager::findEscPreset(const QString &id) const
{
    // The pointer leads into the preset list, so do not keep it across a call that changes the
    // presets.
    return m_escPresets.find(id);
}

bool ProfileManager::saveEscPresets()
{
    QString reason;
    if (m_escPresets.save(&reason))
        return true;
    failSave(tr("Failed to save ESC presets\n%1: %2")
                 .arg(QDir::toNativeSeparators(m_escPresets.filePath()), reason));
    return false;
}

// ---- user presets ----

QString ProfileManager::saveUserPreset(const QString &kind, const QString &name,
                                       const QJsonObject &data)
{
    // An empty id means that nothing was stored, so there is nothing to write or announce.
    const QString id = m_userPresets.put(kind, name, data);
    if (id.isEmpty())
        return QString();
    saveUserPresets();
    emit userPresetsChanged(kind);
    return id;
}

bool ProfileManager::renameUserPreset(const QString &id, const QString &name)
{
    // The store answers with the kind of the renamed preset, which the signal needs and the caller
    // did not pass; an empty kind means no change. Removing works the same way.
    const QString kind = m_userPresets.rename(id, name);
    if (kind.isEmpty())
        return false;
    saveUserPresets();
    emit userPresetsChanged(kind);
    return true;
}

bool ProfileManager::removeUserPreset(const QString &id)
{
    const QString kind = m_userPresets.remove(id);
    if (kind.isEmpty())
        return false;
    saveUserPresets();
    emit userPresetsChanged(kind);
    return true;
}

const UserPreset *ProfileManager::findUserPreset(const QString &id) const
{
    return m_userPresets.find(id);
}

QList<UserPreset> ProfileManager::userPresets(const QString &kind) const
{
    return m_userPresets.presets(kind);
}

bool ProfileManager::saveUserPresets()
{
    QString reason;
    if (m_userPresets.save(&reason))
        return true;
    failSave(tr("Failed to save presets\n%1: %2")
                 .arg(QDir::toNativeSeparators(m_userPresets.filePath()), reason));
    return false;
}

// ---- loading ----

void ProfileManager::loadProfiles()
{
    m_profiles.clear();
    m_names.clear();
    m_loadProblem.clear();
    QMap<QString, QString> skipped;
    const QList<Profile> profiles = m_folder.readProfiles(&skipped);
    // With no folder there is no configuration or skipped file to consider, so the default profile
    // is all that is needed.
    if (!QDir(m_folder.path()).exists()) {
        ensureDefaultProfile();
        return;
    }
    for (const Profile &profile : profiles)
        storeProfile(profile);

    // The choice the user made last, read before a fresh profile may have to take its place.
    ProfileFolder::Config config{QString(), m_lastActiveByType};
    // When this fails, the active id and the remembered types stay as they were.
    if (m_folder.readConfig(&config)) {
        m_activeProfileId = config.activeProfileId;
        m_lastActiveByType = config.lastActiveByType;
    }
    // Kept aside because the id may be replaced below. If A was wanted but its file was skipped
    // and B takes over, describeSkipped needs both ids to explain the change.
    const QString wanted = m_activeProfileId;
    if (m_profiles.empty())
        ensureDefaultProfile();
    // The table is not empty at this point, so begin() is valid. The replacement is not written to
    // the configuration here, but by the next saveConfig.
    if (m_profiles.find(m_activeProfileId) == m_profiles.end())
        m_activeProfileId = m_profiles.begin()->first;
    m_loadProblem = m_folder.describeSkipped(skipped, wanted, m_activeProfileId, activeProfileName());
}

void ProfileManager::ensureDefaultProfile()
{
    if (!m_profiles.empty())
        return;
    Profile profile = Profile::create(QStringLiteral("Default"));
    const QString id = profile.id;
    // Unlike in createProfile, the profile is kept even when it cannot be saved, so that there is
    // an active profile to work with. The active id has to be set before saveConfig, which stores
    // it.
    storeProfile(profile);
    m_activeProfileId = id;
    saveProfile(id);
    saveConfig();
}

} // namespace rigvane
