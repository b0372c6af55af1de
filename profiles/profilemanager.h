#pragma once

#include "profiles/escpresetstore.h"
#include "profiles/profile.h"
#include "profiles/profilefolder.h"
#include "profiles/profilenameindex.h"
#include "profiles/userpresetstore.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <map>

namespace rigvane {

// The one store of profiles and presets: loads the profiles folder at construction, always
// holds one active profile, and writes every change back to its file. The folder's files and
// the two preset lists are owned helpers; this class keeps the profiles and says what changed.
class ProfileManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString activeProfileId READ activeProfileId NOTIFY activeProfileChanged)
    Q_PROPERTY(QString activeProfileName READ activeProfileName NOTIFY activeProfileChanged)

public:
    // Uses the application data folder's "profiles" folder.
    explicit ProfileManager(QObject *parent = nullptr);
    // Uses the given folder (tests, other data locations).
    ProfileManager(const QString &profilesFolder, QObject *parent);
    ~ProfileManager() override;

    static QString defaultProfilesFolder();
    QString profilesFolder() const { return m_folder.path(); }

    // Queries.
    QString activeProfileId() const { return m_activeProfileId; }
    QString activeProfileName() const;
    Profile *activeProfile();
    const Profile *constActiveProfile() const;
    Profile *profileById(const QString &id);
    QList<Profile> allProfiles() const;
    int profileCount() const { return int(m_profiles.size()); }
    QString activeVehicleType() const;
    QString profileForVehicleType(const QString &vehicleType, const QString &preferredName) const;
    QString profileFilePath(const QString &id) const;
    bool autoStartEnabled() const;
    AxisSettings axisSettings() const;
    ButtonMappingSet buttonMappings() const;
    DeviceConnections deviceConnections() const;
    HelicopterConfig helicopterConfig() const;
    LedSettings ledSettings() const;
    WheelFfbSettings wheelFfbSettings() const;
    QHash<QString, QString> lastActiveByType() const { return m_lastActiveByType; }

    // Profile operations.
    QString createProfile(const QString &name);
    QString duplicateProfile(const QString &sourceId, const QString &newName);
    bool renameProfile(const QString &id, const QString &newName);
    bool deleteProfile(const QString &id);
    bool importProfile(const QString &filePath, QString *newId = nullptr);
    bool setActiveProfile(const QString &id);
    QString ensureProfileForVehicle(const QString &vehicleType, const QString &preferredName);
    bool saveActiveProfile();
    bool saveProfile(const QString &id);
    bool saveConfig();
    // The sentence of the last save that failed (as sent with errorOccurred), for replies that
    // must say why; empty until one fails.
    QString lastSaveError() const { return m_lastSaveError; }
    quint64 failedSaveCount() const { return m_failedSaves; }
    // What the last load passed over: each profile file that could not be used (it stays on
    // disk as it was) and, for the active one, which profile is used instead. Empty when every
    // file loaded.
    QString loadProblem() const { return m_loadProblem; }

    // Section setters of the active profile; they do nothing when none is active.
    void setAutoStartEnabled(bool enabled);
    void setAxisSettings(const AxisSettings &settings);
    void setButtonMappings(const ButtonMappingSet &mappings);
    void setHelicopterConfig(const HelicopterConfig &config);
    void setLedSettings(const LedSettings &settings);
    void setTransmitterConnection(const QString &portName, int baudRate);
    void setWheelBaseDevice(const DeviceIdentity &device);
    void setPedalsDevice(const DeviceIdentity &device);
    void setShifterDevice(const DeviceIdentity &device);
    bool setWheelFfbSettings(const WheelFfbSettings &settings);

    // ESC presets.
    QString addEscPreset(const QString &name, int neutral, int fullForward, int fullReverse);
    bool updateEscPreset(const QString &id, int neutral, int fullForward, int fullReverse);
    bool renameEscPreset(const QString &id, const QString &name);
    bool removeEscPreset(const QString &id);
    const EscPreset *findEscPreset(const QString &id) const;
    QList<EscPreset> escPresets() const { return m_escPresets.presets(); }
    bool saveEscPresets();

    // User presets.
    QString saveUserPreset(const QString &kind, const QString &name, const QJsonObject &data);
    bool renameUserPreset(const QString &id, const QString &name);
    bool removeUserPreset(const QString &id);
    const UserPreset *findUserPreset(const QString &id) const;
    QList<UserPreset> userPresets(const QString &kind) const;
    bool saveUserPresets();

signals:
    void activeProfileChanged(const QString &id);
    void profileListChanged();
    void profileModified(const QString &id);
    void escPresetsChanged();
    void userPresetsChanged(const QString &kind);
    void errorOccurred(const QString &message);

private:
    void loadProfiles();
    void ensureDefaultProfile();
    void failSave(const QString &message);
    QString uniqueProfileName(const QString &baseName) const;
    // Puts a profile into the table (replacing one of the same id) or takes it out, and keeps
    // the name index with it.
    void storeProfile(const Profile &profile);
    void forgetProfile(const QString &id);
    // Stamps the active profile as changed; null when none is active.
    Profile *touchActiveProfile();

    ProfileFolder m_folder;
    std::map<QString, Profile> m_profiles;
    ProfileNameIndex m_names;
    QString m_activeProfileId;
    QHash<QString, QString> m_lastActiveByType;
    EscPresetStore m_escPresets;
    UserPresetStore m_userPresets;
    QString m_lastSaveError;
    quint64 m_failedSaves = 0;
    QString m_loadProblem;
};

} // namespace rigvane
