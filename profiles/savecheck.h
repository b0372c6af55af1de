#pragma once

#include "cadrelui/store/settingswritewatch.h"

#include <QString>

namespace rigvane {

class ProfileManager;

// Tells whether a profile manager failed a save, or a settings store write made on this thread
// failed, while this object lived, so a reply built after a setter that saves (and returns
// nothing) can say the change is not on disk. A settings write of another thread is not counted.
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
    SettingsWriteWatch m_settingsWrites;
};

} // namespace rigvane
