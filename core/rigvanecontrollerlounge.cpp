// The controller's race-control operations: the hold itself lives in RaceHold, and each change
// reaches the drive loop in the next settings snapshot (or ahead of it, for race control's
// stop from the network thread).
#include "core/rigvanecontroller.h"

#include "core/driveloop.h"
#include "core/racehold.h"

#include <algorithm>

namespace rigvane {

// Passes race control's calls to RaceHold, which keeps the state, and gets changes to the drive
// loop early. The stop, the pit limiter, the speed cap and the reverse setting first send the loop
// a snapshot that already holds the change, through publishLoungeAhead, and then change RaceHold
// itself.
const LoungeState &RigvaneController::loungeState() const
{
    return m_raceHold->state();
}

void RigvaneController::loadLoungeState()
{
    m_raceHold->load();
}

void RigvaneController::saveLoungeState()
{
    m_raceHold->save();
}

void RigvaneController::cancelRaceControlStartupTimeout()
{
    m_raceHold->cancelStartupTimeout();
}

void RigvaneController::noteRaceControlHeartbeat(qint64 atMs)
{
    m_raceHold->noteHeartbeat(atMs);
    // Hands on RaceHold's own time instead of atMs, so the loop and the hold go by the same
    // heartbeat.
    m_loop->noteHeartbeat(m_raceHold->lastHeardMs());
}

void RigvaneController::noteLoungeServed(quint64 seq)
{
    // The number only rises: with m_loungeSeq at 7, a late 6 or a repeated 7 is dropped, while 8
    // is taken and published.
    if (seq <= m_loungeSeq)
        return;
    m_loungeSeq = seq;
    publishDriveSettings();
}

void RigvaneController::enterRaceControl()
{
    m_raceHold->enter();
}

void RigvaneController::leaveRaceControl(bool optOut)
{
    m_raceHold->leave(optOut);
}

// The change goes into this one snapshot and not into RaceHold, so the caller must make the
// matching RaceHold call afterwards.
void RigvaneController::publishLoungeAhead(const std::function<void(LoungeState &)> &change)
{
    std::shared_ptr<DriveSettings> settings = buildDriveSettings();
    change(settings->lounge);
    m_loop->publish(std::move(settings));
}

void RigvaneController::raceStop(const QString &reason)
{
    // The first reason stays.
    if (!m_raceHold->state().stopped) {
        publishLoungeAhead([&reason](LoungeState &lounge) {
            lounge.managed = true;
            lounge.stopped = true;
            lounge.stopReason = reason;
        });
    }
    m_raceHold->stop(reason);
}

void RigvaneController::releaseRaceStop()
{
    m_raceHold->release();
}

void RigvaneController::setRacePitLimiter(bool on, int percent)
{
    publishLoungeAhead([on, percent](LoungeState &lounge) {
        lounge.pitLimiter = on;
        // Clamped for the snapshot, so 130 becomes 100 and -5 becomes 0; RaceHold gets the percent
        // as it came.
        lounge.pitLimiterPercent = std::clamp(percent, 0, 100);
    });
    m_raceHold->setPitLimiter(on, percent);
}

void RigvaneController::setRaceSpeedCap(bool on, int percent)
{
    publishLoungeAhead([on, percent](LoungeState &lounge) {
        lounge.speedCap = on;
        lounge.speedCapPercent = std::clamp(percent, 0, 100);
    });
    m_raceHold->setSpeedCap(on, percent);
}

void RigvaneController::setRaceReverseAllowed(bool allowed)
{
    publishLoungeAhead([allowed](LoungeState &lounge) { lounge.reverseAllowed = allowed; });
    m_raceHold->setReverseAllowed(allowed);
}

void RigvaneController::setRaceWatchdog(bool on, int timeoutMs)
{
    m_raceHold->setWatchdog(on, timeoutMs);
}

void RigvaneController::setDriverCheckPassThrough(bool on)
{
    // Here the hold changes first, so the snapshot published next is built after it.
    m_raceHold->setDriverCheckPassThrough(on);
    publishDriveSettings();
}

} // namespace rigvane
