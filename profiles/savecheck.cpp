#include "profiles/savecheck.h"

#include "profiles/profilemanager.h"
#include "cadrelui/store/settingssync.h"

namespace rigvane {

SaveCheck::SaveCheck(const ProfileManager *profiles)
    : m_profiles(profiles)
    , m_failuresBefore(profiles ? profiles->failedSaveCount() : 0)
    , m_settingsFailuresBefore(settingsFailureCount())
{
}

bool SaveCheck::profileFailed() const
{
    return m_profiles && m_profiles->failedSaveCount() != m_failuresBefore;
}

bool SaveCheck::failed() const
{
    return profileFailed() || settingsFailureCount() != m_settingsFailuresBefore;
}

QString SaveCheck::error() const
{
    if (profileFailed())
        return m_profiles->lastSaveError();
    return failed() ? lastSettingsError() : QString();
}

} // namespace rigvane
