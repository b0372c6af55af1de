#pragma once

#include <QString>

namespace rigvane {

class ProfileManager;

// Tells whether a profile manager failed a save, or the settings store failed a write, while this
// object lived, so a reply built after a setter that saves (and returns nothing) can say the
// change is not on disk.
class SaveCheck
{
public:
    explicit SaveCheck(const ProfileManager *profiles);

    bool failed() const;
    // The sentence of the failure (the profile one when both failed) for the failure; empty when nothing failed.
    QString error() const;

private:
    bool profileFailed() const;

    const ProfileManager *m_profiles;
    quint64 m_failuresBefore;
    quint64 m_settingsFailuresBefore;
};

} // namespace rigvane
