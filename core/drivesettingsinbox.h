#pragma once

#include "core/drivesettings.h"
#include "core/loungeahead.h"

#include <mutex>

namespace rigvane {

struct LoungeRequest;
struct LoungeState;

// The settings the drive loop drives with: the newest snapshot its owner published, from any
// thread, taken on the loop's thread where it next needs one; and race control's requests the
// loop applied ahead of the GUI thread, in force on top of every published lounge state until
// that thread has served them.
class DriveSettingsInbox
{
public:
    DriveSettingsInbox();

    // Any thread.
    void publish(DriveSettingsPtr settings);
    DriveSettingsPtr published() const;

    // The loop's thread. True when the newest snapshot is another than the one taken before.
    bool take();
    // The snapshot taken last; there is one from the first take on.
    const DriveSettings &settings() const { return *m_settings; }
    // The lounge state in force: what race control asked ahead of the settings, or theirs.
    const LoungeState &lounge() const;
    // Applies request seq on top of the state in force; returns the rules' effects.
    unsigned hold(quint64 seq, const LoungeRequest &request);

private:
    // A mutex of the system library, so the thread sanitizer sees what it orders.
    mutable std::mutex m_lock;
    DriveSettingsPtr m_published;   // under m_lock
    DriveSettingsPtr m_settings;
    LoungeAhead m_ahead;
};

} // namespace rigvane
