/*
 * Hands settings snapshots to the drive loop: publish swaps a shared pointer under the lock, and
 * take copies it to the loop's own pointer, which lounge and hold then read without locking.
 */
#include "core/drivesettingsinbox.h"

namespace rigvane {

DriveSettingsInbox::DriveSettingsInbox()
    : m_published(std::make_shared<const DriveSettings>())
{
}

void DriveSettingsInbox::publish(DriveSettingsPtr settings)
{
    const std::lock_guard lock(m_lock);
    m_published = std::move(settings);
}

DriveSettingsPtr DriveSettingsInbox::published() const
{
    const std::lock_guard lock(m_lock);
    return m_published;
}

bool DriveSettingsInbox::take()
{
    DriveSettingsPtr newest = published();
    // Pointers are compared, not contents, so an equal but newly built snapshot still counts as
    // new.
    if (newest == m_settings)
        return false;
    m_settings = std::move(newest);
    // The GUI thread has served what was applied ahead: its state holds again.
    m_ahead.settingsArrived(m_settings->lounge, m_settings->loungeServed);
    return true;
}

const LoungeState &DriveSettingsInbox::lounge() const
{
    return m_ahead.inForce(m_settings->lounge);
}

unsigned DriveSettingsInbox::hold(quint64 seq, const LoungeRequest &request)
{
    return m_ahead.hold(seq, request, m_settings->lounge);
}

} // namespace rigvane
