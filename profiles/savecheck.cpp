/*
 * Tells whether a save failed since this object was made, by comparing the manager's failure count
 * with the one noted at construction and by asking the settings writes; without a manager only the
 * latter count.
 */
#include "profiles/savecheck.h"

#include "profiles/profilemanager.h"

namespace rigvane {

SaveCheck::SaveCheck(const ProfileManager *profiles)
    : m_profiles(profiles)
    , m_failuresBefore(profiles ? profiles->failedSaveCount() : 0)
{
}

bool SaveCheck::profileFailed() const
{
    return m_profiles && m_profiles->failedSaveCount() != m_failuresBefore;
}

bool SaveCheck::failed() const
{
    return profileFailed() || m_settingsWrites.failureCount() != 0;
}

QString SaveCheck::error() const
{
    // When both kinds failed, the profile's message wins.
    if (profileFailed())
        return m_profiles->lastSaveError();
    return failed() ? m_settingsWrites.lastError() : QString();
}

} // namespace rigvane
